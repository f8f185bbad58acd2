// The emulator on real interfaces: its TAP (alias, up, no IPv6, removed on stop), attached to a
// veth end, and the qx250vt-emu program with its ready file, record and signal handling. Runs in
// a private network namespace of its own; skipped without the rights to make one.
#include "emulator/emulator.h"
#include "tests/unit/emulator/host_frames.h"

#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include <arpa/inet.h>
#include <csignal>
#include <fstream>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace qx::emu {
namespace {

using test::be16At;
using test::hostFrame;

// Computes its result once, on the first call, and caches it in a static, so the whole test
// process moves into one new network namespace and later calls neither unshare again nor retry
// after a failure. It needs effective uid 0 and a working `ip` command to bring loopback up, and
// any failure returns false so each test can skip.
bool privateNetns() {
    static const bool ok = [] {
        if (::geteuid() != 0 || ::unshare(CLONE_NEWNET) != 0)
            return false;
        return std::system("ip link set lo up >/dev/null 2>&1") == 0;
    }();
    return ok;
}

// The host's side of the wire: a raw socket on an interface.
class HostPort {
public:
    // Opens a raw packet socket that sees every protocol and binds it to the named interface. ok_
    // stays false if the socket fails, if the name is unknown (if_nametoindex gives 0) or if bind
    // fails.
    explicit HostPort(const std::string& ifname) {
        fd_ = ::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_ALL));
        sockaddr_ll a{};
        a.sll_family = AF_PACKET;
        a.sll_protocol = htons(ETH_P_ALL);
        a.sll_ifindex = static_cast<int>(::if_nametoindex(ifname.c_str()));
        ok_ = fd_ >= 0 && a.sll_ifindex > 0 &&
              ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~HostPort() { ::close(fd_); }
    bool ok() const { return ok_; }
    // Sends a command and returns the code of the first control frame that comes back.
    uint16_t exchange(const std::vector<uint8_t>& f) {
        if (::send(fd_, f.data(), f.size(), 0) != static_cast<ssize_t>(f.size()))
            return 0;
        uint8_t buf[2048];
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0)
                return 0;
            sockaddr_ll from{};
            socklen_t len = sizeof from;
            const ssize_t n =
                ::recvfrom(fd_, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
            // Skips the command itself as it leaves this socket (PACKET_OUTGOING), frames under 16
            // bytes and any ethertype other than 0xFFAC. The code is the big-endian word at offset
            // 14, right after the ethertype.
            if (n >= 16 && from.sll_pkttype != PACKET_OUTGOING && be16At(buf, 12) == 0xFFAC)
                return be16At(buf, 14);
        }
    }

private:
    int fd_ = -1;
    bool ok_ = false;
};

// Returns only the first line, without its newline, or an empty string if the file cannot be
// opened.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::string s;
    std::getline(in, s);
    return s;
}

// Asks for the flags with SIOCGIFFLAGS on a throwaway datagram socket. Any ioctl failure, such as
// an interface that does not exist, reads as down; snprintf cuts the name to fit ifr_name.
bool interfaceUp(const std::string& ifname) {
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq ifr{};
    std::snprintf(ifr.ifr_name, sizeof ifr.ifr_name, "%s", ifname.c_str());
    const bool up = ::ioctl(s, SIOCGIFFLAGS, &ifr) == 0 && (ifr.ifr_flags & IFF_UP);
    ::close(s);
    return up;
}

TEST(TapWire, CreatedTaggedServedAndRemoved) {
    if (!privateNetns()) {
        GTEST_SKIP() << "needs root to make a private network namespace";
    }
    Emulator emu;
    std::string err;
    ASSERT_TRUE(emu.start(&err)) << err;
    // if_nametoindex gives 0 when no interface has the name, so a positive index proves the TAP
    // exists.
    const int index = static_cast<int>(::if_nametoindex("qx0"));
    ASSERT_GT(index, 0);
    EXPECT_EQ(readAlias(index), "QX-250VT Ethernet Adapter");
    EXPECT_TRUE(interfaceUp("qx0"));
    const std::string v6 = "/proc/sys/net/ipv6/conf/qx0/disable_ipv6";
    // The IPv6 check runs only where the kernel exposes IPv6 settings for the interface.
    if (::access(v6.c_str(), F_OK) == 0) {
        EXPECT_EQ(readFile(v6), "1");
    }

    HostPort host("qx0");
    ASSERT_TRUE(host.ok());
    EXPECT_EQ(host.exchange(hostFrame(0x8080)), 0x6080);
    EXPECT_EQ(host.exchange(hostFrame(0x8118)), 0x4118);
    EXPECT_EQ(emu.mode().commands, 1u);

    // After stop the name no longer resolves, which shows the TAP was deleted.
    emu.stop();
    EXPECT_EQ(::if_nametoindex("qx0"), 0u);
}

TEST(TapWire, AttachesToAVethEnd) {
    if (!privateNetns()) {
        GTEST_SKIP() << "needs root to make a private network namespace";
    }
    // Makes a veth pair in the private namespace: the emulator takes the qxe end and the host
    // socket the qxh end, so each frame crosses the pair.
    ASSERT_EQ(std::system("ip link add qxh type veth peer name qxe && ip link set qxh up && "
                          "ip link set qxe up"),
              0);
    Options o;
    o.attach = "qxe";
    Emulator emu(o);
    std::string err;
    ASSERT_TRUE(emu.start(&err)) << err;
    HostPort host("qxh");
    ASSERT_TRUE(host.ok());
    EXPECT_EQ(host.exchange(hostFrame(0x8001)), 0x4001);
    EXPECT_TRUE(emu.state().ports[0].run.txRunning);
    emu.stop();
    EXPECT_EQ(std::system("ip link del qxh"), 0);

    // A missing attach interface must make start fail, with an error text that names the
    // interface.
    Options missing;
    missing.attach = "nosuchif";
    Emulator none(missing);
    EXPECT_FALSE(none.start(&err));
    EXPECT_NE(err.find("nosuchif"), std::string::npos);
}

TEST(Program, ReadyFileRecordAndCleanExitOnSigterm) {
    if (!privateNetns()) {
        GTEST_SKIP() << "needs root to make a private network namespace";
    }
    // mkdtemp replaces the XXXXXX in place, so the template must be a writable array.
    char dir[] = "/tmp/qxemu-prog-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string ready = std::string(dir) + "/ready";
    const std::string record = std::string(dir) + "/wire.pcap";
    const pid_t pid = ::fork();
    // If execl fails, the child exits with 127 and never writes the ready file, so the parent
    // fails at the ready assertion.
    if (pid == 0) {
        ::execl(QX_EMU_PROGRAM, QX_EMU_PROGRAM, "--ifname", "qxp0", "--ready-file", ready.c_str(),
                "--record", record.c_str(), "--hw-version", "3.7", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    bool isReady = false;
    // Polls up to 500 times at 10 ms, giving the program about 5 s to create the interface and
    // write the ready file.
    for (int i = 0; i < 500 && !isReady; ++i) {
        isReady = ::access(ready.c_str(), F_OK) == 0;
        if (!isReady)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(isReady);
    EXPECT_EQ(readFile(ready), "qxp0");
    {
        // The socket is closed at the end of this scope, before SIGTERM, so the program is not
        // signalled while the test still holds the interface.
        HostPort host("qxp0");
        ASSERT_TRUE(host.ok());
        EXPECT_EQ(host.exchange(hostFrame(0x8080)), 0x6080);
    }
    ::kill(pid, SIGTERM);
    int status = 0;
    // Blocks until the child ends. The following checks need an exit status of 0, the ready file
    // removed and the interface gone.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(::access(ready.c_str(), F_OK), 0);
    EXPECT_EQ(::if_nametoindex("qxp0"), 0u);

    char errbuf[PCAP_ERRBUF_SIZE];
    pcap_t* p = pcap_open_offline(record.c_str(), errbuf);
    ASSERT_NE(p, nullptr) << errbuf;
    std::vector<uint16_t> codes;
    pcap_pkthdr* h;
    const u_char* d;
    // pcap_next_ex returns 1 for each packet read; end of file and errors both end the loop. The
    // filter matches the one in HostPort::exchange, so only the command and its reply count.
    while (pcap_next_ex(p, &h, &d) == 1)
        if (h->caplen >= 16 && be16At(d, 12) == 0xFFAC)
            codes.push_back(be16At(d, 14));
    pcap_close(p);
    EXPECT_EQ(codes, (std::vector<uint16_t>{0x8080, 0x6080}));
    EXPECT_EQ(std::system((std::string("rm -rf ") + dir).c_str()), 0);
}

} // namespace
} // namespace qx::emu
