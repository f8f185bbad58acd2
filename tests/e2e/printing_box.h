// The message box of the program drivers: prints each message instead of showing it, and
// answers a question No.
#pragma once

#include "core/shell/message_box.h"

#include <cstdio>
#include <string>

namespace qx::e2e {

class PrintingBox final : public app::MessageBox {
public:
    app::MessageAnswer show(const std::string& caption, const std::string& text,
                            app::MessageButtons buttons) override {
        std::printf("message: %s: %s\n", caption.c_str(), text.c_str());
        std::fflush(stdout);
        return buttons == app::MessageButtons::Ok ? app::MessageAnswer::Ok : app::MessageAnswer::No;
    }
};

} // namespace qx::e2e
