// qx250vt-capture-helper: the one file with a capability (CAP_NET_RAW). Run by the QX-250VT
// library with a Unix SOCK_SEQPACKET socket as standard input, it reads one request naming an
// interface, opens two packet sockets on it if it is a QX-250VT adapter by the library's own
// rules, gives up the capability and hands the sockets back (SCM_RIGHTS), then exits.
//
// Why each step:
// - The environment is dropped and nothing reads it (no locale, configuration or plugin).
// - Every descriptor but 0-2 is closed: nothing inherited reaches the sockets' receiver.
// - The capability stays permitted but not effective until the request was read and checked,
//   and is dropped for good before anything is sent back.
// - The capture socket is created receiving nothing, gets a locked filter that passes only
//   frames of that adapter, and only then starts receiving (bind with ETH_P_ALL): a packet
//   socket can be re-bound by its holder, so the lock is what keeps it on the tester.
// - The send socket receives nothing and gets a locked filter that drops every frame: re-bound
//   with a protocol, it would otherwise capture any interface.
// Frames sent through the send socket with sendto() to another interface are not prevented
// (the kernel has no lock for that); the group that may run this helper is the control there.
#include "api/adapter_select.h"
#include "api/capture_helper/helper_protocol.h"
#include "platform/adapter_info.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/filter.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using qx::helper::Status;

constexpr int kRequestFd = 0;
// The whole run is a few milliseconds; a client that never writes does not keep it.
constexpr unsigned kLifetimeSeconds = 10;

// Sets the capability sets: effective and permitted as given, inheritable empty.
bool setCapabilities(uint32_t effective, uint32_t permitted) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    data[0].effective = effective;
    data[0].permitted = permitted;
    return syscall(SYS_capset, &header, data) == 0;
}

constexpr uint32_t kNetRaw = 1u << CAP_NET_RAW;

void closeInherited() {
    if (syscall(SYS_close_range, 3u, ~0u, 0u) == 0)
        return;
    // Kernels before 5.9.
    rlimit limit{};
    const long last = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 65536
                          ? static_cast<long>(limit.rlim_cur)
                          : 65536;
    for (long fd = 3; fd < last; ++fd)
        close(static_cast<int>(fd));
}

// 1 and 2 open (on /dev/null when closed), so that no socket made here takes their number.
void keepStandardOutputs() {
    for (int fd = 1; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) < 0 && open("/dev/null", O_WRONLY) != fd)
            _exit(2);
}

bool isRequestSocket(int fd) {
    int domain = 0, type = 0;
    socklen_t len = sizeof domain;
    if (getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &len) != 0 || domain != AF_UNIX)
        return false;
    len = sizeof type;
    return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) == 0 && type == SOCK_SEQPACKET;
}

[[noreturn]] void replyAndExit(Status status, const std::string& text, int capture = -1,
                               int send = -1) {
    const qx::helper::Reply reply = qx::helper::makeReply(status, text);
    iovec iov{const_cast<uint8_t*>(reply.data()), reply.size()};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))] = {};
    if (status == Status::Ok) {
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(2 * sizeof(int));
        const int fds[2] = {capture, send};
        std::memcpy(CMSG_DATA(c), fds, sizeof fds);
    }
    const bool sent = sendmsg(kRequestFd, &msg, MSG_NOSIGNAL) == static_cast<ssize_t>(reply.size());
    _exit(sent && status == Status::Ok ? 0 : 1);
}

// A classic BPF filter, attached and locked so that the socket's holder cannot change it.
bool lockFilter(int fd, sock_filter* code, unsigned short count) {
    sock_fprog prog{count, code};
    const int one = 1;
    return setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &prog, sizeof prog) == 0 &&
           setsockopt(fd, SOL_SOCKET, SO_LOCK_FILTER, &one, sizeof one) == 0;
}

bool bindTo(int fd, int ifindex, uint16_t protocol) {
    sockaddr_ll addr{};
    addr.sll_family = AF_PACKET;
    addr.sll_protocol = htons(protocol);
    addr.sll_ifindex = ifindex;
    return bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
}

// Created with protocol 0, so that no frame is queued before the filter is in place.
int openCapture(int ifindex) {
    const int fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sock_filter onlyThisAdapter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<uint32_t>(SKF_AD_OFF + SKF_AD_IFINDEX)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<uint32_t>(ifindex), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, 0xffffffffu),
        BPF_STMT(BPF_RET | BPF_K, 0),
    };
    if (!lockFilter(fd, onlyThisAdapter, 4) || !bindTo(fd, ifindex, ETH_P_ALL)) {
        close(fd);
        return -1;
    }
    return fd;
}

int openSend(int ifindex) {
    const int fd = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sock_filter nothing[] = {BPF_STMT(BPF_RET | BPF_K, 0)};
    if (!lockFilter(fd, nothing, 1) || !bindTo(fd, ifindex, 0)) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

int main() {
    if (clearenv() != 0)
        _exit(2);
    alarm(kLifetimeSeconds);
    // Not effective while reading and checking the request; never passed on to a child.
    if (!setCapabilities(0, kNetRaw) && !setCapabilities(0, 0))
        _exit(2);
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) != 0)
        _exit(2);
    closeInherited();
    keepStandardOutputs();
    if (!isRequestSocket(kRequestFd)) {
        static const char text[] = "qx250vt-capture-helper: run by the QX-250VT library only "
                                   "(its standard input is the library's request socket)\n";
        if (write(2, text, sizeof text - 1) < 0) {
            // Nowhere else to say it.
        }
        setCapabilities(0, 0);
        _exit(2);
    }

    const timeval wait{static_cast<time_t>(kLifetimeSeconds), 0};
    setsockopt(kRequestFd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    // One request; a longer message is seen as truncated by the kernel (MSG_TRUNC). Any
    // descriptors sent along are discarded by the kernel (no room for them).
    uint8_t buffer[qx::helper::kRequestBytes + 1];
    iovec iov{buffer, sizeof buffer};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    ssize_t n;
    do
        n = recvmsg(kRequestFd, &msg, 0);
    while (n < 0 && errno == EINTR);
    std::string error;
    std::string name;
    if (n < 0)
        error = "no request";
    else if ((msg.msg_flags & MSG_TRUNC) != 0)
        error = "request too long";
    else
        name = qx::helper::readRequest(buffer, static_cast<size_t>(n), error);
    if (name.empty()) {
        setCapabilities(0, 0);
        replyAndExit(Status::BadRequest, error);
    }

    const unsigned index = if_nametoindex(name.c_str());
    if (index == 0) {
        setCapabilities(0, 0);
        replyAndExit(Status::NoSuchAdapter, "no interface " + name);
    }
    const std::string description = qx::platform::adapterDescription(name, nullptr);
    if (qx::api::selectTesterAdapter({description}) != 0) {
        setCapabilities(0, 0);
        replyAndExit(Status::NotTester, name + " is not a QX-250VT adapter");
    }

    const bool raised = setCapabilities(kNetRaw, kNetRaw);
    const int capture = raised ? openCapture(static_cast<int>(index)) : -1;
    const int saved = errno;
    const int send = capture >= 0 ? openSend(static_cast<int>(index)) : -1;
    if (!setCapabilities(0, 0))
        _exit(2); // never hand out sockets while the capability may remain
    if (capture < 0 || send < 0) {
        const int why = capture < 0 ? saved : errno;
        replyAndExit(Status::Failed, "cannot open packet sockets on " + name + ": " +
                                         std::strerror(why) +
                                         (why == EPERM ? " (the helper lacks cap_net_raw)" : ""));
    }
    // The checks were made by name: the interface must still be the one checked.
    char now[IF_NAMESIZE] = {};
    if (if_indextoname(index, now) == nullptr || name != now)
        replyAndExit(Status::NoSuchAdapter, "interface " + name + " changed while opening it");
    replyAndExit(Status::Ok, "", capture, send);
}
