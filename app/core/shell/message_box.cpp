// The program-wide message box and its two plain implementations.
#include "core/shell/message_box.h"

#include <atomic>
#include <cstdio>

namespace qx::app {
namespace {

class StderrMessageBox final : public MessageBox {
public:
    MessageAnswer show(const std::string& caption, const std::string& text,
                       MessageButtons buttons) override {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        // Without a user, an Ok box is acknowledged and a Yes/No question gets No.
        return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::No;
    }
};

StderrMessageBox g_stderrBox;
// Null selects the stderr box; release/acquire ordering makes a box set on one thread fully
// visible to a thread that loads it afterwards.
std::atomic<MessageBox*> g_box{nullptr};

} // namespace

MessageBox& messageBox() {
    MessageBox* box = g_box.load(std::memory_order_acquire);
    return box ? *box : g_stderrBox;
}

void setMessageBox(MessageBox* box) {
    g_box.store(box, std::memory_order_release);
}

MessageAnswer showMessage(const std::string& caption, const std::string& text,
                          MessageButtons buttons) {
    return messageBox().show(caption, text, buttons);
}

MessageAnswer showMessage(const ErrorMessage& message, MessageButtons buttons) {
    return showMessage(message.caption, message.text, buttons);
}

MessageAnswer ScriptedMessageBox::show(const std::string& caption, const std::string& text,
                                       MessageButtons buttons) {
    shown.push_back({caption, text, buttons});
    // Ok boxes never consume a queued answer, so the queue lists only the answers to questions, in
    // order.
    if (buttons == MessageButtons::Ok) {
        return MessageAnswer::Ok;
    }
    // An exhausted queue answers No, as the stderr box does.
    if (answers.empty()) {
        return MessageAnswer::No;
    }
    MessageAnswer a = answers.front();
    answers.pop_front();
    return a;
}

} // namespace qx::app
