// Round trip of one acknowledged command through the emulator on a TAP, seen from a raw
// AF_PACKET socket on the host side: p50, p99 and max over many commands, with the host
// sleeping in recv() (as a library's receive thread does) and busy-polling (the emulator's
// share alone), with and without the emulator's busy-poll after each frame. Also the cost of
// sendToHost and the emulator's CPU use while idle. Runs in a private network namespace of its
// own (root only).
#include "emulator/emulator.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <sched.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int hostSocket(const char* ifname) {
    const int fd = ::socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_ALL));
    sockaddr_ll a{};
    a.sll_family = AF_PACKET;
    a.sll_protocol = htons(ETH_P_ALL);
    a.sll_ifindex = static_cast<int>(::if_nametoindex(ifname));
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        return -1;
    const int one = 1;
    ::setsockopt(fd, SOL_PACKET, PACKET_IGNORE_OUTGOING, &one, sizeof one);
    return fd;
}

double cpuSeconds() {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void roundTrips(const char* label, int fd, bool hostSpins, int n) {
    uint8_t cmd[60] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x11, 0x11, 0x11,
                       0x11, 0x11, 0x11, 0xFF, 0xAC, 0x80, 0x18, 0x83, 0x00};
    uint8_t buf[2048];
    std::vector<double> us;
    us.reserve(static_cast<size_t>(n));
    int lost = 0;
    for (int i = 0; i < n + 200; ++i) {
        const auto t0 = Clock::now();
        if (::send(fd, cmd, sizeof cmd, 0) != sizeof cmd)
            return;
        for (;;) {
            const ssize_t r = ::recv(fd, buf, sizeof buf, hostSpins ? MSG_DONTWAIT : 0);
            if (r >= 16 && buf[12] == 0xFF && buf[13] == 0xAC && buf[14] == 0x40 && buf[15] == 0x18)
                break;
            if (Clock::now() - t0 > std::chrono::seconds(1)) {
                ++lost;
                break;
            }
        }
        if (i >= 200) // warm-up excluded
            us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    std::sort(us.begin(), us.end());
    std::printf("%-46s n=%d  p50 %7.1f us  p99 %7.1f us  max %8.1f us  lost %d\n", label, n,
                us[us.size() / 2], us[us.size() * 99 / 100], us.back(), lost);
}

} // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 5000;
    if (::geteuid() != 0 || ::unshare(CLONE_NEWNET) != 0) {
        std::puts("bench_emu_roundtrip: needs root for a private network namespace; skipped");
        return 0;
    }
    for (uint32_t spin : {300u, 0u}) {
        qx::emu::Options o;
        o.spinUs = spin;
        o.receivedLimit = 0;
        qx::emu::Emulator emu(o);
        std::string err;
        if (!emu.start(&err)) {
            std::fprintf(stderr, "emulator: %s\n", err.c_str());
            return 1;
        }
        const int fd = hostSocket("qx0");
        char label[80];
        std::snprintf(label, sizeof label, "emulator spin %u us, host sleeps in recv", spin);
        roundTrips(label, fd, false, n);
        std::snprintf(label, sizeof label, "emulator spin %u us, host busy-polls", spin);
        roundTrips(label, fd, true, n);

        if (spin) {
            // Idle: after the spin the emulator must sleep in poll().
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const double c0 = cpuSeconds();
            std::this_thread::sleep_for(std::chrono::seconds(2));
            std::printf("idle CPU of the emulator over 2 s: %.2f %% of one core\n",
                        (cpuSeconds() - c0) / 2.0 * 100.0);

            uint8_t frame[60] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 0, 1, 0x88, 0xB5};
            const int calls = 1000000;
            const auto t0 = Clock::now();
            int ok = 0;
            for (int i = 0; i < calls; ++i)
                ok += emu.sendToHost(frame, sizeof frame);
            const double s = std::chrono::duration<double>(Clock::now() - t0).count();
            std::printf("sendToHost: %d frames in %.3f s = %.0f ns each, %.0f frames/s (%d sent)\n",
                        calls, s, s / calls * 1e9, calls / s, ok);
        }
        ::close(fd);
        emu.stop();
    }
    return 0;
}
