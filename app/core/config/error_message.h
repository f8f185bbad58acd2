// A message for the user that an operation stopped with; the caller shows it in a message box.
#pragma once

#include <string>

namespace qx::app {

struct ErrorMessage {
    std::string caption;
    std::string text;

    bool operator==(const ErrorMessage&) const = default;
};

} // namespace qx::app
