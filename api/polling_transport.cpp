// The receive loop, its wake-ups and the send path that the host's transports share.
#include "api/polling_transport.h"

#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace qx::api {

namespace {

constexpr int kIdlePollMs = 1000;
// More frames than this between two awaited replies is traffic besides the replies.
constexpr uint64_t kQuietFrames = 4;

// A packet socket reports its interface going down or away as a pending socket error; reading
// it also clears it, so a passing error does not wake the poll again and again.
bool socketFailed(int fd) {
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
        return true;
    return err == ENETDOWN || err == ENXIO || err == ENODEV;
}

} // namespace

PollingTransport::PollingTransport(int captureFd, int sendFd)
    : captureFd_(captureFd), sendFd_(sendFd), wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

PollingTransport::~PollingTransport() {
    close(sendFd_);
    if (wakeFd_ >= 0)
        close(wakeFd_);
}

bool PollingTransport::send(const uint8_t* frame, size_t len) {
    ssize_t n;
    do
        n = ::send(sendFd_, frame, len, 0);
    while (n < 0 && errno == EINTR);
    return n == static_cast<ssize_t>(len);
}

bool PollingTransport::receive(FrameSink& sink) {
    {
        std::lock_guard<std::mutex> lock(statsMutex_);
        receiving_ = true;
        receiverId_ = std::this_thread::get_id();
    }
    const bool stopped = receiveLoop(sink);
    std::lock_guard<std::mutex> lock(statsMutex_);
    receiving_ = false;
    statsCv_.notify_all();
    return stopped;
}

void PollingTransport::stop() {
    stop_.store(true, std::memory_order_release);
    wake();
}

void PollingTransport::awaitReply(std::chrono::steady_clock::time_point until) {
    replyBy_.store(until.time_since_epoch().count(), std::memory_order_seq_cst);
    // A thread that is awake sees the deadline before it would sleep. One asleep is woken by the
    // reply itself, unless other traffic keeps it busy: then its wake-up, which may have to wait
    // behind that traffic, is started now and overlaps the command's way to the tester and back.
    // Without such traffic an early wake would only take a CPU from the caller and the tester.
    const uint64_t seen = framesSeen_.load(std::memory_order_relaxed);
    const uint64_t before = framesAtAwait_.exchange(seen, std::memory_order_relaxed);
    if (seen - before > kQuietFrames && sleeping_.load(std::memory_order_seq_cst))
        wake();
}

bool PollingTransport::stats(uint64_t& received, uint64_t& dropped) {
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

bool PollingTransport::receiveLoop(FrameSink& sink) {
    pollfd fds[2] = {{captureFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    while (!stop_.load(std::memory_order_acquire)) {
        // Drain whatever is queued, then sleep until more comes, a request or the stop.
        const int n = drain(sink);
        if (n < 0)
            return false;
        if (n > 0)
            framesSeen_.store(framesSeen_.load(std::memory_order_relaxed) +
                                  static_cast<uint64_t>(n),
                              std::memory_order_relaxed);
        answerStats();
        if (n > 0)
            continue;
        // While a caller waits for its reply, stay ready for it: waking from poll costs more
        // than the whole round trip. Yield, so that the CPU still serves the others.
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

bool PollingTransport::replyDue(const FrameSink& sink) const {
    const auto by = replyBy_.load(std::memory_order_seq_cst);
    return by != 0 && std::chrono::steady_clock::now().time_since_epoch().count() < by &&
           sink.replyAwaited();
}

void PollingTransport::answerStats() {
    std::lock_guard<std::mutex> lock(statsMutex_);
    if (statsDone_ == statsWanted_)
        return;
    statsOk_ = readStats(statsReceived_, statsDropped_);
    statsDone_ = statsWanted_;
    statsCv_.notify_all();
}

void PollingTransport::wake() {
    const uint64_t one = 1;
    if (write(wakeFd_, &one, sizeof one) < 0) {
        // The counter is full: the thread is awake anyway.
    }
}

} // namespace qx::api
