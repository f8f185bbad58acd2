// Debug log hand-over from the receive thread to the GUI thread.
#include "stats/debug_log_queue.h"

#include <iterator>
#include <utility>

namespace qx::stats {

void DebugLogQueue::setOnPending(std::function<void()> onPending) {
    std::lock_guard<std::mutex> lock(m_);
    onPending_ = std::move(onPending);
}

void DebugLogQueue::appendLines(std::span<std::string> lines) {
    if (lines.empty())
        return;
    bool wasEmpty = false;
    std::function<void()> notify;
    {
        std::lock_guard<std::mutex> lock(m_);
        wasEmpty = lines_.empty();
        lines_.insert(lines_.end(), std::make_move_iterator(lines.begin()),
                      std::make_move_iterator(lines.end()));
        if (wasEmpty)
            notify = onPending_;
    }
    // Outside the lock: the notification may post to another thread or drain at once.
    if (notify)
        notify();
}

std::vector<std::string> DebugLogQueue::drain() {
    std::deque<std::string> taken;
    {
        std::lock_guard<std::mutex> lock(m_);
        taken.swap(lines_);
    }
    return {std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end())};
}

size_t DebugLogQueue::pending() const {
    std::lock_guard<std::mutex> lock(m_);
    return lines_.size();
}

} // namespace qx::stats
