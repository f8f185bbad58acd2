// Device link: detection, capture, receive thread, reply slots, waits.
#include "api/link.h"

#include "api/adapter_select.h"
#include "api/proto/frame.h"
#include "api/proto/media_code.h"
#include "platform/adapter_info.h"
#include "platform/ticks.h"

#include <pcap/pcap.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace qx::api {

namespace {

using Clock = std::chrono::steady_clock;

// Snapshot length and ring size: every usable frame fits the receive buffer, and the ring holds
// a burst of a few hundred milliseconds at 100 Mb/s line rate with 64-byte frames.
constexpr int kSnapLen = 2048;
constexpr int kRingBytes = 64 * 1024 * 1024;
constexpr int kReadTimeoutMs = 150;

void copyText(char* dst, const std::string& src) {
    const size_t n = std::min(src.size(), kAdapterTextLen - 1);
    std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

inline void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// The end of the current whole second of the calendar clock, on the monotonic clock.
Clock::time_point endOfCalendarSecond() {
    const auto sysNow = std::chrono::system_clock::now();
    const auto next = std::chrono::floor<std::chrono::seconds>(sysNow) + std::chrono::seconds(1);
    return Clock::now() + (next - sysNow);
}

} // namespace

// ---- ReplySlot ----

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
    signalled_.store(1, std::memory_order_seq_cst);
    if (sleepers_.load(std::memory_order_seq_cst) > 0) {
        std::lock_guard<std::mutex> lock(m_);
        cv_.notify_all();
    }
}

bool ReplySlot::wait(Clock::time_point deadline, MessagePump pump, uint16_t code) {
    const auto spinEnd = std::min(deadline, Clock::now() + kSpinBeforeSleep);
    while (Clock::now() < spinEnd) {
        if (signalled_.load(std::memory_order_acquire) != 0)
            return true;
        cpuRelax();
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
        const auto now = Clock::now();
        if (now >= deadline)
            return false;
        const auto until = std::min(deadline, now + kPumpInterval);
        sleepers_.fetch_add(1, std::memory_order_seq_cst);
        {
            std::unique_lock<std::mutex> lock(m_);
            cv_.wait_until(lock, until,
                           [this] { return signalled_.load(std::memory_order_seq_cst) != 0; });
        }
        sleepers_.fetch_sub(1, std::memory_order_seq_cst);
    }
}

// ---- Link ----

Link& Link::instance() {
    static Link link;
    return link;
}

Link::~Link() {
    stopReceiver();
}

uint16_t Link::detect(char* description) {
    selected_ = -1;
    setState(kNotConnected);
    pcap_if_t* all = nullptr;
    char err[PCAP_ERRBUF_SIZE];
    if (pcap_findalldevs(&all, err) != 0)
        return 0;
    int count = 0;
    // Only the first 20 adapters fit the tables; later ones are ignored.
    for (pcap_if_t* d = all; d != nullptr && count < kMaxAdapters; d = d->next, ++count) {
        const std::string name = d->name != nullptr ? d->name : "";
        std::string desc = platform::adapterDescription(name, d->description);
        copyText(descriptions_[count], desc.empty() ? "No NIC description available" : desc);
        copyText(names_[count], name.empty() ? "No NIC name available" : name);
    }
    pcap_freealldevs(all);
    adapterCount_ = count;

    if (description != nullptr)
        std::strcpy(description, "NULL Description");
    std::vector<std::string> descs(descriptions_, descriptions_ + count);
    const int index = selectTesterAdapter(descs);
    if (index < 0)
        return 0;
    if (description != nullptr)
        std::strcpy(description, descriptions_[index]);
    selected_ = index;
    return 1;
}

uint16_t Link::connect() {
    if (selected_ < 0)
        return 0;
    // A second connect starts afresh instead of leaking the first capture and thread.
    stopReceiver();

    char err[PCAP_ERRBUF_SIZE];
    pcap_t* p = pcap_create(names_[selected_], err);
    if (p == nullptr)
        return 0;
    pcap_set_snaplen(p, kSnapLen);
    pcap_set_promisc(p, 1);
    pcap_set_timeout(p, kReadTimeoutMs);
    pcap_set_immediate_mode(p, 1);
    pcap_set_buffer_size(p, kRingBytes);
    if (pcap_activate(p) < 0) {
        pcap_close(p);
        return 0;
    }
    // The tester never sees our own commands echoed back; neither should the receive thread.
    pcap_setdirection(p, PCAP_D_IN);
    if (pcap_setnonblock(p, 1, err) != 0 || pcap_get_selectable_fd(p) < 0) {
        pcap_close(p);
        return 0;
    }
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd_ < 0) {
        pcap_close(p);
        return 0;
    }
    {
        std::lock_guard<std::mutex> lock(sendMutex_);
        capture_ = p;
    }
    stop_.store(false);
    try {
        receiver_ = std::thread([this] { receiveLoop(); });
    } catch (...) {
        std::lock_guard<std::mutex> lock(sendMutex_);
        pcap_close(capture_);
        capture_ = nullptr;
        close(wakeFd_);
        wakeFd_ = -1;
        return 0;
    }

    mode_.streamCounter1 = 0;
    mode_.streamCounter2 = 0;
    mode_.mode = proto::Mode::TapOrFn;
    mode_.port1Enable = 1;
    mode_.port2Enable = 1;
    if (!sendModeCommand())
        return 0;
    setState(kTapOrFn);
    return 1;
}

uint16_t Link::init(ReportCallback callback) {
    callback_.store(callback, std::memory_order_release);
    for (auto& s : slots_)
        s.disarm();
    slotsReady_.store(true, std::memory_order_release);
    for (unsigned p = 1; p <= 2; ++p) {
        port(p).reset();
        PortSettings& st = settings(p);
        st.streamCounter.Enable = 0;
        st.capture.Port = p;
        st.flowControl.Port = static_cast<uint8_t>(p);
        st.streamCounter.Port = static_cast<uint16_t>(p);
        st.bertPort = p;
    }
    return 1;
}

void Link::stopReceiver() {
    if (receiver_.joinable()) {
        stop_.store(true);
        const uint64_t one = 1;
        if (write(wakeFd_, &one, sizeof one) < 0) {
            // The poll time-out ends the loop anyway.
        }
        receiver_.join();
    }
    std::lock_guard<std::mutex> lock(sendMutex_);
    if (capture_ != nullptr) {
        pcap_close(capture_);
        capture_ = nullptr;
    }
    if (wakeFd_ >= 0) {
        close(wakeFd_);
        wakeFd_ = -1;
    }
}

bool Link::captureStats(uint64_t& received, uint64_t& dropped) {
    std::lock_guard<std::mutex> lock(sendMutex_);
    pcap_stat st{};
    if (capture_ == nullptr || pcap_stats(capture_, &st) != 0)
        return false;
    received = st.ps_recv;
    dropped = st.ps_drop;
    return true;
}

void Link::terminate() {
    stop_.store(true);
    delay(2000);
    stopReceiver();
    std::fflush(nullptr);
    std::exit(1);
}

bool Link::sendFrame(const uint8_t* frame, size_t len) {
    if (testTransport_ != nullptr)
        return testTransport_->send(frame, len);
    std::lock_guard<std::mutex> lock(sendMutex_);
    if (selected_ < 0 || capture_ == nullptr)
        return false;
    return pcap_sendpacket(capture_, frame, static_cast<int>(len)) == 0;
}

bool Link::sendAndWait(const uint8_t* frame, size_t len, unsigned port, uint16_t expected) {
    // Before Init there is nobody to wait for: the frame just goes out.
    if (!slotsReady_.load(std::memory_order_acquire))
        return sendFrame(frame, len);
    ReplySlot& slot = slots_[port == 1 ? 0 : 1];
    slot.arm(expected);
    if (!sendFrame(frame, len)) {
        slot.disarm();
        return false;
    }
    slot.wait(endOfCalendarSecond(), messagePump(), expected);
    slot.disarm();
    return true;
}

bool Link::waitReportLatch(uint16_t code, std::chrono::milliseconds limit) {
    const bool got = reportLatch_.wait(Clock::now() + limit, messagePump(), code);
    reportLatch_.disarm();
    return got;
}

void Link::showMessage(const char* text, const char* caption) {
    if (MessageBoxHook hook = messageBox_.load(std::memory_order_acquire))
        hook(text, caption);
    else
        std::fprintf(stderr, "%s: %s\n", caption, text);
}

void Link::delay(unsigned milliseconds) {
    const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        if (MessagePump pump = messagePump())
            pump();
        const auto now = Clock::now();
        if (now > end)
            return;
        std::this_thread::sleep_for(
            std::min<Clock::duration>(end - now + std::chrono::milliseconds(1), kPumpInterval / 2));
    }
}

bool Link::sendModeCommand() {
    const auto f = proto::modeFrame(mode_);
    return sendAndWait(f.data(), f.size(), 1, proto::ackCode(proto::kFnMode, 1));
}

// ---- receive side ----

void Link::receiveLoop() {
    pcap_t* p = capture_;
    const int fd = pcap_get_selectable_fd(p);
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    while (!stop_.load(std::memory_order_acquire)) {
        // Drain whatever is queued, then sleep until more comes or the stop is signalled.
        const int n = pcap_dispatch(p, -1, &Link::onPacket, reinterpret_cast<unsigned char*>(this));
        if (n > 0)
            continue;
        if (poll(fds, 2, 1000) < 0 && errno != EINTR)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void Link::onPacket(unsigned char* user, const pcap_pkthdr* h, const unsigned char* bytes) {
    auto* self = reinterpret_cast<Link*>(user);
    self->handlePacket(bytes, h->caplen, h->len, static_cast<uint32_t>(h->ts.tv_sec),
                       static_cast<uint32_t>(h->ts.tv_usec));
}

proto::RxOutcome Link::handlePacket(const uint8_t* bytes, size_t caplen, size_t wirelen,
                                    uint32_t sec, uint32_t usec) {
    // A frame that does not fit the receive buffer, or was cut by the capture, is dropped whole.
    if (wirelen > sizeof rxBuffer_ || caplen < wirelen)
        return proto::RxOutcome::Dropped;
    std::memcpy(rxBuffer_, bytes, wirelen);
    return proto::dispatchFrame(rxBuffer_, wirelen, sec, usec, ports_, *this);
}

proto::RxOutcome Link::receiveForTest(const uint8_t* frame, size_t len, uint32_t sec,
                                      uint32_t usec) {
    return handlePacket(frame, len, len, sec, usec);
}

void Link::resetForTest() {
    stopReceiver();
    callback_.store(nullptr);
    pump_.store(nullptr);
    slotsReady_.store(false);
    for (auto& s : slots_)
        s.disarm();
    mode_ = {};
    reportLatch_.disarm();
    messageBox_.store(nullptr);
    for (auto& st : settings_)
        st = {};
    for (auto& p : ports_) {
        p.captureOn.store(0);
        for (auto& r : p.phy)
            r.store(0);
        p.mediaCode.store(0);
        p.reset();
    }
    selected_ = -1;
    setState(kNotConnected);
}

void Link::wakeSlots(uint16_t code) {
    for (auto& s : slots_)
        s.offer(code);
    reportLatch_.offer(code);
}

void Link::passUp(const uint8_t* frame, size_t len, uint32_t seconds, uint32_t micros) {
    if (ReportCallback cb = callback_.load(std::memory_order_acquire))
        cb(frame, static_cast<uint32_t>(len), seconds, micros);
}

void Link::deliverMediaReport(unsigned port, uint16_t mediaCode) {
    const auto f = proto::mediaReport(port, mediaCode);
    passUp(f.data(), f.size(), static_cast<uint32_t>(platform::calendarSeconds()), 0);
}

void Link::sendUploadAck(unsigned port) {
    const auto f = proto::commandFrame(proto::commandCode(proto::kFnUploadAck, port));
    sendFrame(f.data(), f.size());
}

} // namespace qx::api
