// A whole QoS test against the emulator's traffic: the library programs templates, trailers and
// counters as a test run does, the emulator sends the streams through its DUT, and the program's
// report dispatch and counter decoder turn the tester's reports into per-stream rates.
#include "config/test_config.h"
#include "e2e_env.h"
#include "stats/report_dispatcher.h"

#include <cmath>
#include <cstring>

using namespace qx;

namespace {

const uint8_t kDa[6] = {0x00, 0x22, 0x22, 0x22, 0x22, 0x02};
const uint8_t kSa[6] = {0x00, 0x22, 0x22, 0x22, 0x22, 0x01};
constexpr int kStreams = 8;
constexpr int kLength = 64;
constexpr uint32_t kGap = 96;

TxPktTemplate baseTemplate(int port, int no, bool last) {
    TxPktTemplate t{};
    t.Port = port;
    t.TemplateNo = no;
    t.LastTemplate = last;
    t.Byte21Low = 8;
    t.Flags = 0xA0;
    t.HeaderValue = 16;
    t.MaskBits = 10;
    return t;
}

TxPktTemplate learningTemplate(int port, const uint8_t* mac) {
    TxPktTemplate t = baseTemplate(port, 1, true);
    t.Length = 60;
    t.FrameGap = 96;
    t.FrameCount = 100;
    std::memset(t.Data, 0xFF, 6);
    std::memcpy(t.Data + 6, mac, 6);
    return t;
}

TxPktTemplate streamTemplate(int port, int k, int cos) {
    TxPktTemplate t = baseTemplate(port, k, k == kStreams);
    t.Length = kLength;
    t.FrameGap = kGap;
    t.TrailerEnable = 1;
    t.StreamId = k;
    std::memcpy(t.TrailerTag, "xtra", 4);
    std::memcpy(t.Data, kDa, 6);
    std::memcpy(t.Data + 6, kSa, 6);
    t.Data[12] = 0x81;
    t.Data[13] = 0x00;
    const uint16_t tci = static_cast<uint16_t>(cos * 8192 + 100 + k);
    t.Data[14] = tci >> 8;
    t.Data[15] = tci & 0xFF;
    return t;
}

TxPktTemplate pauseTemplate(int no, bool last, uint32_t gap, uint16_t quanta) {
    TxPktTemplate t = baseTemplate(2, no, last);
    t.Length = 60;
    t.FrameGap = gap;
    const uint8_t head[6] = {0x01, 0x80, 0xC2, 0x00, 0x00, 0x01};
    std::memcpy(t.Data, head, 6);
    std::memcpy(t.Data + 6, kDa, 6);
    const uint8_t control[6] = {
        0x88, 0x08, 0x00, 0x01, static_cast<uint8_t>(quanta >> 8), static_cast<uint8_t>(quanta)};
    std::memcpy(t.Data + 12, control, 6);
    return t;
}

class Traffic : public ::testing::Test {
protected:
    stats::DeviceState device;
    stats::PortStatStore store;
    stats::SharedDecoderInputs inputs;
    stats::DebugLogQueue log;
    stats::SystemHostClock clock;
    std::unique_ptr<stats::ReportDispatcher> dispatcher;
    std::unique_ptr<emu::Emulator> emulator;

    void SetUp() override {
        dispatcher = std::make_unique<stats::ReportDispatcher>(device, store, inputs, log, clock);
        stats::installReportDispatcher(dispatcher.get());
        emulator = e2e::startEmulator();
        ASSERT_TRUE(emulator);
        char desc[1024];
        ASSERT_EQ(Torvo_SYS_DetectTorvoDevice(desc), 1);
        ASSERT_EQ(Torvo_SYS_ConnectToTorvoDevice(), 1);
        Torvo_SYS_Init(&stats::RxPktCallback);
    }
    void TearDown() override {
        // Quiet the tester before the dispatcher goes away; the receive thread keeps running.
        Torvo_LC_StopTxPkt(1);
        Torvo_LC_StopCounterStatistics(1);
        Torvo_LC_StopCounterStatistics(2);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stats::installReportDispatcher(nullptr);
    }

    // Programs the tester as a test run with Port A sending and Port B receiving does; with
    // rxUtil 1..19 Port B limits the DUT's egress by a PAUSE pair.
    void programRun(int rxUtil = 20) {
        ASSERT_EQ(Torvo_SYS_ChangeToPGMode(), 1);
        Torvo_LC_GetLinkStatus(1);
        Torvo_LC_GetLinkStatus(2);
        // Learning frames teach the DUT where the two addresses live.
        ASSERT_EQ(Torvo_LC_FillTxPkt(learningTemplate(1, kSa)), 1);
        ASSERT_EQ(Torvo_LC_FillTxPkt(learningTemplate(2, kDa)), 1);
        Torvo_LC_StartTxPkt(1);
        Torvo_LC_StartTxPkt(2);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Torvo_LC_StopTxPkt(1);
        Torvo_LC_StopTxPkt(2);
        for (int k = 1; k <= kStreams; ++k)
            ASSERT_EQ(Torvo_LC_FillTxPkt(streamTemplate(1, k, k - 1)), 1);
        ASSERT_EQ(Torvo_LC_SetStreamCounter({1, 1}), 1);
        ASSERT_EQ(Torvo_LC_SetStreamCounter({2, 1}), 1);
        ASSERT_EQ(Torvo_LC_SetTxXTrailer({1, 0, 1, 1, 0, 0}), 1);
        ASSERT_EQ(Torvo_LC_SetTxXTrailer({2, 0, 0, 1, 0, 0}), 1);
        ASSERT_EQ(Torvo_LC_SetRxXTrailer({2, 0, 1, {'x', 't', 'r', 'a'}, 0}), 1);
        ASSERT_EQ(Torvo_LC_SetRxXTrailer({1, 0, 0, {'x', 't', 'r', 'a'}, 0}), 1);
        std::array<int32_t, 8> rates{};
        rates.fill(static_cast<int32_t>(100000000.0 / ((kLength + 12) * 8 + kGap)));
        inputs.setStreamPktRates(rates);
        inputs.setPorts(1, 2);
        store.zeroAll();
        for (uint32_t p : {1u, 2u}) {
            Torvo_LC_ClearCounterStatistics(p);
            Torvo_LC_ClearStreamCounterStatistics(p);
        }
        if (rxUtil > 0 && rxUtil < 20) {
            app::TestConfig cfg{};
            cfg.RxUtil = rxUtil;
            ASSERT_FALSE(app::CalcPauseGap(cfg));
            ASSERT_EQ(Torvo_LC_FillTxPkt(pauseTemplate(1, false, 65535, 0xFFFF)), 1);
            ASSERT_EQ(
                Torvo_LC_FillTxPkt(pauseTemplate(2, true, static_cast<uint32_t>(cfg.PauseGap), 0)),
                1);
            ASSERT_EQ(Torvo_LC_StartTxPkt(2), 1);
        }
        ASSERT_EQ(Torvo_LC_StartTxPkt(1), 1);
        Torvo_LC_StartCounterStatistics(1);
        Torvo_LC_StartCounterStatistics(2);
    }

    // Waits until both ports have decoded at least n reports after the first full interval.
    bool waitReports(uint64_t n, std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        uint64_t seen1 = 0, seen2 = 0, last1 = 0, last2 = 0;
        while (std::chrono::steady_clock::now() < end) {
            const auto a = store.snapshot(1), b = store.snapshot(2);
            if (a.LastTimeStamp != last1)
                ++seen1, last1 = a.LastTimeStamp;
            if (b.LastTimeStamp != last2)
                ++seen2, last2 = b.LastTimeStamp;
            if (seen1 >= n && seen2 >= n)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
};

} // namespace

TEST_F(Traffic, EightStreamsAtLineRateDecodeToTheRatesSent) {
    programRun();
    ASSERT_TRUE(waitReports(3, std::chrono::seconds(30)));
    const auto tx = store.snapshot(1);
    const auto rx = store.snapshot(2);
    // Eight 64-byte streams share 100 Mb/s: 704 bit times a frame, 142,045 frames/s in all.
    const double perStream = 100000000.0 / 704 / kStreams;
    for (int i = 0; i < kStreams; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_NEAR(static_cast<double>(tx.TxStreamPktRate[i]), perStream, perStream * 0.01);
        EXPECT_NEAR(static_cast<double>(rx.RxStreamPktRate[i]), perStream, perStream * 0.01);
        EXPECT_EQ(rx.RxStreamLatencyValid[i], 1);
        EXPECT_GT(rx.RxStreamLatency[i], 0.0f);
        EXPECT_LT(rx.RxStreamLatency[i], 10.0f); // milliseconds
    }
    EXPECT_NEAR(static_cast<double>(rx.RxPktRate), perStream * kStreams,
                perStream * kStreams * 0.01);
    EXPECT_EQ(device.mediaType(1), 7u);
    EXPECT_EQ(device.mediaType(2), 7u);
}

TEST_F(Traffic, StrictPriorityDutUnderHalfTheBandwidthKeepsTheHighClasses) {
    programRun(10);
    ASSERT_TRUE(waitReports(4, std::chrono::seconds(30)));
    const auto rx = store.snapshot(2);
    const double perStream = 100000000.0 / 704 / kStreams;
    // Streams k carry CoS k - 1: half the line leaves room for the four highest classes.
    for (int i = 0; i < kStreams; ++i) {
        SCOPED_TRACE(i + 1);
        if (i >= 4)
            EXPECT_NEAR(static_cast<double>(rx.RxStreamPktRate[i]), perStream, perStream * 0.05);
        else
            EXPECT_LT(static_cast<double>(rx.RxStreamPktRate[i]), perStream * 0.1);
    }
}
