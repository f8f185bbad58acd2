// Every message the program shows to the user goes through one small interface, so a test can
// answer Yes or No for the user and the headless runner can print instead of showing a window.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "core/config/error_message.h"

namespace qx::app {

enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

class MessageBox {
public:
    virtual ~MessageBox() = default;
    // Blocks (dispatching events, for a window) until the user answers.
    virtual MessageAnswer show(const std::string& caption, const std::string& text,
                               MessageButtons buttons) = 0;
};

// The program-wide message box. Until one is set (and after setMessageBox(nullptr)) messages go
// to stderr as "caption: text" and a question is answered No, which is the safe answer for
// every question the program asks.
MessageBox& messageBox();
void setMessageBox(MessageBox* box);

MessageAnswer showMessage(const std::string& caption, const std::string& text,
                          MessageButtons buttons = MessageButtons::Ok);
MessageAnswer showMessage(const ErrorMessage& message, MessageButtons buttons = MessageButtons::Ok);

// For tests: records every message and answers from a queue (No once the queue is empty).
class ScriptedMessageBox final : public MessageBox {
public:
    struct Shown {
        std::string caption;
        std::string text;
        MessageButtons buttons;
    };

    MessageAnswer show(const std::string& caption, const std::string& text,
                       MessageButtons buttons) override;

    std::deque<MessageAnswer> answers;
    std::vector<Shown> shown;
};

} // namespace qx::app
