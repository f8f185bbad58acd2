// A reply slot: a caller arms it with the code that ends its wait, the receive thread offers it
// every control frame's code, and the caller waits (pumping its events) until the code came.
#pragma once

#include "api/link_clock.h"
#include "api/qx250vtapi.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace qx::api {

// Stay awake this long for a reply before sleeping, since waking a sleeping thread costs more
// than a typical round trip to the tester; pump at least this often while waiting.
inline constexpr std::chrono::microseconds kSpinBeforeSleep{300};
inline constexpr std::chrono::milliseconds kPumpInterval{10};

class ReplySlot {
public:
    void arm(uint16_t code);
    void disarm();
    // Called by the receive thread for every control frame.
    void offer(uint16_t code);
    // Ends the current wait at once (the adapter is gone: no reply can come).
    void cancel();
    // Armed and not yet signalled: a caller is (or is about to be) waiting.
    bool awaiting() const;
    // Waits until signalled or the deadline on clock; calls pump (when set) at least every
    // kPumpInterval of it.
    bool wait(const LinkClock& clock, LinkClock::Steady::time_point deadline, MessagePump pump,
              uint16_t code);

private:
    void signal();

    std::atomic<uint16_t> expected_{0};
    std::atomic<uint32_t> signalled_{0};
    std::atomic<int> sleepers_{0};
    std::mutex m_;
    std::condition_variable cv_;
};

} // namespace qx::api
