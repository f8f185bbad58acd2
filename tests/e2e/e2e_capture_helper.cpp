// The capture helper as an ordinary user meets it: a copy of the built helper with the package's
// capability (cap_net_raw=ep) in a private network namespace, run by the library's client in a
// child that gave up root. The helper hands sockets out for a tester adapter only, and they stay
// on that adapter; everything else is refused with a reason, and no descriptor leaks.
#include "api/capture_helper/helper_protocol.h"
#include "api/capture_rights.h"
#include "platform/capture_helper.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/filter.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

namespace {

constexpr const char* kTap = "qxt0";
constexpr uid_t kNobody = 65534;

int openFds() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d) != nullptr)
            ++n;
        closedir(d);
    }
    return n;
}

std::string capEff() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("CapEff:", 0) == 0)
            return line.substr(line.find_first_not_of(" \t", 7));
    return "?";
}

// Runs fn in a child that is user and group nobody, with the helper at `helper`; what fn
// returns comes back (a child that crashes returns "child failed").
std::string asNobody(const std::string& helper, const std::function<std::string()>& fn) {
    int out[2];
    if (pipe(out) != 0)
        return "no pipe";
    const pid_t pid = fork();
    if (pid == 0) {
        close(out[0]);
        std::string result = "cannot become nobody";
        if (setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0) {
            setenv(qx::platform::kCaptureHelperVariable, helper.c_str(), 1);
            result = fn();
        }
        const ssize_t w = write(out[1], result.data(), result.size());
        _exit(w == static_cast<ssize_t>(result.size()) ? 0 : 1);
    }
    close(out[1]);
    std::string result;
    char buf[512];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0)
        result.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? result : "child failed";
}

// The client's answer for `name`: "ok" or the error, and whether a descriptor leaked.
std::string request(const std::string& name) {
    const int before = openFds();
    qx::api::HelperSockets s;
    std::string error;
    const bool ok = qx::api::RequestAdapterSockets(name, s, error);
    if (ok) {
        close(s.capture);
        close(s.send);
    }
    std::string result = ok ? "ok" : error;
    if (!ok && (s.capture != -1 || s.send != -1))
        result += " [descriptors set on failure]";
    if (openFds() != before)
        result += " [descriptor leaked]";
    return result;
}

bool bindTo(int fd, const char* ifname, uint16_t protocol) {
    sockaddr_ll a{};
    a.sll_family = AF_PACKET;
    a.sll_protocol = htons(protocol);
    a.sll_ifindex = static_cast<int>(if_nametoindex(ifname));
    return bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

bool sendOn(int fd, const char* ifname) {
    uint8_t frame[60] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 2, 0, 0, 0, 0, 1, 0x88, 0xb5};
    sockaddr_ll a{};
    a.sll_family = AF_PACKET;
    a.sll_ifindex = static_cast<int>(if_nametoindex(ifname));
    a.sll_halen = 6;
    std::memset(a.sll_addr, 0xff, 6);
    return sendto(fd, frame, sizeof frame, 0, reinterpret_cast<sockaddr*>(&a), sizeof a) ==
           static_cast<ssize_t>(sizeof frame);
}

bool receives(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, ms) == 1;
}

void drain(int fd) {
    uint8_t buf[2048];
    while (recv(fd, buf, sizeof buf, MSG_DONTWAIT) > 0) {
    }
}

class CaptureHelper : public ::testing::Test {
protected:
    static inline std::string dir;
    static inline std::string allowed, forbidden, silent;
    static inline int tap = -1;

    static void SetUpTestSuite() {
        char tmpl[] = "/tmp/qx-helper.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        chmod(dir.c_str(), 0755);
        allowed = dir + "/allowed";
        forbidden = dir + "/forbidden";
        silent = dir + "/silent";
        // As the package installs it: the capability on a file others may run; and a copy that
        // only root's group may run, as for a user outside the group.
        const std::string built = QX_CAPTURE_HELPER;
        run("cp " + built + " " + allowed + " && chmod 0755 " + allowed +
            " && setcap cap_net_raw=ep " + allowed);
        run("cp " + allowed + " " + forbidden + " && chmod 0750 " + forbidden +
            " && setcap cap_net_raw=ep " + forbidden);
        run("printf '#!/bin/sh\\nexec sleep 30\\n' >" + silent + " && chmod 0755 " + silent);
        // A tester adapter by its alias, with its carrier on while this process holds it.
        tap = open("/dev/net/tun", O_RDWR | O_CLOEXEC);
        ASSERT_GE(tap, 0);
        ifreq ifr{};
        ifr.ifr_flags = IFF_TAP | IFF_NO_PI;
        std::strncpy(ifr.ifr_name, kTap, IFNAMSIZ - 1);
        ASSERT_EQ(ioctl(tap, TUNSETIFF, &ifr), 0);
        run(std::string("ip link set dev ") + kTap +
            " alias 'QX-250VT Ethernet Adapter' && ip link set dev " + kTap + " up");
    }
    static void TearDownTestSuite() {
        if (tap >= 0)
            close(tap);
        if (!dir.empty())
            run("rm -rf " + dir);
    }
    static void run(const std::string& cmd) {
        ASSERT_EQ(std::system((cmd + " >/dev/null 2>&1").c_str()), 0) << cmd;
    }
};

TEST_F(CaptureHelper, HandsATesterAdaptersSocketsThatStayOnIt) {
    const std::string result = asNobody(allowed, []() -> std::string {
        if (socket(AF_PACKET, SOCK_RAW, 0) >= 0 || capEff() != "0000000000000000")
            return "the child may capture by itself";
        const int before = openFds();
        qx::api::HelperSockets s;
        std::string error;
        if (!qx::api::RequestAdapterSockets(kTap, s, error))
            return "refused: " + error;
        if (openFds() != before + 2)
            return "more descriptors than the two sockets";
        for (int fd : {s.capture, s.send})
            if ((fcntl(fd, F_GETFD) & FD_CLOEXEC) == 0)
                return "a socket without close-on-exec";
        // The capture socket sees the adapter's frames (here the one the send socket sends).
        if (!sendOn(s.send, kTap) || !receives(s.capture, 2000))
            return "no frame captured on the tester adapter";
        drain(s.capture);
        // Its filter is locked: it cannot be removed or replaced.
        sock_filter all[] = {BPF_STMT(BPF_RET | BPF_K, 0xffffffffu)};
        sock_fprog prog{1, all};
        if (setsockopt(s.capture, SOL_SOCKET, SO_DETACH_FILTER, nullptr, 0) == 0 ||
            setsockopt(s.capture, SOL_SOCKET, SO_ATTACH_FILTER, &prog, sizeof prog) == 0 ||
            setsockopt(s.send, SOL_SOCKET, SO_ATTACH_FILTER, &prog, sizeof prog) == 0)
            return "a filter could be changed";
        // Re-bound to another interface, neither socket captures anything there. (Sending to
        // another interface cannot be prevented; the group is the control for that.)
        if (!bindTo(s.capture, "lo", ETH_P_ALL) || !bindTo(s.send, "lo", ETH_P_ALL))
            return "re-binding failed";
        drain(s.capture); // the tester adapter's frames from before
        if (!sendOn(s.send, "lo"))
            return "cannot send on lo";
        if (receives(s.capture, 200) || receives(s.send, 1))
            return "a passed socket captured lo";
        close(s.capture);
        close(s.send);
        return "ok";
    });
    EXPECT_EQ(result, "ok");
}

TEST_F(CaptureHelper, RefusesWithAReasonAndLeaksNothing) {
    struct Case {
        const char* name;
        std::string helper;
        std::string reason;
    };
    const Case cases[] = {
        {"lo", allowed, "capture helper: lo is not a QX-250VT adapter"},
        {"nosuch0", allowed, "capture helper: no interface nosuch0"},
        {kTap, dir + "/missing", "the capture helper " + dir + "/missing is missing"},
        {kTap, forbidden, "sudo adduser $USER qx250vt"},
        {kTap, "/bin/true", "the capture helper ended without an answer"},
        // Does not answer: ended after the client's time-out (a few seconds).
        {kTap, silent, "the capture helper did not answer"},
    };
    for (const Case& c : cases) {
        const std::string name = c.name;
        const std::string result = asNobody(c.helper, [&] { return request(name); });
        EXPECT_NE(result.find(c.reason), std::string::npos) << c.name << ": " << result;
        EXPECT_EQ(result.find('['), std::string::npos) << result;
    }
}

// Raw requests, as a client other than the library could send them.
TEST_F(CaptureHelper, AnswersMalformedRequestsWithAnErrorAndNoDescriptor) {
    using namespace qx::helper;
    Request good;
    ASSERT_TRUE(makeRequest(kTap, good));
    std::string truncated(good.begin(), good.end() - 1);
    std::string oversized = std::string(good.begin(), good.end()) + std::string(4000, 'x');
    std::string newer(good.begin(), good.end());
    newer[4] = kProtocolVersion + 1;
    std::string unterminated(good.begin(), good.end());
    unterminated.replace(8, kNameBytes, kNameBytes, 'a');
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"truncated", truncated, "request truncated"},
        {"oversized", oversized, "request too long"},
        {"newer version", newer, "not understood"},
        {"name too long", unterminated, "not terminated"},
        {"empty", "", "request truncated"},
    };
    for (const Case& c : cases) {
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            dup2(pair[1], 0);
            if (setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0)
                execl(allowed.c_str(), allowed.c_str(), nullptr);
            _exit(127);
        }
        close(pair[1]);
        ASSERT_EQ(send(pair[0], c.bytes.data(), c.bytes.size(), 0),
                  static_cast<ssize_t>(c.bytes.size()));
        uint8_t reply[kReplyBytes];
        alignas(cmsghdr) char control[CMSG_SPACE(4 * sizeof(int))];
        iovec iov{reply, sizeof reply};
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        const ssize_t n = recvmsg(pair[0], &msg, MSG_CMSG_CLOEXEC);
        close(pair[0]);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.what << ": " << status;
        EXPECT_EQ(msg.msg_controllen, 0u) << c.what << ": descriptors came with the reply";
        Status st = Status::Ok;
        std::string text;
        ASSERT_TRUE(readReply(reply, n > 0 ? static_cast<size_t>(n) : 0, st, text)) << c.what;
        EXPECT_EQ(st, Status::BadRequest) << c.what;
        EXPECT_NE(text.find(c.reason), std::string::npos) << c.what << ": " << text;
    }
}

TEST_F(CaptureHelper, RunByHandItSaysWhatItIsForAndDoesNothing) {
    const std::string out = dir + "/by-hand.txt";
    const int rc =
        std::system(("runuser -u nobody -- " + allowed + " </dev/null 2>" + out).c_str());
    EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 2) << rc;
    std::ifstream in(out);
    std::string line;
    std::getline(in, line);
    EXPECT_NE(line.find("run by the QX-250VT library only"), std::string::npos) << line;
}

} // namespace
