// The host clock as the counter decoder sees it: calendar seconds for LastReportTime and the
// local date and time text of the debug log. Behind an interface so tests fix both.
#pragma once

#include <cstdint>
#include <string>

namespace qx::stats {

class HostClock {
public:
    virtual ~HostClock() = default;
    virtual uint32_t calendarSeconds() const = 0;
    virtual std::string localDateTimeText() const = 0;
};

// The real clock: time() and the process locale's date and time formats.
class SystemHostClock final : public HostClock {
public:
    uint32_t calendarSeconds() const override;
    std::string localDateTimeText() const override;
};

} // namespace qx::stats
