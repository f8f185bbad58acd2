// Debug log hand-over from the receive thread to the GUI thread.
#include "core/stats/debug_log_queue.h"

#include <iterator>
#include <utility>

namespace qx::stats {

DebugLogQueue::DebugLogQueue(size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

void DebugLogQueue::setOnPending(std::function<void()> onPending) {
    std::lock_guard<std::mutex> lock(m_);
    onPending_ = std::move(onPending);
}

void DebugLogQueue::appendLines(std::span<std::string> lines) {
    if (lines.empty())
        return;
    // Of a batch larger than the whole queue only its newest lines can stay.
    const size_t skipped = lines.size() > capacity_ ? lines.size() - capacity_ : 0;
    lines = lines.subspan(skipped);
    std::deque<std::string> evicted; // freed outside the lock
    std::function<void()> notify;
    {
        std::lock_guard<std::mutex> lock(m_);
        dropped_ += skipped;
        const bool wasEmpty = lines_.empty();
        const size_t room = capacity_ - lines_.size();
        if (lines.size() > room) {
            const size_t excess = lines.size() - room;
            evicted.insert(
                evicted.end(), std::make_move_iterator(lines_.begin()),
                std::make_move_iterator(lines_.begin() + static_cast<ptrdiff_t>(excess)));
            lines_.erase(lines_.begin(), lines_.begin() + static_cast<ptrdiff_t>(excess));
            dropped_ += excess;
        }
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

uint64_t DebugLogQueue::droppedLines() const {
    std::lock_guard<std::mutex> lock(m_);
    return dropped_;
}

size_t DebugLogQueue::pending() const {
    std::lock_guard<std::mutex> lock(m_);
    return lines_.size();
}

} // namespace qx::stats
