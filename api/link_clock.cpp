// The link's clock in the library: the system's clocks and sleeps.
#include "api/link_clock.h"

#include "platform/ticks.h"

#include <thread>

namespace qx::api {

namespace {

// Each query goes directly to the standard library clocks, and the whole calendar seconds come
// from the platform's tick source.
class SystemLinkClock final : public LinkClock {
public:
    Steady::time_point now() const override { return Steady::now(); }
    std::chrono::system_clock::time_point calendarNow() const override {
        return std::chrono::system_clock::now();
    }
    int64_t calendarSeconds() const override { return platform::calendarSeconds(); }
    // wait_until with a predicate rechecks ready() after every wakeup, including spurious ones,
    // and returns with the lock held again.
    void waitUntil(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                   Steady::time_point until, const std::function<bool()>& ready) const override {
        cv.wait_until(lock, until, ready);
    }
    void sleepUntil(Steady::time_point until) const override {
        std::this_thread::sleep_until(until);
    }
};

} // namespace

// The function-local static is built once, with initialisation that is thread-safe in C++11, and
// lasts until the process exits.
const LinkClock& systemLinkClock() {
    static const SystemLinkClock clock;
    return clock;
}

} // namespace qx::api
