// Auto-reset and manual-reset events with timed waits (the library's reply slots, the program's
// stop event).
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace qx::platform {

class Event {
public:
    explicit Event(bool manualReset = false) : manual_(manualReset) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void set() {
        {
            std::lock_guard<std::mutex> lock(m_);
            signalled_ = true;
        }
        cv_.notify_all();
    }
    void reset() {
        std::lock_guard<std::mutex> lock(m_);
        signalled_ = false;
    }
    bool isSet() const {
        std::lock_guard<std::mutex> lock(m_);
        return signalled_;
    }
    // True when signalled within the time; an auto-reset event is then cleared.
    bool waitFor(std::chrono::microseconds timeout) {
        std::unique_lock<std::mutex> lock(m_);
        if (!cv_.wait_for(lock, timeout, [this] { return signalled_; }))
            return false;
        if (!manual_)
            signalled_ = false;
        return true;
    }

private:
    mutable std::mutex m_;
    std::condition_variable cv_;
    bool signalled_ = false;
    bool manual_;
};

} // namespace qx::platform
