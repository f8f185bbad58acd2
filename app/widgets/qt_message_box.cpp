#include "widgets/qt_message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

#include <cstdio>

namespace qx::app {
namespace {

// The window the box belongs to, so that it stays above it: the active one, else a shown one
// (the splash window during the start, which the window manager may keep on top).
QWidget* ownerWindow() {
    if (QWidget* w = QApplication::activeWindow())
        return w;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !w->isMinimized())
            return w;
    return nullptr;
}

} // namespace

MessageAnswer QtMessageBox::show(const std::string& caption, const std::string& text,
                                 MessageButtons buttons) {
    // Also on standard error, where a terminal or a service log keeps it.
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    // The icon follows the caption, as the program's messages are "Error", "Warning" or "Note".
    QMessageBox::Icon icon = QMessageBox::Information;
    if (caption == "Error") {
        icon = QMessageBox::Critical;
    } else if (caption == "Warning" || caption == "warning") {
        icon = QMessageBox::Warning;
    } else if (buttons == MessageButtons::YesNo) {
        icon = QMessageBox::Question;
    }
    QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text),
                    buttons == MessageButtons::YesNo ? QMessageBox::Yes | QMessageBox::No
                                                     : QMessageBox::Ok,
                    ownerWindow());
    const int r = box.exec();
    if (buttons == MessageButtons::Ok) {
        return MessageAnswer::Ok;
    }
    return r == QMessageBox::Yes ? MessageAnswer::Yes : MessageAnswer::No;
}

} // namespace qx::app
