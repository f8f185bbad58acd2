// What the host's transports share: a packet socket of its own for sending, and a receive thread
// that drains the capture, then sleeps in poll() on the capture's descriptor and a wake event
// (stop, a statistics request, a reply about to be awaited). A derived class says how the capture
// is drained and counted: the capture library's handle, or a ring on a socket passed to us.
#pragma once

#include "api/transport.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace qx::api {

// Snapshot length and ring size: every usable frame fits the receive buffer, and the ring holds
// a burst of a few hundred milliseconds at 100 Mb/s line rate with 64-byte frames.
inline constexpr int kSnapLen = 2048;
inline constexpr int kRingBytes = 64 * 1024 * 1024;

class PollingTransport : public Transport {
public:
    ~PollingTransport() override;

    bool send(const uint8_t* frame, size_t len) override;
    bool receive(FrameSink& sink) override;
    void stop() override;
    void awaitReply(std::chrono::steady_clock::time_point until) override;
    // The capture belongs to the receive thread while it runs: the statistics are read there, on
    // request.
    bool stats(uint64_t& received, uint64_t& dropped) override;

    // False when the wake event could not be made: the transport cannot be used.
    bool usable() const { return wakeFd_ >= 0; }

protected:
    // sendFd becomes ours; captureFd stays the derived class's, which outlives its use here.
    PollingTransport(int captureFd, int sendFd);

    // Receive thread: hands every queued frame to sink; the number handed, or < 0 when the
    // capture failed (the adapter went away or down).
    virtual int drain(FrameSink& sink) = 0;
    // Receive thread, or while none runs: frames received and dropped since the open.
    virtual bool readStats(uint64_t& received, uint64_t& dropped) = 0;

private:
    bool receiveLoop(FrameSink& sink);
    bool replyDue(const FrameSink& sink) const;
    void answerStats();
    void wake();

    const int captureFd_;
    const int sendFd_;
    const int wakeFd_;
    std::atomic<bool> stop_{false};
    // The end of the current reply's ready time (steady clock ticks), and whether the receive
    // thread may be asleep in poll.
    std::atomic<std::chrono::steady_clock::rep> replyBy_{0};
    std::atomic<bool> sleeping_{false};
    // Frames received (written by the receive thread only), and their number at the last
    // awaited reply.
    std::atomic<uint64_t> framesSeen_{0};
    std::atomic<uint64_t> framesAtAwait_{0};

    std::mutex statsMutex_;
    std::condition_variable statsCv_;
    bool receiving_ = false;
    std::thread::id receiverId_;
    uint64_t statsWanted_ = 0, statsDone_ = 0;
    uint64_t statsReceived_ = 0, statsDropped_ = 0;
    bool statsOk_ = false;
};

} // namespace qx::api
