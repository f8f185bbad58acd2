// Time as the link sees it: the monotonic clock its waits and delays run on, the calendar clock
// that ends a command's wait and stamps the media reports it builds, and the sleeps. The library
// runs on the system's clocks; the link's unit tests move a manual one.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace qx::api {

class LinkClock {
public:
    using Steady = std::chrono::steady_clock;
    virtual ~LinkClock() = default;
    virtual Steady::time_point now() const = 0;
    virtual std::chrono::system_clock::time_point calendarNow() const = 0;
    // Whole seconds since 1970; the receive thread reads it, so it must never block.
    virtual int64_t calendarSeconds() const = 0;
    // Sleeps on cv (lock held) until ready() holds or the clock reaches until.
    virtual void waitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                           Steady::time_point until, const std::function<bool()>& ready) const = 0;
    virtual void sleepUntil(Steady::time_point until) const = 0;
};

// The steady and system clocks, and the thread's own sleeps.
const LinkClock& systemLinkClock();

} // namespace qx::api
