// Command round trip while capture is on and a line-rate flood of foreign frames arrives (what a
// run with capture on looks like): the emulator floods the host at 148,810 frames/s while the
// caller sends acknowledged commands; prints the round trip's p50, p90, p99 and maximum, and how
// many flood frames reached the callback and how many the capture ring dropped. Run it in a
// private namespace:
//   scripts/qx-netns-run -- build/bench/api/bench_flood_roundtrip [seconds] [--shared]
//
// The tester is a device of its own: by default the emulator and the flood source run on the
// last CPU and the emulator stays ready for frames all along, as the hardware does, while the
// library's threads get the other CPUs. --shared lets the emulator and the flood compete with
// the library for every CPU instead (the emulator then sleeps between commands as it does in
// the tests), which measures this machine's wake-up costs more than the library.
#include "api/library.h"
#include "api/qx250vtapi.h"
#include "emulator/emulator.h"
#include "line_rate_flood.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// CPUs of the program and of the tester, when there are at least two to share out.
struct CpuPlan {
    cpu_set_t program;
    cpu_set_t tester;
    bool separate = false;
};

CpuPlan planCpus() {
    CpuPlan plan;
    cpu_set_t all;
    CPU_ZERO(&all);
    if (sched_getaffinity(0, sizeof all, &all) != 0 || CPU_COUNT(&all) < 2)
        return plan;
    int last = -1;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &all))
            last = c;
    plan.program = all;
    CPU_CLR(last, &plan.program);
    CPU_ZERO(&plan.tester);
    CPU_SET(last, &plan.tester);
    plan.separate = true;
    return plan;
}

void runOn(const cpu_set_t& cpus) {
    pthread_setaffinity_np(pthread_self(), sizeof cpus, &cpus);
}

} // namespace

int main(int argc, char** argv) {
    double seconds = 10.0;
    bool shared = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--shared") == 0)
            shared = true;
        else
            seconds = std::atof(argv[i]);
    }
    const CpuPlan plan = shared ? CpuPlan{} : planCpus();

    qx::emu::Options opts;
    if (plan.separate) {
        // Threads inherit the creator's CPUs: the emulator's thread starts on the tester's.
        runOn(plan.tester);
        opts.spinUs = static_cast<uint32_t>((seconds + 60.0) * 1e6);
    }
    qx::emu::Emulator emu(opts);
    if (plan.separate) {
        std::string err;
        if (!emu.start(&err)) {
            std::fprintf(stderr, "bench_flood_roundtrip: emulator: %s\n", err.c_str());
            return 2;
        }
        runOn(plan.program);
    }
    if (!qx::bench::connectWithCapture(emu, "bench_flood_roundtrip"))
        return 2;
    for (int i = 0; i < 100; ++i) // warm-up
        Torvo_SYS_ChangeToPGMode();

    std::atomic<bool> flooding{true};
    qx::bench::FloodResult flood;
    std::thread flooder([&] {
        if (plan.separate)
            runOn(plan.tester);
        flood = qx::bench::floodForeign(emu, seconds, nullptr,
                                        plan.separate ? qx::bench::Pacing::FrameByFrame
                                                      : qx::bench::Pacing::Bursts);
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
    std::printf("tester: %s\n", plan.separate ? "on a CPU of its own, always ready"
                                              : "sharing every CPU with the library");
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
