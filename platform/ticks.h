// Monotonic and calendar clocks.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>

namespace qx::platform {

inline uint64_t tickMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

inline uint64_t tickUs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

inline int64_t calendarSeconds() {
    return static_cast<int64_t>(std::time(nullptr));
}

} // namespace qx::platform
