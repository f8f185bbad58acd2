// Hands the decoder's debug log lines from the receive thread to whoever shows them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace qx::stats {

// Receives lines in the order the decoder produced them. Called on the thread that decodes, so
// an implementation must not touch widgets; it may move the strings out.
class DebugLogSink {
public:
    virtual ~DebugLogSink() = default;
    virtual void appendLines(std::span<std::string> lines) = 0;
};

// A queue that the GUI thread drains. The receive thread only holds its lock to move lines in.
// It holds at most capacity() lines: when the GUI falls behind, the oldest lines are dropped
// and counted, so a stalled window costs bounded memory and the user can be told.
class DebugLogQueue final : public DebugLogSink {
public:
    // About half an hour of a running test's lines with the log on.
    static constexpr size_t kDefaultCapacity = 65536;

    explicit DebugLogQueue(size_t capacity = kDefaultCapacity);

    // Called (on the appending thread) when lines arrive in an empty queue, e.g. to post one
    // queued drain call to the GUI thread. Set it before reports can arrive.
    void setOnPending(std::function<void()> onPending);

    void appendLines(std::span<std::string> lines) override;

    // All lines appended since the previous drain, oldest first.
    std::vector<std::string> drain();
    size_t pending() const;
    size_t capacity() const { return capacity_; }

    // Lines dropped because the queue was full, since its creation.
    uint64_t droppedLines() const;

private:
    const size_t capacity_;
    mutable std::mutex m_;
    std::deque<std::string> lines_;
    uint64_t dropped_ = 0;
    std::function<void()> onPending_;
};

} // namespace qx::stats
