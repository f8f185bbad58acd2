// Reply slots: stay awake briefly, then sleep on a condition variable in pump-sized steps.
#include "api/reply_slot.h"

#include <sched.h>

#include <algorithm>

namespace qx::api {

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

void ReplySlot::arm(uint16_t code) {
    signalled_.store(0, std::memory_order_relaxed);
    expected_.store(code, std::memory_order_seq_cst);
}

void ReplySlot::disarm() {
    expected_.store(0, std::memory_order_seq_cst);
    signalled_.store(0, std::memory_order_relaxed);
}

void ReplySlot::offer(uint16_t code) {
    if (code == 0 || expected_.load(std::memory_order_seq_cst) != code)
        return;
    signal();
}

void ReplySlot::cancel() {
    if (expected_.load(std::memory_order_seq_cst) != 0)
        signal();
}

bool ReplySlot::awaiting() const {
    return expected_.load(std::memory_order_seq_cst) != 0 &&
           signalled_.load(std::memory_order_seq_cst) == 0;
}

void ReplySlot::signal() {
    signalled_.store(1, std::memory_order_seq_cst);
    if (sleepers_.load(std::memory_order_seq_cst) > 0) {
        std::lock_guard<std::mutex> lock(m_);
        cv_.notify_all();
    }
}

bool ReplySlot::wait(const LinkClock& clock, Clock::time_point deadline, MessagePump pump,
                     uint16_t code) {
    // The stay-awake stretch is about this CPU, so it runs on the thread's own clock.
    const auto spinEnd =
        Clock::now() + std::min<Clock::duration>(kSpinBeforeSleep, deadline - clock.now());
    while (Clock::now() < spinEnd) {
        if (signalled_.load(std::memory_order_acquire) != 0)
            return true;
        // Yield rather than spin in place: the threads that bring the reply (the receive
        // thread, the kernel's delivery, a local tester) may need this very CPU, and holding
        // it would delay the reply by the whole spin.
        sched_yield();
    }
    for (;;) {
        if (pump != nullptr) {
            pump();
            // A call made from inside the pump may have used this slot: wait on for our code.
            if (expected_.load(std::memory_order_seq_cst) != code)
                arm(code);
        }
        if (signalled_.load(std::memory_order_acquire) != 0)
            return true;
        const auto now = clock.now();
        if (now >= deadline)
            return false;
        // Half the interval: the pump's own run and a late wake-up stay within it.
        const auto until = std::min(deadline, now + kPumpInterval / 2);
        sleepers_.fetch_add(1, std::memory_order_seq_cst);
        {
            std::unique_lock<std::mutex> lock(m_);
            clock.waitUntil(cv_, lock, until,
                            [this] { return signalled_.load(std::memory_order_seq_cst) != 0; });
        }
        sleepers_.fetch_sub(1, std::memory_order_seq_cst);
    }
}

} // namespace qx::api
