// Round trip of one acknowledged command (send and wait) against the tester or the emulator:
// prints p50, p90, p99 and the maximum over many commands. Run it where the tester is reachable,
// e.g.  scripts/qx-netns-run --emu build/emulator/qx250vt-emu -- build/bench/api/bench_roundtrip
#include "api/qx250vtapi.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 5000;
    char desc[1024];
    if (!Torvo_SYS_DetectTorvoDevice(desc) || !Torvo_SYS_ConnectToTorvoDevice()) {
        std::fprintf(stderr, "bench_roundtrip: no tester (%s)\n", desc);
        return 2;
    }
    Torvo_SYS_Init(nullptr);
    using Clock = std::chrono::steady_clock;
    std::vector<double> us;
    us.reserve(static_cast<size_t>(count));
    for (int i = 0; i < 100; ++i) // warm-up
        Torvo_SYS_ChangeToPGMode();
    for (int i = 0; i < count; ++i) {
        const auto t0 = Clock::now();
        Torvo_SYS_ChangeToPGMode();
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    auto report = [](const char* what, std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        auto pct = [&](double p) {
            return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
        };
        std::printf("%s over %zu calls: p50 %.1f us, p90 %.1f us, p99 %.1f us, max %.1f us\n", what,
                    v.size(), pct(0.50), pct(0.90), pct(0.99), v.back());
    };
    report("command round trip (send and wait)", us);

    // Loading a 1518-byte template: a header frame and two data frames, each acknowledged.
    TxPktTemplate t{};
    t.Port = 1;
    t.TemplateNo = 1;
    t.LastTemplate = 1;
    t.Length = 1518;
    t.FrameGap = 96;
    t.Flags = 0xA0;
    t.TrailerEnable = 1;
    t.StreamId = 1;
    t.HeaderValue = 16;
    t.MaskBits = 10;
    std::vector<double> fill;
    for (int i = 0; i < 200; ++i) {
        const auto t0 = Clock::now();
        if (Torvo_LC_FillTxPkt(t) != 1) {
            std::fprintf(stderr, "bench_roundtrip: FillTxPkt failed\n");
            return 3;
        }
        fill.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    report("Torvo_LC_FillTxPkt of a 1518-byte template", fill);
    return 0;
}
