// Detection and connection as the program makes them, with a message pump registered: prints how
// long each call took and the longest stretch in which the pump was not called (the program's
// window is frozen that long). Run it where the tester is reachable:
//   scripts/qx-netns-run --emu build/emulator/qx250vt-emu -- build/bench/api/bench_connect_pump
#include "api/qx250vtapi.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {
using Clock = std::chrono::steady_clock;
Clock::time_point gLast;
double gLongestMs = 0;
void pump() {
    const auto now = Clock::now();
    gLongestMs =
        std::max(gLongestMs, std::chrono::duration<double, std::milli>(now - gLast).count());
    gLast = now;
}

template <typename Call> void measure(const char* name, Call call) {
    gLongestMs = 0;
    const auto t0 = Clock::now();
    gLast = t0;
    const int result = call();
    const auto t1 = Clock::now();
    pump(); // the stretch from the last pump to the return counts too
    std::printf("%s: result %d, %.1f ms, longest stretch without the pump %.1f ms\n", name, result,
                std::chrono::duration<double, std::milli>(t1 - t0).count(), gLongestMs);
}
} // namespace

int main() {
    Torvo_SYS_SetMessagePump(pump);
    char desc[1024];
    measure("Torvo_SYS_DetectTorvoDevice", [&] { return Torvo_SYS_DetectTorvoDevice(desc); });
    measure("Torvo_SYS_ConnectToTorvoDevice", [] { return Torvo_SYS_ConnectToTorvoDevice(); });
    Torvo_SYS_Init(nullptr);
    measure("Torvo_SYS_ChangeToPGMode", [] { return Torvo_SYS_ChangeToPGMode(); });
    return 0;
}
