// Command round trip while capture is on and a line-rate flood of foreign frames arrives (what a
// run with capture on looks like): the emulator floods the host at 148,810 frames/s while the
// caller sends acknowledged commands; prints the round trip's p50, p90, p99 and maximum, and how
// many flood frames reached the callback and how many the capture ring dropped. Run it in a
// private namespace:  scripts/qx-netns-run -- build/bench/api/bench_flood_roundtrip [seconds]
#include "api/library.h"
#include "api/qx250vtapi.h"
#include "emulator/emulator.h"
#include "line_rate_flood.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    qx::emu::Emulator emu;
    if (!qx::bench::connectWithCapture(emu, "bench_flood_roundtrip"))
        return 2;
    for (int i = 0; i < 100; ++i) // warm-up
        Torvo_SYS_ChangeToPGMode();

    std::atomic<bool> flooding{true};
    qx::bench::FloodResult flood;
    std::thread flooder([&] {
        flood = qx::bench::floodForeign(emu, seconds);
        flooding = false;
    });
    using Clock = std::chrono::steady_clock;
    std::vector<double> us;
    uint64_t failedCommands = 0;
    while (flooding) {
        const auto t0 = Clock::now();
        failedCommands += Torvo_SYS_ChangeToPGMode() == 1 ? 0 : 1;
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        // About one command per millisecond, as a program's run does at most; the flood and
        // the receive thread get the rest of the time.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    flooder.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // let the receive thread drain
    uint64_t seen = 0, dropped = 0;
    qx::api::library().link.captureStats(seen, dropped);

    std::sort(us.begin(), us.end());
    auto pct = [&](double p) {
        return us.empty() ? 0.0 : us[static_cast<size_t>(p * static_cast<double>(us.size() - 1))];
    };
    std::printf("command round trip under a line-rate flood over %zu calls (%llu failed): p50 %.1f "
                "us, p90 %.1f us, p99 %.1f us, max %.1f us\n",
                us.size(), static_cast<unsigned long long>(failedCommands), pct(0.50), pct(0.90),
                pct(0.99), us.empty() ? 0.0 : us.back());
    std::printf("flood: %llu frames sent in %.2f s (%.0f frames/s, %llu send errors); %llu reached "
                "the callback; capture saw %llu, ring dropped %llu\n",
                static_cast<unsigned long long>(flood.sent), flood.seconds,
                static_cast<double>(flood.sent) / flood.seconds,
                static_cast<unsigned long long>(flood.failed),
                static_cast<unsigned long long>(qx::bench::gForeign.load()),
                static_cast<unsigned long long>(seen), static_cast<unsigned long long>(dropped));
    return 0;
}
