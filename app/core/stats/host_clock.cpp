// The real host clock.
#include "core/stats/host_clock.h"

#include <ctime>

namespace qx::stats {

uint32_t SystemHostClock::calendarSeconds() const {
    return static_cast<uint32_t>(std::time(nullptr));
}

std::string SystemHostClock::localDateTimeText() const {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr)
        return {};
    // %x and %X follow LC_TIME, which the program takes from the user's environment at start.
    char text[96];
    const size_t n = std::strftime(text, sizeof text, "%x %X", &local);
    return std::string(text, n);
}

} // namespace qx::stats
