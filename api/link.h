// The device link: adapter detection, the transport on the selected adapter, the receive thread,
// the report callback, reply slots, send-and-wait and delays.
#pragma once

#include "api/link_clock.h"
#include "api/proto/dispatch.h"
#include "api/qx250vtapi.h"
#include "api/reply_slot.h"
#include "api/transport.h"
#include "platform/call_gate.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

namespace qx::api {

inline constexpr int kMaxAdapters = 20;
inline constexpr size_t kAdapterTextLen = 1024;

// The media code of a port whose link is down; both ports report it when the adapter is lost.
inline constexpr uint16_t kMediaLinkDown = 255;

class Link final : public proto::DispatchSink, private FrameSink {
public:
    // Waits, delays and the media reports' time stamps run on clock.
    explicit Link(Adapters& adapters, const LinkClock& clock = systemLinkClock());
    ~Link() override;
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // Lists the adapters and selects the tester's; writes its description (or "NULL
    // Description") into description when given.
    bool detect(char* description);
    // Opens the transport on the selected adapter and starts the receive thread; a link that
    // was open is closed first. On failure openError() says why, when the adapters know.
    bool open();
    const std::string& openError() const { return openError_; }
    // Stops the receive thread and closes the transport.
    void close();

    // Registers the report callback; returns once no call of the previous one is running on
    // another thread.
    void setCallback(ReportCallback callback) { callback_.replace(callback); }
    // Commands wait for their acknowledgement only once the slots are ready (after Init).
    void readySlots();

    void setMessagePump(MessagePump pump) { pump_.store(pump, std::memory_order_release); }

    // replyAwaited: a caller is about to wait for this frame's reply (the transport keeps ready).
    bool sendFrame(const uint8_t* frame, size_t len, bool replyAwaited = false);
    bool sendAndWait(const uint8_t* frame, size_t len, unsigned port, uint16_t expected);
    // Waits (pumping); returns at once on the receive thread, which must never block.
    void delay(unsigned milliseconds);
    // Runs work on a helper thread while the calling thread pumps its events.
    template <typename Work> auto pumpWhile(Work work) -> decltype(work());

    // True on the receive thread, i.e. inside the report callback it runs.
    bool onReceiveThread() const { return tlsReceiving == this; }
    // The adapter went away or down since the last open.
    bool lost() const { return lost_.load(std::memory_order_acquire); }

    proto::PortRxState& port(unsigned p) { return ports_[p == 1 ? 0 : 1]; }
    // Clears the receive-side state of both ports that Init resets.
    void resetPorts();

    // A report that ends a long operation (FPGA configured) can come at any time after the
    // frame that prompts it: arm the latch before sending that frame, then wait on it.
    void armReportLatch(uint16_t code) { reportLatch_.arm(code); }
    bool waitReportLatch(uint16_t code, std::chrono::milliseconds limit);

    // Frames the capture saw and the ones it dropped; false when not open.
    bool captureStats(uint64_t& received, uint64_t& dropped);

    // DispatchSink (receive thread).
    void wakeSlots(uint16_t code) override;
    void passUp(const uint8_t* frame, size_t len, uint32_t seconds, uint32_t micros) override;
    void deliverMediaReport(unsigned port, uint16_t mediaCode) override;
    void sendUploadAck(unsigned port) override;

private:
    void frameArrived(const uint8_t* bytes, size_t caplen, size_t wirelen, uint32_t sec,
                      uint32_t usec) override;
    bool replyAwaited() const override;
    void receiveThread(Transport* transport);
    void adapterLost();
    MessagePump pumpHere() const;

    static inline thread_local const Link* tlsReceiving = nullptr;

    Adapters& adapters_;
    const LinkClock& clock_;
    std::vector<AdapterEntry> found_; // adapters of the last detection (at most kMaxAdapters)
    std::atomic<int> selected_{-1};
    std::string openError_; // the caller's thread only

    // Replaced only while no receive thread runs; senders hold it shared.
    std::shared_mutex transportMutex_;
    std::unique_ptr<Transport> transport_;
    std::thread receiver_;
    std::atomic<bool> lost_{false};
    std::atomic<bool> opening_{false};

    platform::CallGate<ReportCallback> callback_;
    std::atomic<MessagePump> pump_{nullptr};
    std::atomic<bool> slotsReady_{false};
    ReplySlot slots_[2];
    ReplySlot reportLatch_;
    proto::PortRxState ports_[2];
    uint8_t rxBuffer_[proto::kRxBufferLen] = {};
};

template <typename Work> auto Link::pumpWhile(Work work) -> decltype(work()) {
    const MessagePump pump = pumpHere();
    if (pump == nullptr)
        return work();
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    decltype(work()) result{};
    std::thread helper([&] {
        decltype(work()) r{};
        try {
            r = work();
        } catch (...) {
            // Failed work leaves the empty result.
        }
        std::lock_guard<std::mutex> lock(m);
        result = std::move(r);
        done = true;
        cv.notify_all();
    });
    // The helper uses this frame: it is joined however the pump leaves.
    struct Joiner {
        std::thread& t;
        ~Joiner() { t.join(); }
    } joiner{helper};
    std::unique_lock<std::mutex> lock(m);
    while (!done) {
        lock.unlock();
        pump();
        lock.lock();
        cv.wait_for(lock, kPumpInterval / 2, [&] { return done; });
    }
    return result;
}

} // namespace qx::api
