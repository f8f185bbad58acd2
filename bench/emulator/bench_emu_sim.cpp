// The traffic simulation's cost: both tester ports sending eight streams of 64-byte frames at
// 100 Mb/s through the DUT to each other (about 285,000 frames a second through it).
//  1. flat out: simulated seconds per real second, and frames simulated per real second;
//  2. following the clock in steps of 1 ms, as the emulator's thread does: CPU share of a core;
//  3. the whole emulator on a frame pipe (no network needed), programmed by command frames and
//     following the monotonic clock: its CPU share while both ports send, and while idle.
// Prints figures; asserts nothing.
#include "emulator/emulator.h"
#include "tests/unit/emulator/sim_rig.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace qx::emu;
using namespace qx::emu::test;
using Clock = std::chrono::steady_clock;

double cpuSeconds(clockid_t id) {
    timespec ts;
    clock_gettime(id, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Both ports: learning frames, then eight streams each towards the other port, no PAUSE.
template <typename Send> void programBothWays(Send send) {
    send(modeFrame(true, true));
    for (int port : {1, 2}) {
        const Mac& own = port == 1 ? kSa : kDa;
        for (const auto& f :
             templateFrames({port, 1, true, 96, 100, 0,
                             frameData({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, own, 60)}))
            send(f);
        send(command(0x8001, port));
    }
    for (int port : {1, 2}) {
        const Mac& own = port == 1 ? kSa : kDa;
        const Mac& peer = port == 1 ? kDa : kSa;
        for (int s = 1; s <= 8; ++s)
            for (const auto& f : templateFrames({port, static_cast<uint32_t>(s), s == 8, 96, 0, s,
                                                 vlanData(peer, own, 64, s - 1, s + 1)}))
                send(f);
        send(rxTrailerFrame(port, true));
    }
    for (int port : {1, 2}) {
        send(command(0x800E, port));
        send(command(0x800F, port));
        send(command(0x8001, port));
        send(command(0x800D, port));
    }
}

void flatOut() {
    SimRig rig;
    programBothWays([&](const std::vector<uint8_t>& f) { rig.send(f); });
    rig.run(100'000'000); // settle: the DUT has learned both addresses
    const uint64_t frames0 = rig.dut().ports[0].forwarded + rig.dut().ports[1].forwarded;
    const double simSeconds = 10;
    const auto t0 = Clock::now();
    const double c0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    rig.run(static_cast<uint64_t>(simSeconds * 1e9));
    const double real = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - c0;
    const uint64_t frames = rig.dut().ports[0].forwarded + rig.dut().ports[1].forwarded - frames0;
    std::printf("flat out: %.0f s simulated in %.3f s real (cpu %.3f s): ratio %.1f; %.0f frames/s "
                "through the DUT simulated, %.2f M frames per real second\n",
                simSeconds, real, cpu, simSeconds / real, static_cast<double>(frames) / simSeconds,
                static_cast<double>(frames) / real / 1e6);
}

void followingTheClock() {
    SimRig rig;
    programBothWays([&](const std::vector<uint8_t>& f) { rig.send(f); });
    const auto start = Clock::now();
    const double c0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const uint64_t base = rig.tester().now();
    auto next = start;
    while (Clock::now() - start < std::chrono::seconds(3)) {
        next += std::chrono::milliseconds(1);
        std::this_thread::sleep_until(next);
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start);
        rig.run(base + static_cast<uint64_t>(ns.count()) - rig.tester().now());
    }
    const double real = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - c0;
    std::printf("following the clock in 1 ms steps: %.1f %% of one core (%.3f s cpu in %.3f s)\n",
                100.0 * cpu / real, cpu, real);
}

void wholeEmulator() {
    int fd = -1;
    Options o;
    o.receivedLimit = 0;
    Emulator emu(o, makePipeIo(&fd));
    std::string err;
    if (!emu.start(&err)) {
        std::printf("emulator: cannot start: %s\n", err.c_str());
        return;
    }
    // Drain everything the emulator sends, as a host's receive thread would.
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> reports{0};
    std::thread drain([&] {
        std::vector<uint8_t> buf(4096);
        while (!stop) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            const ssize_t n = ::recv(fd, buf.data(), buf.size(), MSG_DONTWAIT);
            if (n >= 16 && (buf[14] & 0xFE) == 0x20 && buf[15] == 0x10)
                ++reports;
        }
    });
    auto measure = [&](const char* what) {
        const auto t0 = Clock::now();
        const double c0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const double real = std::chrono::duration<double>(Clock::now() - t0).count();
        const double cpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - c0;
        std::printf("whole emulator %s: %.1f %% of one core (process, incl. the draining host)\n",
                    what, 100.0 * cpu / real);
    };
    programBothWays([&](const std::vector<uint8_t>& f) {
        [[maybe_unused]] const ssize_t n = ::send(fd, f.data(), f.size(), 0);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const uint64_t f0 = emu.dutStats().ports[0].forwarded + emu.dutStats().ports[1].forwarded;
    const auto t0 = Clock::now();
    measure("while both ports send");
    const double secs = std::chrono::duration<double>(Clock::now() - t0).count();
    const uint64_t f1 = emu.dutStats().ports[0].forwarded + emu.dutStats().ports[1].forwarded;
    std::printf("  %.0f frames/s through the DUT, %llu counter reports so far\n",
                static_cast<double>(f1 - f0) / secs,
                static_cast<unsigned long long>(reports.load()));
    for (int port : {1, 2}) {
        const auto f = command(0x8000, port);
        [[maybe_unused]] const ssize_t n = ::send(fd, f.data(), f.size(), 0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    measure("idle, counters reporting");
    stop = true;
    drain.join();
    emu.stop();
    ::close(fd);
}

} // namespace

int main() {
    flatOut();
    followingTheClock();
    wholeEmulator();
    return 0;
}
