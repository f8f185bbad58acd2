// Client of the capture helper: runs it with one end of a socket pair as its standard input,
// sends the request and takes the reply with the two sockets, within a bounded time.
#include "api/capture_rights.h"

#include "api/capture_helper/helper_protocol.h"
#include "platform/capture_helper.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

namespace qx::api {

namespace {

// The helper answers in a few milliseconds; a helper that does not is ended.
constexpr auto kReplyTimeout = std::chrono::seconds(3);
// After a reply has arrived, reap gives the helper this long to exit by itself before it is
// killed.
constexpr auto kExitTimeout = std::chrono::milliseconds(200);

// Owns one descriptor and closes it on destruction or reset. It is move-constructible so that it
// can live in a std::vector, and it cannot be copied or move-assigned.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    // Hands the descriptor to the caller and leaves -1, so the destructor then closes nothing.
    int release() { return std::exchange(fd_, -1); }
    void reset(int fd = -1) {
        if (fd_ >= 0)
            close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// Ends the helper if it is still there and reaps it; its wait status, or -1.
int reap(pid_t pid, bool waitForExit) {
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + kExitTimeout;
    // Polls once a millisecond without blocking; r == 0 means the helper is still running. When
    // waitForExit is false, this loop is skipped and the helper is killed at once.
    while (waitForExit && std::chrono::steady_clock::now() < until) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return status;
        if (r < 0)
            return -1; // reaped by someone else
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Reached after the grace period or when not waiting. The blocking waitpid reaps the helper
    // whether the kill ended it or it had already exited.
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return status;
}

// Turns a posix_spawn error number into a one-line reason; only a missing file and a permission
// refusal get their own wording.
std::string spawnError(int err, const std::string& path) {
    if (err == ENOENT)
        return "the capture helper " + path + " is missing";
    if (err == EACCES || err == EPERM)
        return "not allowed to run the capture helper " + path + ": " +
               platform::captureRightsAdvice();
    return "cannot run the capture helper " + path + ": " + std::strerror(err);
}

bool isPacketSocket(int fd) {
    int domain = 0;
    socklen_t len = sizeof domain;
    // Only the socket domain is checked, not its type or binding.
    return getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &len) == 0 && domain == AF_PACKET;
}

// Starts the helper with `socket` as its standard input, nothing else of ours, an empty
// environment and default signal handling. 0 or an errno value.
int spawnHelper(const std::string& path, int socket, pid_t& pid) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    // The copy at descriptor 0 is made without close-on-exec, so it is the helper's standard input
    // after exec.
    posix_spawn_file_actions_adddup2(&actions, socket, 0);
    // Descriptor 1 goes to /dev/null; descriptor 2 is left as the caller's, where the helper
    // writes its usage message.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    // An empty mask and default handling for every signal mean that signals blocked or ignored by
    // the caller do not carry over, so the helper's own alarm can still end it.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    // The helper starts with no environment at all.
    char* envp[] = {nullptr};
    const int rc = posix_spawn(&pid, path.c_str(), &actions, &attr, argv, envp);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return rc;
}

// Waits for the reply until the time-out; its bytes and every descriptor that came with it
// (close-on-exec). False on time-out or a closed socket.
bool receiveReply(int fd, std::vector<uint8_t>& bytes, std::vector<Fd>& fds, std::string& error) {
    // One deadline covers every retry after EINTR, so interruptions cannot stretch the wait.
    const auto until = std::chrono::steady_clock::now() + kReplyTimeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            error = "the capture helper did not answer";
            return false;
        }
        pollfd p{fd, POLLIN, 0};
        // left is truncated to whole milliseconds, so one more keeps poll from waking just before
        // the deadline; for example, 2.7 ms left gives 2 + 1 = 3.
        const int r = poll(&p, 1, static_cast<int>(left.count()) + 1);
        if (r < 0 && errno != EINTR) {
            error = std::string("waiting for the capture helper: ") + std::strerror(errno);
            return false;
        }
        // Also true on hang-up; recvmsg then returns 0 and is reported as an end without an
        // answer.
        if (r > 0)
            break;
    }
    // The extra byte turns an oversized message into one that readReply refuses by its size. A
    // message longer than that sets MSG_TRUNC.
    bytes.assign(helper::kReplyBytes + 1, 0);
    iovec iov{bytes.data(), bytes.size()};
    // Room for four descriptors, more than the two expected; a reply carrying a different count is
    // then refused by the count check in RequestAdapterSockets.
    alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))];
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t n;
    do
        n = recvmsg(fd, &msg, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    // Whatever came along is ours to close, even in a reply that is otherwise refused.
    if (n >= 0)
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
                continue;
            // The payload size divided by sizeof(int); for two descriptors, CMSG_LEN(8) -
            // CMSG_LEN(0) = 8 bytes, giving 2.
            const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (size_t i = 0; i < count; ++i) {
                int received;
                std::memcpy(&received, CMSG_DATA(c) + i * sizeof(int), sizeof received);
                fds.emplace_back(received);
            }
        }
    // n == 0 means the helper closed its end without sending.
    if (n <= 0) {
        error = "the capture helper ended without an answer";
        return false;
    }
    if ((msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0) {
        error = "the capture helper's reply is malformed";
        return false;
    }
    bytes.resize(static_cast<size_t>(n));
    return true;
}

} // namespace

bool RequestAdapterSockets(const std::string& name, HelperSockets& out, std::string& error) {
    // Resetting first means every failure leaves both descriptors at -1.
    out = HelperSockets{};
    helper::Request request;
    if (!helper::makeRequest(name, request)) {
        error = "\"" + name + "\" is not an interface name";
        return false;
    }
    int pair[2];
    // SOCK_SEQPACKET keeps the request and reply as whole messages, which both sides check by
    // size.
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
        error = std::string("cannot make a socket for the capture helper: ") + std::strerror(errno);
        return false;
    }
    Fd ours(pair[0]);
    Fd theirs(pair[1]);
    const std::string path = platform::captureHelperPath();
    pid_t pid = -1;
    if (const int rc = spawnHelper(path, theirs.get(), pid); rc != 0) {
        error = spawnError(rc, path);
        return false;
    }
    // Closing our copy of the helper's end means that the helper's exit shows up as a hang-up, not
    // as a wait for the full time-out.
    theirs.reset();

    std::vector<uint8_t> bytes;
    std::vector<Fd> fds;
    // The reply is only awaited after the whole request has been sent.
    bool answered = send(ours.get(), request.data(), request.size(), MSG_NOSIGNAL) ==
                        static_cast<ssize_t>(request.size()) &&
                    receiveReply(ours.get(), bytes, fds, error);
    if (!answered && error.empty())
        error = "the capture helper ended without an answer";
    // Closed before reaping, so a helper still reading or writing the socket sees the other end
    // gone.
    ours.reset();
    // Answered: wait briefly for a normal exit. Otherwise: kill at once.
    const int status = reap(pid, answered);
    if (!answered) {
        // reap may itself have sent SIGKILL, so only other signals, such as the helper's own
        // alarm, are added to the reason.
        if (status != -1 && WIFSIGNALED(status) && WTERMSIG(status) != SIGKILL)
            error += " (it ended on signal " + std::to_string(WTERMSIG(status)) + ")";
        return false;
    }

    helper::Status replied;
    std::string text;
    if (!helper::readReply(bytes.data(), bytes.size(), replied, text)) {
        error = text;
        return false;
    }
    if (replied != helper::Status::Ok) {
        error = "capture helper: " + (text.empty() ? std::string("refused") : text);
        return false;
    }
    // Exactly two descriptors, both packet sockets. Otherwise every received descriptor is closed
    // by the Fd destructors on return.
    if (fds.size() != 2 || !isPacketSocket(fds[0].get()) || !isPacketSocket(fds[1].get())) {
        error = "the capture helper's reply carries no packet sockets";
        return false;
    }
    // The order is capture, then send, as the helper packs them.
    out.capture = fds[0].release();
    out.send = fds[1].release();
    error.clear();
    return true;
}

} // namespace qx::api
