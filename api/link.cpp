// Device link: detection, the transport and its receive thread, the callback, reply slots, waits.
#include "api/link.h"

#include "api/adapter_select.h"
#include "api/proto/frame.h"
#include "api/proto/media_code.h"

#include <algorithm>
#include <cstring>

namespace qx::api {

namespace {

using Clock = std::chrono::steady_clock;

// The end of the current whole second of the calendar clock, on the monotonic clock.
Clock::time_point endOfCalendarSecond(const LinkClock& clock) {
    const auto sysNow = clock.calendarNow();
    const auto next = std::chrono::floor<std::chrono::seconds>(sysNow) + std::chrono::seconds(1);
    return clock.now() + (next - sysNow);
}

// Adapter texts are kept as the tables of 1024-byte slots would hold them.
std::string clipped(const std::string& s, const char* ifEmpty) {
    return s.empty() ? ifEmpty : s.substr(0, kAdapterTextLen - 1);
}

} // namespace

Link::Link(Adapters& adapters, const LinkClock& clock) : adapters_(adapters), clock_(clock) {}

Link::~Link() {
    close();
}

bool Link::detect(char* description) {
    selected_ = -1;
    if (description != nullptr)
        std::strcpy(description, "NULL Description");
    std::vector<AdapterEntry> all;
    if (!pumpWhile([&] { return adapters_.list(all); }))
        return false;
    // Only the first 20 adapters fit the tables; later ones are ignored.
    if (all.size() > static_cast<size_t>(kMaxAdapters))
        all.resize(kMaxAdapters);
    std::vector<std::string> descriptions;
    for (auto& a : all) {
        a.description = clipped(a.description, "No NIC description available");
        a.name = clipped(a.name, "No NIC name available");
        descriptions.push_back(a.description);
    }
    found_ = std::move(all);
    const int index = selectTesterAdapter(descriptions);
    if (index < 0)
        return false;
    if (description != nullptr)
        std::strcpy(description, found_[static_cast<size_t>(index)].description.c_str());
    selected_ = index;
    return true;
}

bool Link::open() {
    openError_.clear();
    const int index = selected_.load();
    // A connect from a handler that the pump runs while a connect opens the adapter is refused.
    if (index < 0 || opening_.exchange(true))
        return false;
    struct Opened {
        std::atomic<bool>& flag;
        ~Opened() { flag.store(false); }
    } opened{opening_};
    // A second connect starts afresh instead of leaking the first transport and thread; closing a
    // capture takes a while too.
    pumpWhile([this] {
        close();
        return true;
    });
    // Opening sizes and maps the capture ring, which takes a noticeable time: keep pumping.
    const std::string name = found_[static_cast<size_t>(index)].name;
    std::string why;
    std::unique_ptr<Transport> t = pumpWhile([&] { return adapters_.open(name, why); });
    openError_ = t ? std::string() : why;
    if (!t)
        return false;
    Transport* raw = t.get();
    {
        std::unique_lock<std::shared_mutex> lock(transportMutex_);
        transport_ = std::move(t);
        lost_.store(false, std::memory_order_release);
    }
    try {
        receiver_ = std::thread([this, raw] { receiveThread(raw); });
    } catch (...) {
        std::unique_lock<std::shared_mutex> lock(transportMutex_);
        transport_.reset();
        return false;
    }
    return true;
}

void Link::close() {
    if (receiver_.joinable()) {
        if (onReceiveThread()) {
            // Ending the process from inside the callback: the thread cannot join itself, and
            // its transport is still on its stack.
            receiver_.detach();
            std::unique_lock<std::shared_mutex> lock(transportMutex_);
            (void)transport_.release();
            return;
        }
        transport_->stop();
        receiver_.join();
    }
    std::unique_lock<std::shared_mutex> lock(transportMutex_);
    transport_.reset();
}

void Link::readySlots() {
    for (auto& s : slots_)
        s.disarm();
    slotsReady_.store(true, std::memory_order_release);
}

void Link::resetPorts() {
    for (auto& p : ports_)
        p.reset();
}

bool Link::captureStats(uint64_t& received, uint64_t& dropped) {
    std::shared_lock<std::shared_mutex> lock(transportMutex_);
    return transport_ != nullptr && transport_->stats(received, dropped);
}

MessagePump Link::pumpHere() const {
    // The pump serves the caller's events; the receive thread has none and must not block.
    return onReceiveThread() ? nullptr : pump_.load(std::memory_order_acquire);
}

bool Link::sendFrame(const uint8_t* frame, size_t len, bool replyAwaited) {
    if (selected_.load(std::memory_order_acquire) < 0 || lost())
        return false;
    std::shared_lock<std::shared_mutex> lock(transportMutex_);
    if (transport_ == nullptr)
        return false;
    if (replyAwaited)
        transport_->awaitReply(clock_.now() + kSpinBeforeSleep);
    return transport_->send(frame, len);
}

bool Link::sendAndWait(const uint8_t* frame, size_t len, unsigned port, uint16_t expected) {
    // Before Init there is nobody to wait for; on the receive thread the reply could only be
    // delivered by this very thread: the frame just goes out.
    if (!slotsReady_.load(std::memory_order_acquire) || onReceiveThread())
        return sendFrame(frame, len);
    ReplySlot& slot = slots_[port == 1 ? 0 : 1];
    slot.arm(expected);
    struct Disarm {
        ReplySlot& s;
        ~Disarm() { s.disarm(); }
    } disarm{slot};
    if (!sendFrame(frame, len, true))
        return false;
    slot.wait(clock_, endOfCalendarSecond(clock_), pumpHere(), expected);
    return true;
}

bool Link::waitReportLatch(uint16_t code, std::chrono::milliseconds limit) {
    const bool got = reportLatch_.wait(clock_, clock_.now() + limit, pumpHere(), code);
    reportLatch_.disarm();
    return got;
}

void Link::delay(unsigned milliseconds) {
    if (onReceiveThread())
        return;
    const auto end = clock_.now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        if (MessagePump pump = pumpHere())
            pump();
        const auto now = clock_.now();
        if (now > end)
            return;
        clock_.sleepUntil(now + std::min<Clock::duration>(end - now + std::chrono::milliseconds(1),
                                                          kPumpInterval / 2));
    }
}

// ---- receive side ----

void Link::receiveThread(Transport* transport) {
    tlsReceiving = this;
    if (!transport->receive(*this))
        adapterLost();
}

void Link::adapterLost() {
    lost_.store(true, std::memory_order_release);
    for (auto& s : slots_)
        s.cancel();
    reportLatch_.cancel();
    // Tell the program in the protocol's own terms: both ports' links are down.
    for (unsigned p = 1; p <= 2; ++p) {
        port(p).mediaCode.store(kMediaLinkDown, std::memory_order_relaxed);
        deliverMediaReport(p, kMediaLinkDown);
    }
}

void Link::frameArrived(const uint8_t* bytes, size_t caplen, size_t wirelen, uint32_t sec,
                        uint32_t usec) {
    // A frame that does not fit the receive buffer, or was cut by the capture, is dropped whole.
    if (wirelen > sizeof rxBuffer_ || caplen < wirelen)
        return;
    std::memcpy(rxBuffer_, bytes, wirelen);
    proto::dispatchFrame(rxBuffer_, wirelen, sec, usec, ports_, *this);
}

bool Link::replyAwaited() const {
    return slots_[0].awaiting() || slots_[1].awaiting();
}

void Link::wakeSlots(uint16_t code) {
    for (auto& s : slots_)
        s.offer(code);
    reportLatch_.offer(code);
}

void Link::passUp(const uint8_t* frame, size_t len, uint32_t seconds, uint32_t micros) {
    try {
        callback_.call(
            [&](ReportCallback cb) { cb(frame, static_cast<uint32_t>(len), seconds, micros); });
    } catch (...) {
        // A callback that throws loses its frame; the receive thread goes on.
    }
}

void Link::deliverMediaReport(unsigned port, uint16_t mediaCode) {
    const auto f = proto::mediaReport(port, mediaCode);
    passUp(f.data(), f.size(), static_cast<uint32_t>(clock_.calendarSeconds()), 0);
}

void Link::sendUploadAck(unsigned port) {
    const auto f = proto::commandFrame(proto::commandCode(proto::kFnUploadAck, port));
    sendFrame(f.data(), f.size());
}

} // namespace qx::api
