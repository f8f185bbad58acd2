// The calendar clock in whole seconds, as time stamps of reports built by the library.
#pragma once

#include <cstdint>
#include <ctime>

namespace qx::platform {

inline int64_t calendarSeconds() {
    return static_cast<int64_t>(std::time(nullptr));
}

} // namespace qx::platform
