// TAP, AF_PACKET and socket-pair wires, and the netlink calls that tag and raise an interface.
#include "emulator/frame_io.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/if_packet.h>
#include <linux/if_tun.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qx::emu {

namespace {

// Aliases must be shorter than this, so at most 255 bytes of text are sent.
constexpr size_t kAliasMax = 256; // the kernel's limit, terminating zero included

// Reads errno when called, so call it straight after the failing call, before anything else can
// change errno.
std::string errnoText(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// err may be null; callers pass null when they do not want the text.
void setErr(std::string* err, const std::string& text) {
    if (err)
        *err = text;
}

// Closes the held descriptor on reset or destruction. It is not copyable, so exactly one owner
// closes each descriptor.
class FdOwner {
public:
    FdOwner() = default;
    FdOwner(const FdOwner&) = delete;
    FdOwner& operator=(const FdOwner&) = delete;
    ~FdOwner() { reset(); }
    // Closes any held descriptor, then takes fd; reset() with no argument only closes.
    void reset(int fd = -1) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    int get() const { return fd_; }

private:
    int fd_ = -1;
};

// One netlink request and its acknowledgement.
bool netlinkRequest(void* msg, size_t len, std::string* err) {
    // Each request opens its own socket, which FdOwner closes on every return path.
    FdOwner s;
    s.reset(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
    if (s.get() < 0) {
        setErr(err, errnoText("netlink socket"));
        return false;
    }
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    // A zeroed sockaddr_nl with nl_pid 0 addresses the kernel.
    if (::sendto(s.get(), msg, len, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0) {
        setErr(err, errnoText("netlink send"));
        return false;
    }
    alignas(nlmsghdr) char buf[4096];
    const ssize_t n = ::recv(s.get(), buf, sizeof buf, 0);
    if (n < static_cast<ssize_t>(sizeof(nlmsghdr))) {
        setErr(err, errnoText("netlink receive"));
        return false;
    }
    const auto* h = reinterpret_cast<const nlmsghdr*>(buf);
    // A reply that is not an error message, or whose header does not fit the bytes read, is
    // treated as success; an acknowledgement is an error message carrying 0.
    if (h->nlmsg_type == NLMSG_ERROR && NLMSG_OK(h, static_cast<unsigned>(n))) {
        const auto* e = static_cast<const nlmsgerr*>(NLMSG_DATA(h));
        if (e->error != 0) {
            // The kernel reports a negative errno value; it is negated so errnoText shows its
            // text.
            errno = -e->error;
            setErr(err, errnoText("netlink request"));
            return false;
        }
    }
    return true;
}

// Every failure is ignored, including a missing file or a failed write, and open() goes on without
// it.
void disableIpv6(const std::string& ifname) {
    // /proc/sys/net follows the caller's network namespace. A kernel without IPv6 has no file.
    const std::string path = "/proc/sys/net/ipv6/conf/" + ifname + "/disable_ipv6";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    [[maybe_unused]] const ssize_t w = ::write(fd, "1", 1);
    ::close(fd);
}

class TapIo : public FrameIo {
public:
    TapIo(std::string ifname, std::string alias)
        : name_(std::move(ifname)), alias_(std::move(alias)) {}

    bool open(std::string* err) override {
        // IFNAMSIZ counts the terminating zero, so 15 characters is the limit. ifr is zero-filled,
        // so the memcpy leaves ifr_name terminated.
        if (name_.empty() || name_.size() >= IFNAMSIZ) {
            setErr(err, "interface name must have 1 to 15 characters");
            return false;
        }
        fd_.reset(::open("/dev/net/tun", O_RDWR | O_NONBLOCK | O_CLOEXEC));
        if (fd_.get() < 0) {
            setErr(err, errnoText("/dev/net/tun"));
            return false;
        }
        ifreq ifr{};
        ifr.ifr_flags = IFF_TAP | IFF_NO_PI;
        std::memcpy(ifr.ifr_name, name_.c_str(), name_.size());
        if (::ioctl(fd_.get(), TUNSETIFF, &ifr) < 0) {
            setErr(err, errnoText(("TUNSETIFF " + name_).c_str()));
            fd_.reset();
            return false;
        }
        // Takes the name the kernel reports back, which is what the index lookup, disableIpv6 and
        // name() then use.
        name_ = ifr.ifr_name;
        const int index = static_cast<int>(::if_nametoindex(name_.c_str()));
        if (index == 0) {
            setErr(err, errnoText("if_nametoindex"));
            fd_.reset();
            return false;
        }
        disableIpv6(name_);
        // fd_ is closed on each failure after TUNSETIFF, so a failed open holds no descriptor.
        if (!setAliasAndUp(index, alias_, err)) {
            fd_.reset();
            return false;
        }
        return true;
    }
    int fd() const override { return fd_.get(); }
    ssize_t receive(uint8_t* buf, size_t cap) override {
        const ssize_t n = ::read(fd_.get(), buf, cap);
        // Following the FrameIo contract, "nothing waiting" and an interrupted read both give 0,
        // and any other error gives -1.
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
        return n;
    }
    bool send(const uint8_t* frame, size_t len) override {
        // A short write counts as a failure; each frame is sent with one write.
        return ::write(fd_.get(), frame, len) == static_cast<ssize_t>(len);
    }
    std::string name() const override { return name_; }

private:
    std::string name_;
    std::string alias_;
    FdOwner fd_;
};

class PacketIo : public FrameIo {
public:
    explicit PacketIo(std::string ifname) : name_(std::move(ifname)) {}

    bool open(std::string* err) override {
        // The name is resolved first, so an unknown interface fails before any socket is made.
        const int index = static_cast<int>(::if_nametoindex(name_.c_str()));
        if (index == 0) {
            setErr(err, errnoText(("interface " + name_).c_str()));
            return false;
        }
        // ETH_P_ALL, in network byte order, receives frames of every protocol on the bound
        // interface.
        fd_.reset(::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_ALL)));
        if (fd_.get() < 0) {
            setErr(err, errnoText("AF_PACKET socket"));
            return false;
        }
        sockaddr_ll addr{};
        addr.sll_family = AF_PACKET;
        addr.sll_protocol = htons(ETH_P_ALL);
        addr.sll_ifindex = index;
        if (::bind(fd_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0) {
            setErr(err, errnoText("bind AF_PACKET"));
            fd_.reset();
            return false;
        }
        // Our own sends are not frames from the host; older kernels lack the option, and then
        // receive() skips outgoing frames itself.
        const int one = 1;
        ::setsockopt(fd_.get(), SOL_PACKET, PACKET_IGNORE_OUTGOING, &one, sizeof one);
        // Promiscuous membership lets frames addressed to other MACs reach the socket. The results
        // of both setsockopt calls are not checked.
        packet_mreq mreq{};
        mreq.mr_ifindex = index;
        mreq.mr_type = PACKET_MR_PROMISC;
        ::setsockopt(fd_.get(), SOL_PACKET, PACKET_ADD_MEMBERSHIP, &mreq, sizeof mreq);
        return true;
    }
    int fd() const override { return fd_.get(); }
    ssize_t receive(uint8_t* buf, size_t cap) override {
        // Discards copies of frames this socket sent, marked PACKET_OUTGOING, and returns the
        // first other frame. It returns 0 once the queue is empty.
        for (;;) {
            sockaddr_ll from{};
            socklen_t fromLen = sizeof from;
            const ssize_t n = ::recvfrom(fd_.get(), buf, cap, MSG_DONTWAIT,
                                         reinterpret_cast<sockaddr*>(&from), &fromLen);
            if (n < 0)
                return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
            if (from.sll_pkttype != PACKET_OUTGOING)
                return n;
        }
    }
    bool send(const uint8_t* frame, size_t len) override {
        return ::send(fd_.get(), frame, len, 0) == static_cast<ssize_t>(len);
    }
    std::string name() const override { return name_; }

private:
    std::string name_;
    FdOwner fd_;
};

class PipeIo : public FrameIo {
public:
    // Takes ownership of fd, including -1 when socketpair failed; open() then reports false
    // without setting err.
    explicit PipeIo(int fd) { fd_.reset(fd); }
    bool open(std::string*) override { return fd_.get() >= 0; }
    int fd() const override { return fd_.get(); }
    ssize_t receive(uint8_t* buf, size_t cap) override {
        const ssize_t n = ::recv(fd_.get(), buf, cap, MSG_DONTWAIT);
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
        return n == 0 ? -1 : n; // 0: the host end was closed
    }
    bool send(const uint8_t* frame, size_t len) override {
        // MSG_NOSIGNAL makes a send to a closed host end fail with an error instead of raising
        // SIGPIPE.
        return ::send(fd_.get(), frame, len, MSG_NOSIGNAL) == static_cast<ssize_t>(len);
    }
    std::string name() const override { return "pipe"; }

private:
    FdOwner fd_;
};

} // namespace

// Builds one RTM_NEWLINK message from a netlink header, an ifinfomsg and an optional IFLA_IFALIAS
// attribute placed in attrs, then sends it with an acknowledgement requested.
bool setAliasAndUp(int ifindex, const std::string& alias, std::string* err) {
    struct {
        nlmsghdr h;
        ifinfomsg ifi;
        char attrs[512];
    } req{};
    // With at most 255 bytes, RTA_LENGTH is at most 259, which fits in the 512 bytes of attrs.
    if (alias.size() >= kAliasMax) {
        setErr(err, "alias too long");
        return false;
    }
    req.h.nlmsg_len = NLMSG_LENGTH(sizeof(ifinfomsg));
    req.h.nlmsg_type = RTM_NEWLINK;
    req.h.nlmsg_flags = NLM_F_REQUEST | NLM_F_ACK;
    req.h.nlmsg_seq = 1;
    req.ifi.ifi_family = AF_UNSPEC;
    req.ifi.ifi_index = ifindex;
    // ifi_change masks the flags to alter, so only IFF_UP is set and the interface's other flags
    // stay as they are.
    req.ifi.ifi_flags = IFF_UP;
    req.ifi.ifi_change = IFF_UP;
    // An empty alias adds no attribute to the message.
    if (!alias.empty()) {
        // The attribute starts at the aligned end of the header and ifinfomsg, and nlmsg_len grows
        // by its aligned length. For example, "abc" gives RTA_LENGTH 7, padded to 8. No
        // terminating zero is sent.
        auto* rta =
            reinterpret_cast<rtattr*>(reinterpret_cast<char*>(&req) + NLMSG_ALIGN(req.h.nlmsg_len));
        rta->rta_type = IFLA_IFALIAS;
        rta->rta_len = static_cast<unsigned short>(RTA_LENGTH(alias.size()));
        std::memcpy(RTA_DATA(rta), alias.data(), alias.size());
        req.h.nlmsg_len = NLMSG_ALIGN(req.h.nlmsg_len) + RTA_ALIGN(rta->rta_len);
    }
    return netlinkRequest(&req, req.h.nlmsg_len, err);
}

// Gives an empty string on every failure, the same result as an interface with no alias.
std::string readAlias(int ifindex) {
    FdOwner s;
    s.reset(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
    if (s.get() < 0)
        return {};
    struct {
        nlmsghdr h;
        ifinfomsg ifi;
    } req{};
    req.h.nlmsg_len = sizeof req;
    req.h.nlmsg_type = RTM_GETLINK;
    // No acknowledgement is asked for. An error reply is not RTM_NEWLINK, so the loop skips it and
    // the result is empty.
    req.h.nlmsg_flags = NLM_F_REQUEST;
    req.ifi.ifi_family = AF_UNSPEC;
    req.ifi.ifi_index = ifindex;
    if (::send(s.get(), &req, sizeof req, 0) < 0)
        return {};
    alignas(nlmsghdr) char buf[16384];
    const ssize_t n = ::recv(s.get(), buf, sizeof buf, 0);
    if (n <= 0)
        return {};
    auto* h = reinterpret_cast<nlmsghdr*>(buf);
    unsigned left = static_cast<unsigned>(n);
    // Walks every message in the single buffer read and looks only at RTM_NEWLINK replies.
    for (; NLMSG_OK(h, left); h = NLMSG_NEXT(h, left)) {
        if (h->nlmsg_type != RTM_NEWLINK)
            continue;
        auto* ifi = static_cast<ifinfomsg*>(NLMSG_DATA(h));
        unsigned attrLen = IFLA_PAYLOAD(h);
        for (auto* a = IFLA_RTA(ifi); RTA_OK(a, attrLen); a = RTA_NEXT(a, attrLen)) {
            if (a->rta_type == IFLA_IFALIAS) {
                const char* p = static_cast<const char*>(RTA_DATA(a));
                size_t len = RTA_PAYLOAD(a);
                // Trailing zeros are stripped, so a payload of "abc\0" (4 bytes) comes back as
                // "abc".
                while (len > 0 && p[len - 1] == '\0')
                    --len;
                return std::string(p, len);
            }
        }
    }
    return {};
}

std::unique_ptr<FrameIo> makeTapIo(const std::string& ifname, const std::string& alias) {
    return std::make_unique<TapIo>(ifname, alias);
}
std::unique_ptr<FrameIo> makePacketIo(const std::string& ifname) {
    return std::make_unique<PacketIo>(ifname);
}
// SOCK_SEQPACKET keeps frame boundaries, so each recv returns exactly one frame. On failure
// *hostFd is -1 and the returned wire's open() fails.
std::unique_ptr<FrameIo> makePipeIo(int* hostFd) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) < 0) {
        *hostFd = -1;
        return std::make_unique<PipeIo>(-1);
    }
    *hostFd = fds[1];
    return std::make_unique<PipeIo>(fds[0]);
}

} // namespace qx::emu
