// A function or object pointer that threads call through and that can be replaced safely: once
// replace() returns, no call through an earlier pointer is running on another thread and none
// can start. replace() may be made from inside such a call; it then waits for the other threads'
// calls only (its own end when it returns to its caller).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace qx::platform {

template <typename T> class CallGate {
public:
    CallGate() = default;
    CallGate(const CallGate&) = delete;
    CallGate& operator=(const CallGate&) = delete;

    // Calls fn(pointer) when the pointer is set; returns whether it was. Exceptions pass through.
    template <typename Fn> bool call(Fn&& fn) {
        Entry entry{this, tlsInside, 0};
        T target;
        {
            std::lock_guard<std::mutex> lock(m_);
            target = target_;
            if (!target)
                return false;
            entry.epoch = epoch_;
            ++activeNow_;
        }
        tlsInside = &entry;
        Leave leave{this, &entry};
        fn(target);
        return true;
    }

    void replace(T target) {
        const int own = ownCalls();
        std::unique_lock<std::mutex> lock(m_);
        target_ = target;
        // Calls begun before this point may run an earlier target; later ones see the new one.
        activeBefore_ += activeNow_;
        activeNow_ = 0;
        ++epoch_;
        ++waiters_;
        cv_.wait(lock, [&] { return activeBefore_ <= own; });
        --waiters_;
    }

    T get() {
        std::lock_guard<std::mutex> lock(m_);
        return target_;
    }

private:
    // The calls in progress on this thread, innermost first (a call may nest inside another).
    struct Entry {
        const CallGate* gate;
        Entry* outer;
        uint64_t epoch;
    };
    struct Leave {
        CallGate* gate;
        Entry* entry;
        ~Leave() {
            tlsInside = entry->outer;
            std::lock_guard<std::mutex> lock(gate->m_);
            if (entry->epoch == gate->epoch_)
                --gate->activeNow_;
            else if (--gate->activeBefore_ >= 0 && gate->waiters_ > 0)
                gate->cv_.notify_all();
        }
    };
    static inline thread_local Entry* tlsInside = nullptr;

    int ownCalls() const {
        int n = 0;
        for (const Entry* e = tlsInside; e != nullptr; e = e->outer)
            n += e->gate == this ? 1 : 0;
        return n;
    }

    std::mutex m_;
    std::condition_variable cv_;
    T target_{};
    uint64_t epoch_ = 0;
    int activeNow_ = 0;    // calls begun since the last replace
    int activeBefore_ = 0; // calls begun before it, still running
    int waiters_ = 0;
};

} // namespace qx::platform
