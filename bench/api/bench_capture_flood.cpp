// Capture under a flood: with Rx capture on, the emulator sends 60-byte frames of a foreign
// EtherType at 100 Mb/s line rate (148,810 frames/s) for some seconds; prints how many reached
// the report callback and how many the capture ring dropped. Run it in a private namespace:
//   scripts/qx-netns-run -- build/bench/api/bench_capture_flood [seconds]
#include "api/library.h"
#include "api/qx250vtapi.h"
#include "emulator/emulator.h"
#include "line_rate_flood.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    qx::emu::Emulator emu;
    if (!qx::bench::connectWithCapture(emu, "bench_capture_flood"))
        return 2;

    const auto flood = qx::bench::floodForeign(emu, seconds);
    const uint64_t sent = flood.sent, failed = flood.failed;
    const double took = flood.seconds;
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // let the receive thread drain
    uint64_t seen = 0, dropped = 0;
    qx::api::library().link.captureStats(seen, dropped);
    std::printf("capture flood: %llu frames sent in %.2f s (%.0f frames/s, %llu send errors); "
                "%llu reached the callback; capture saw %llu, ring dropped %llu\n",
                static_cast<unsigned long long>(sent), took, static_cast<double>(sent) / took,
                static_cast<unsigned long long>(failed),
                static_cast<unsigned long long>(qx::bench::gForeign.load()),
                static_cast<unsigned long long>(seen), static_cast<unsigned long long>(dropped));
    return 0;
}
