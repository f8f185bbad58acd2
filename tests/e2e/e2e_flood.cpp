// Sending and receiving at once: with capture on, a line-rate flood of foreign frames (and
// uploads the receive thread acknowledges) arrives while the caller sends commands and reads the
// capture statistics. Every command must be sent and answered; run under ThreadSanitizer it also
// shows the send and receive paths share nothing unguarded.
#include "api/library.h"
#include "bench/api/line_rate_flood.h"
#include "e2e_env.h"

#include <atomic>

using namespace qx;

namespace {

std::atomic<uint64_t> gForeign{0}, gUploads{0};
void onReport(const uint8_t* f, uint32_t len, uint32_t, uint32_t) {
    if (len < 16)
        return;
    if (f[12] == 0xFF && f[13] == 0xAC && f[14] == 0 && f[15] == 0)
        gUploads.fetch_add(1, std::memory_order_relaxed);
    else if (!(f[12] == 0xFF && (f[13] == 0xAC || f[13] == 0xAD)))
        gForeign.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

TEST(Flood, CommandsWhileALineRateFloodIsCaptured) {
    auto emu = e2e::startEmulator();
    ASSERT_TRUE(emu);
    char desc[1024];
    ASSERT_EQ(Torvo_SYS_DetectTorvoDevice(desc), 1);
    ASSERT_EQ(Torvo_SYS_ConnectToTorvoDevice(), 1);
    Torvo_SYS_Init(onReport);
    ASSERT_EQ(Torvo_LC_StartRxCapture(1), 1);

    std::atomic<bool> stop{false};
    bench::FloodResult flood;
    std::thread flooder([&] { flood = bench::floodForeign(*emu, 3.0, &stop); });
    // Lone uploads from the tester: the receive thread acknowledges each while the caller sends.
    std::thread uploader([&] {
        std::vector<uint8_t> upload(60);
        upload[12] = 0xFF, upload[13] = 0xAC;
        for (int i = 0; i < 300 && !stop; ++i) {
            emu->sendToHost(upload.data(), upload.size());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    int commands = 0, failed = 0, statsRead = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
    while (std::chrono::steady_clock::now() < end) {
        failed += Torvo_SYS_ChangeToPGMode() == 1 ? 0 : 1;
        failed += Torvo_LC_ClearCounterStatistics(2) == 1 ? 0 : 1;
        commands += 2;
        uint64_t seen = 0, dropped = 0;
        statsRead += api::library().link.captureStats(seen, dropped) ? 1 : 0;
    }
    stop = true;
    flooder.join();
    uploader.join();
    emu->clearReceived();
    // Every command was answered: a last one returns well before a lost acknowledgement's wait.
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(Torvo_SYS_ChangeToPGMode(), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));

    EXPECT_EQ(failed, 0) << "of " << commands;
    EXPECT_GT(statsRead, 0);
    EXPECT_GT(flood.sent, 0u);
    EXPECT_GT(gForeign.load(), 0u);
    EXPECT_GT(gUploads.load(), 0u);
    Torvo_SYS_Init(nullptr);
}
