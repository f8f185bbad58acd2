// The program's message box: a modal QMessageBox over the active window.
#pragma once

#include "core/shell/message_box.h"

namespace qx::app {

class QtMessageBox final : public MessageBox {
public:
    MessageAnswer show(const std::string& caption, const std::string& text,
                       MessageButtons buttons) override;
};

} // namespace qx::app
