// The tester's adapter goes away (its TAP is removed) or down, idle and in the middle of a run:
// the process lives on without burning a core, commands fail within a second, the program is
// told by a media report of link down on both ports, and a new detect and connect works.
#include "e2e_env.h"

#include <sys/resource.h>

#include <cstring>

using namespace qx;
using Clock = std::chrono::steady_clock;
using e2e::Report;
using e2e::Reports;

namespace {

bool linkDownReport(const Report& r, uint16_t code) {
    return r.code() == code && r.frame.size() == 18 && r.frame[16] == 0 && r.frame[17] == 255;
}

TxPktTemplate endlessTemplate(int port) {
    TxPktTemplate t{};
    t.Port = port;
    t.TemplateNo = 1;
    t.LastTemplate = 1;
    t.Length = 64;
    t.FrameGap = 96;
    const uint8_t da[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    const uint8_t sa[6] = {0x00, 0x66, 0x77, 0x88, 0x99, 0xAA};
    std::memcpy(t.Data, da, 6);
    std::memcpy(t.Data + 6, sa, 6);
    t.Data[12] = 0x08;
    return t;
}

class AdapterLoss : public ::testing::Test {
protected:
    std::unique_ptr<emu::Emulator> emu;

    void SetUp() override { ASSERT_NO_FATAL_FAILURE(connect()); }
    void TearDown() override {
        Torvo_SYS_Init(nullptr);
        emu.reset();
    }
    void connect() {
        emu = e2e::startEmulator();
        ASSERT_TRUE(emu);
        char desc[1024];
        ASSERT_EQ(Torvo_SYS_DetectTorvoDevice(desc), 1);
        ASSERT_EQ(Torvo_SYS_ConnectToTorvoDevice(), 1);
        Torvo_SYS_Init(&Reports::callback);
        Reports::instance().clear();
    }

    // What the program sees and can do once the adapter is gone.
    void expectLostAndRecovered() {
        for (uint16_t code : {0x0400, 0x0410})
            EXPECT_TRUE(Reports::instance().waitFor([&](const Report& r) {
                return linkDownReport(r, code);
            })) << "no link-down report for code "
                << std::hex << code;

        // Nothing runs hot: a second of waiting costs little CPU time.
        const double cpu0 = e2e::cpuSeconds();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        EXPECT_LT(e2e::cpuSeconds() - cpu0, 0.3);

        const auto t0 = Clock::now();
        EXPECT_EQ(Torvo_SYS_ChangeToPGMode(), 0);
        EXPECT_EQ(Torvo_LC_StopTxPkt(1), 0);
        EXPECT_EQ(Torvo_LC_StopCounterStatistics(2), 0);
        EXPECT_LT(Clock::now() - t0, std::chrono::seconds(1));

        // A new tester: detect and connect again, and it answers.
        emu.reset();
        ASSERT_NO_FATAL_FAILURE(connect());
        const auto t1 = Clock::now();
        EXPECT_EQ(Torvo_SYS_ChangeToPGMode(), 1);
        EXPECT_LT(Clock::now() - t1, std::chrono::milliseconds(500));
        EXPECT_EQ(Torvo_LC_GetLinkStatus(1), 1);
        EXPECT_TRUE(Reports::instance().waitFor(
            [](const Report& r) { return r.code() == 0x0400 && r.frame[17] == 7; }));
    }
};

} // namespace

TEST_F(AdapterLoss, RemovedWhileIdle) {
    emu.reset(); // closes the TAP: the interface disappears
    expectLostAndRecovered();
}

TEST_F(AdapterLoss, DownWhileIdle) {
    e2e::sh("ip link set dev qx0 down");
    expectLostAndRecovered();
}

TEST_F(AdapterLoss, RemovedDuringARun) {
    ASSERT_EQ(Torvo_SYS_ChangeToPGMode(), 1);
    ASSERT_EQ(Torvo_LC_FillTxPkt(endlessTemplate(1)), 1);
    ASSERT_EQ(Torvo_LC_StartCounterStatistics(1), 1);
    ASSERT_EQ(Torvo_LC_StartCounterStatistics(2), 1);
    ASSERT_EQ(Torvo_LC_StartTxPkt(1), 1);
    // The run is under way once both ports have reported their counters.
    for (uint16_t code : {0x2010, 0x2110})
        ASSERT_TRUE(Reports::instance().waitFor([&](const Report& r) { return r.code() == code; }));
    Reports::instance().clear();
    emu.reset();
    expectLostAndRecovered();
}
