// The production transport: a live capture for receiving, read by the receive thread alone, and a
// packet socket of its own for sending, so no capture handle is ever shared between threads.
#include "api/transport.h"

#include "platform/adapter_info.h"

#include <linux/if_packet.h>
#include <net/if.h>
#include <pcap/pcap.h>
#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace qx::api {

namespace {

// Snapshot length and ring size: every usable frame fits the receive buffer, and the ring holds
// a burst of a few hundred milliseconds at 100 Mb/s line rate with 64-byte frames.
constexpr int kSnapLen = 2048;
constexpr int kRingBytes = 64 * 1024 * 1024;
constexpr int kReadTimeoutMs = 150;
constexpr int kIdlePollMs = 1000;
// More frames than this between two awaited replies is traffic besides the replies.
constexpr uint64_t kQuietFrames = 4;

class PcapTransport final : public Transport {
public:
    PcapTransport(pcap_t* capture, int sendFd, int wakeFd)
        : capture_(capture), sendFd_(sendFd), wakeFd_(wakeFd) {}
    ~PcapTransport() override {
        pcap_close(capture_);
        close(sendFd_);
        close(wakeFd_);
    }

    bool send(const uint8_t* frame, size_t len) override {
        ssize_t n;
        do
            n = ::send(sendFd_, frame, len, 0);
        while (n < 0 && errno == EINTR);
        return n == static_cast<ssize_t>(len);
    }

    bool receive(FrameSink& sink) override {
        {
            std::lock_guard<std::mutex> lock(statsMutex_);
            receiving_ = true;
        }
        const bool stopped = receiveLoop(sink);
        std::lock_guard<std::mutex> lock(statsMutex_);
        receiving_ = false;
        statsCv_.notify_all();
        return stopped;
    }

    void stop() override {
        stop_.store(true, std::memory_order_release);
        wake();
    }

    void awaitReply(std::chrono::steady_clock::time_point until) override {
        replyBy_.store(until.time_since_epoch().count(), std::memory_order_seq_cst);
        // A thread that is awake sees the deadline before it would sleep. One asleep is woken
        // by the reply itself, unless other traffic keeps it busy: then its wake-up, which may
        // have to wait behind that traffic, is started now and overlaps the command's way to
        // the tester and back. Without such traffic an early wake would only take a CPU from
        // the caller and the tester.
        const uint64_t seen = framesSeen_.load(std::memory_order_relaxed);
        const uint64_t before = framesAtAwait_.exchange(seen, std::memory_order_relaxed);
        if (seen - before > kQuietFrames && sleeping_.load(std::memory_order_seq_cst))
            wake();
    }

    // The capture handle belongs to the receive thread while it runs: the statistics are read
    // there, on request.
    bool stats(uint64_t& received, uint64_t& dropped) override {
        std::unique_lock<std::mutex> lock(statsMutex_);
        if (!receiving_ || std::this_thread::get_id() == receiverId_)
            return readStats(received, dropped);
        const uint64_t ticket = ++statsWanted_;
        wake();
        statsCv_.wait_for(lock, std::chrono::seconds(1),
                          [&] { return statsDone_ >= ticket || !receiving_; });
        if (statsDone_ < ticket)
            return !receiving_ && readStats(received, dropped);
        received = statsReceived_;
        dropped = statsDropped_;
        return statsOk_;
    }

private:
    static void onPacket(unsigned char* user, const pcap_pkthdr* h, const unsigned char* bytes) {
        reinterpret_cast<FrameSink*>(user)->frameArrived(bytes, h->caplen, h->len,
                                                         static_cast<uint32_t>(h->ts.tv_sec),
                                                         static_cast<uint32_t>(h->ts.tv_usec));
    }

    bool receiveLoop(FrameSink& sink) {
        {
            std::lock_guard<std::mutex> lock(statsMutex_);
            receiverId_ = std::this_thread::get_id();
        }
        pollfd fds[2] = {{pcap_get_selectable_fd(capture_), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        while (!stop_.load(std::memory_order_acquire)) {
            // Drain whatever is queued, then sleep until more comes, a request or the stop.
            const int n = pcap_dispatch(capture_, -1, &PcapTransport::onPacket,
                                        reinterpret_cast<unsigned char*>(&sink));
            // An error here is the adapter going away or down (the handle reports the loss once
            // and stays dead): the link is lost.
            if (n == PCAP_ERROR)
                return false;
            if (n > 0)
                framesSeen_.store(framesSeen_.load(std::memory_order_relaxed) +
                                      static_cast<uint64_t>(n),
                                  std::memory_order_relaxed);
            answerStats();
            if (n > 0)
                continue;
            // While a caller waits for its reply, stay ready for it: waking from poll costs
            // more than the whole round trip. Yield, so that the CPU still serves the others.
            sleeping_.store(true, std::memory_order_seq_cst);
            if (replyDue(sink)) {
                sleeping_.store(false, std::memory_order_relaxed);
                sched_yield();
                continue;
            }
            if (poll(fds, 2, kIdlePollMs) < 0 && errno != EINTR)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            sleeping_.store(false, std::memory_order_relaxed);
            if ((fds[0].revents & (POLLHUP | POLLNVAL)) != 0 ||
                ((fds[0].revents & POLLERR) != 0 && socketFailed(fds[0].fd)))
                return false;
            if ((fds[1].revents & POLLIN) != 0) {
                uint64_t count;
                if (read(wakeFd_, &count, sizeof count) < 0) {
                    // Nothing queued: another read took it.
                }
            }
        }
        return true;
    }

    bool replyDue(const FrameSink& sink) const {
        const auto by = replyBy_.load(std::memory_order_seq_cst);
        return by != 0 && std::chrono::steady_clock::now().time_since_epoch().count() < by &&
               sink.replyAwaited();
    }

    // A packet socket reports its interface going down or away as a pending socket error;
    // reading it also clears it, so a passing error does not wake the poll again and again.
    static bool socketFailed(int fd) {
        int err = 0;
        socklen_t len = sizeof err;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
            return true;
        return err == ENETDOWN || err == ENXIO || err == ENODEV;
    }

    void answerStats() {
        std::lock_guard<std::mutex> lock(statsMutex_);
        if (statsDone_ == statsWanted_)
            return;
        statsOk_ = readStats(statsReceived_, statsDropped_);
        statsDone_ = statsWanted_;
        statsCv_.notify_all();
    }

    bool readStats(uint64_t& received, uint64_t& dropped) {
        pcap_stat st{};
        if (pcap_stats(capture_, &st) != 0)
            return false;
        received = st.ps_recv;
        dropped = st.ps_drop;
        return true;
    }

    void wake() {
        const uint64_t one = 1;
        if (write(wakeFd_, &one, sizeof one) < 0) {
            // The counter is full: the thread is awake anyway.
        }
    }

    pcap_t* capture_;
    int sendFd_;
    int wakeFd_;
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

pcap_t* openCapture(const std::string& name) {
    char err[PCAP_ERRBUF_SIZE];
    pcap_t* p = pcap_create(name.c_str(), err);
    if (p == nullptr)
        return nullptr;
    pcap_set_snaplen(p, kSnapLen);
    pcap_set_promisc(p, 1);
    pcap_set_timeout(p, kReadTimeoutMs);
    pcap_set_immediate_mode(p, 1);
    pcap_set_buffer_size(p, kRingBytes);
    // Our own frames are never echoed back to the receive thread.
    if (pcap_activate(p) < 0 || pcap_setdirection(p, PCAP_D_IN) != 0 ||
        pcap_setnonblock(p, 1, err) != 0 || pcap_get_selectable_fd(p) < 0) {
        pcap_close(p);
        return nullptr;
    }
    // Frames sent by the sending socket would otherwise be looped back to the capture socket,
    // waking the receive thread for each command only to be dropped by the direction filter.
    const int one = 1;
    setsockopt(pcap_fileno(p), SOL_PACKET, PACKET_IGNORE_OUTGOING, &one, sizeof one);
    return p;
}

// A packet socket that only sends (protocol 0: it receives nothing), bound to the adapter.
int openSendSocket(const std::string& name) {
    const unsigned index = if_nametoindex(name.c_str());
    if (index == 0)
        return -1;
    const int fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_ll addr{};
    addr.sll_family = AF_PACKET;
    addr.sll_ifindex = static_cast<int>(index);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

class CaptureAdapters final : public Adapters {
public:
    bool list(std::vector<AdapterEntry>& out) override {
        pcap_if_t* all = nullptr;
        char err[PCAP_ERRBUF_SIZE];
        if (pcap_findalldevs(&all, err) != 0)
            return false;
        out.clear();
        for (pcap_if_t* d = all; d != nullptr; d = d->next) {
            AdapterEntry e;
            e.name = d->name != nullptr ? d->name : "";
            e.description = platform::adapterDescription(e.name, d->description);
            out.push_back(std::move(e));
        }
        pcap_freealldevs(all);
        return true;
    }

    std::unique_ptr<Transport> open(const std::string& name) override {
        pcap_t* capture = openCapture(name);
        if (capture == nullptr)
            return nullptr;
        const int sendFd = openSendSocket(name);
        const int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (sendFd < 0 || wakeFd < 0) {
            pcap_close(capture);
            if (sendFd >= 0)
                close(sendFd);
            if (wakeFd >= 0)
                close(wakeFd);
            return nullptr;
        }
        return std::make_unique<PcapTransport>(capture, sendFd, wakeFd);
    }
};

} // namespace

Adapters& captureAdapters() {
    static CaptureAdapters adapters;
    return adapters;
}

} // namespace qx::api
