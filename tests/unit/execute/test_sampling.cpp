// The sampling tick's rules and the result tables' texts.
#include "core/execute/result_tables.h"
#include "core/execute/sample.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

using qx::app::Sample;
using qx::app::TestConfig;

namespace {

// Drives the sampling tick and the result-table formatters through fixed inputs and checks counts,
// copied values and exact texts. TickRig holds one PortStatStore, a StaleRule and a TickContext
// that points at the rig's own startTime pair, so every TakeSample call through it shares that
// state. report stamps record 2 with a report time, and tick, after a successful TakeSample, bumps
// record 2's SampleCount, which the next sample's index follows. The rig forces TZ to UTC so the
// clock texts match on every host. The parameterised ResultTables cases fill the same two enabled
// streams and check the texts under several locales.
struct TickRig {
    qx::stats::PortStatStore store;
    qx::app::StaleRule rule;
    std::array<uint32_t, 2> startTime{};
    // The third value is the test time of 5 s, and record 2, the one report and tick touch, is
    // named second. startTime receives the run's start in [1] and the sampled clock time in [0].
    qx::app::TickContext ctx{1, 2, 5, &startTime};

    TickRig() {
        // Fixed to UTC so RealTimeText such as "9:5:3" does not depend on the host's zone.
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void report(uint32_t t) {
        store.modify(2, [t](qx::stats::PortStat& s) { s.LastReportTime = t; });
    }
    bool tick(uint32_t now, Sample& s) {
        if (!qx::app::TakeSample(store, rule, ctx, now, s))
            return false;
        // After three successful ticks the count is 3, so the fourth sample gets index 3.
        store.modify(2, [](qx::stats::PortStat& r) { ++r.SampleCount; });
        return true;
    }
};

TEST(SamplingTick, NoReportNoSample) {
    TickRig r;
    Sample s;
    // Record 2's LastReportTime is still 0, so nothing is taken and the run's start stays unset.
    EXPECT_FALSE(r.tick(1000, s));
    EXPECT_EQ(r.startTime[1], 0u);
}

TEST(SamplingTick, OneReportServesThreeTicks) {
    TickRig r;
    Sample s;
    // A report at 999 covers the ticks at 1000, 1001 and 1002, and later ticks without a new
    // report are refused.
    r.report(999);
    EXPECT_TRUE(r.tick(1000, s));
    EXPECT_TRUE(r.tick(1001, s));
    EXPECT_TRUE(r.tick(1002, s));
    EXPECT_FALSE(r.tick(1003, s));
    EXPECT_FALSE(r.tick(1004, s));
    r.report(1004);
    // The new report at 1004 resumes sampling. Elapsed time counts from the first sample at 1000,
    // so 1005 prints as 0:0:5 with unpadded fields.
    EXPECT_TRUE(r.tick(1005, s));
    EXPECT_EQ(s.index, 3u);
    EXPECT_EQ(s.ElapsedTimeText, "0:0:5");
}

TEST(SamplingTick, ElapsedTimeBoundsTheRun) {
    TickRig r;
    Sample s;
    int taken = 0;
    // Reporting before each tick keeps every tick fresh, so only the test time ends the run. Ticks
    // at 1000..1005 are taken, while 1006..1009 are past 5 s.
    for (uint32_t t = 1000; t < 1010; ++t) {
        r.report(t);
        taken += r.tick(t, s);
    }
    EXPECT_EQ(taken, 6); // elapsed 0..5 with TestTime 5
    const auto rec = r.store.snapshot(2);
    // Each taken sample stores its clock time at its own index in SampleTime.
    EXPECT_EQ(rec.SampleTime[0], 1000u);
    EXPECT_EQ(rec.SampleTime[5], 1005u);
    EXPECT_EQ(r.startTime[1], 1000u);
}

TEST(SamplingTick, RunsPastTheSampleTableKeepSampling) {
    TickRig r;
    r.ctx.testTime = qx::stats::kSampleCapacity + 100;
    Sample s;
    uint32_t taken = 0;
    for (uint32_t t = 1; t <= qx::stats::kSampleCapacity + 50; ++t) {
        r.report(t);
        taken += r.tick(t, s);
    }
    // Every tick is taken even after the sample table is full. The last tick, at kSampleCapacity +
    // 50, is kSampleCapacity + 49 s after the start at 1.
    EXPECT_EQ(taken, qx::stats::kSampleCapacity + 50);
    EXPECT_EQ(s.ElapsedTimeText, "1:4:9"); // 3849 s
}

TEST(SamplingTick, CopiesStreamsFromBothRecordsAndComputesLoss) {
    TickRig r;
    // Swapped context: record 2 is now the transmitting side, and record 1, which carries the
    // report, is the receiving side.
    r.ctx = {2, 1, 5, &r.startTime};
    r.store.modify(2, [](qx::stats::PortStat& s) {
        s.TxStreamPktRate[3] = 18601;
        s.TxStreamLineRate[3] = 12.5f;
        s.RxStreamPktRate[3] = 999; // the transmitting record's receive side is not read
    });
    r.store.modify(1, [](qx::stats::PortStat& s) {
        s.RxStreamPktRate[3] = 18000;
        s.RxStreamLineRate[3] = 12.51f;
        s.RxStreamLatency[3] = 0.25f;
        s.RxStreamLatencyValid[3] = 1;
        s.LastReportTime = 50;
    });
    Sample s;
    // This tick, 9 h 5 min 3 s after midnight UTC, is the first of the run, so it is taken.
    ASSERT_TRUE(qx::app::TakeSample(r.store, r.rule, r.ctx, 3600 * 9 + 60 * 5 + 3, s));
    EXPECT_EQ(s.TxPacketRate[3], 18601u);
    EXPECT_EQ(s.RxPacketRate[3], 18000u);
    EXPECT_FLOAT_EQ(s.Latency[3], 0.25f);
    EXPECT_EQ(s.LossRate[3], 0.0f); // 12.5 - 12.51 is negative
    EXPECT_EQ(s.RealTimeText, "9:5:3");
    // startTime[0] takes the tick's clock time.
    EXPECT_EQ(r.startTime[0], 3600u * 9 + 60 * 5 + 3);
}

TEST(SamplingTick, LossRateNeverNegativeOrNan) {
    // Loss is the transmit line rate minus the receive line rate, so 12.5 − 2.5 = 10. A negative
    // difference or a NaN input comes out as 0.
    EXPECT_FLOAT_EQ(qx::app::LossRate(12.5f, 2.5f), 10.0f);
    EXPECT_EQ(qx::app::LossRate(1.0f, 2.0f), 0.0f);
    EXPECT_EQ(qx::app::LossRate(std::numeric_limits<float>::quiet_NaN(), 1.0f), 0.0f);
}

TEST(DemoSample, ValuesInTheirRanges) {
    qx::stats::PortStatStore store;
    // The seed 1234 also becomes record 2's LastReportTime.
    qx::app::GenerateDemoSample(store, 1234);
    const auto a = store.snapshot(1), b = store.snapshot(2);
    EXPECT_EQ(a.RxStreamPktRate[0], b.RxStreamPktRate[0]); // same seed for both records
    EXPECT_EQ(b.LastReportTime, 1234u);
    const uint64_t lo[8] = {2500, 3000, 5500, 6000, 9500, 10000, 14500, 15000};
    const uint64_t span[8] = {700, 500, 700, 500, 500, 500, 400, 300};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(b.TxStreamPktRate[i], 18601u);
        EXPECT_GE(b.RxStreamPktRate[i], lo[i]);
        EXPECT_LT(b.RxStreamPktRate[i], lo[i] + span[i]);
        // Line rate follows packet rate as rate × 84 × 8 / 1e6 Mb/s, so 2500 packets/s gives 1.68.
        EXPECT_FLOAT_EQ(b.RxStreamLineRate[i],
                        static_cast<float>(b.RxStreamPktRate[i] * 84 * 8 / 1e6));
    }
    EXPECT_GE(b.RxStreamLatency[7], 6.0f);
    EXPECT_LT(b.RxStreamLatency[7], 7.0f);
    // TxPkt sums the eight streams' transmit rates: 8 × 18601 = 148808.
    EXPECT_EQ(b.TxPkt, 8u * 18601);
}

// FillResultTables: one row per case, under the locale of the case.
struct TableCase {
    const char* name;
    QLocale::Language language;
    QLocale::Territory territory;
    // These inputs are written into streams 0 and 2. The text fields that follow are the expected
    // texts for row 0 and for the totals row 8.
    uint64_t txPkt;
    float txLine, rxLine, latency;
    int16_t valid;
    const char* txPktText;
    const char* txLineText;
    const char* lossText;
    const char* latencyText;
    const char* txPktTotal;
    const char* txLineTotal;
    const char* latencyAverage;
};

class ResultTables : public ::testing::TestWithParam<TableCase> {};

TEST_P(ResultTables, Texts) {
    const TableCase c = GetParam();
    TestConfig cfg{};
    // Streams 0 and 2 are enabled and stream 1 is disabled, so row 1 shows the six-dash marker in
    // every column.
    cfg.EnableStream = {1, 0, 1, 0, 0, 0, 0, 0};
    Sample s;
    for (int i : {0, 2}) {
        s.TxPacketRate[i] = c.txPkt;
        s.TxLineRate[i] = c.txLine;
        s.RxLineRate[i] = c.rxLine;
        // Loss comes from LossRate, as in a real sample, so lossText checks the clamped txLine −
        // rxLine.
        s.LossRate[i] = qx::app::LossRate(c.txLine, c.rxLine);
        s.Latency[i] = c.latency;
        s.LatencyValid[i] = c.valid;
    }
    const auto t = qx::app::FormatResultTables(s, cfg, QLocale(c.language, c.territory));
    EXPECT_EQ(t.tx[0][0], c.txPktText);
    EXPECT_EQ(t.tx[0][1], c.txLineText);
    EXPECT_EQ(t.rx[0][2], c.lossText);
    EXPECT_EQ(t.latency[0], c.latencyText);
    // Row 8 holds rate totals and the latency average, so in Plain the totals are 2 × 18601 =
    // 37,202 and 2 × 12.50 = 25.00.
    EXPECT_EQ(t.tx[8][0], c.txPktTotal);
    EXPECT_EQ(t.tx[8][1], c.txLineTotal);
    EXPECT_EQ(t.latency[8], c.latencyAverage);
    for (const QString& cell : {t.tx[1][0], t.tx[1][1], t.rx[1][2], t.latency[1]})
        EXPECT_EQ(cell, " ------ ");
}

// Each case is named after its name field. German uses dot grouping and a decimal comma, so 12.5 −
// 2.25 gives 10,25. An invalid latency shows " N/A " with blanks in rows but "N/A" in the average.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResultTables,
    ::testing::Values(
        TableCase{"Plain", QLocale::English, QLocale::UnitedStates, 18601, 12.5f, 12.51f, 0.0126f,
                  1, "18,601", "12.50", "0.00", "0.013", "37,202", "25.00", "0.013"},
        // Totals add the rounded values: 2 x 0.006 is shown 0.01 + 0.01 = 0.02 (not 0.01).
        TableCase{"RoundedTotals", QLocale::English, QLocale::UnitedStates, 5, 0.006f, 0.0f, 1.0f,
                  1, "5", "0.01", "0.01", "1.000", "10", "0.02", "1.000"},
        TableCase{"Grouping", QLocale::English, QLocale::UnitedStates, 148809, 1234.5f, 0.0f,
                  9999.5f, 1, "148,809", "1,234.50", "1,234.50", "9,999.500", "297,618", "2,469.00",
                  "9,999.500"},
        TableCase{"German", QLocale::German, QLocale::Germany, 18601, 12.5f, 2.25f, 1.5f, 1,
                  "18.601", "12,50", "10,25", "1,500", "37.202", "25,00", "1,500"},
        TableCase{"InvalidLatency", QLocale::English, QLocale::UnitedStates, 0, 0.0f, 0.0f, 5.0f, 0,
                  "0", "0.00", "0.00", " N/A ", "0", "0.00", "N/A"}),
    [](const auto& info) { return std::string(info.param.name); });

// Cleared tables leave rows below the stream count and the totals row empty. Rows 3..7 get five
// dashes, one fewer than FormatResultTables' disabled marker.
TEST(ResultTables, ClearedMarksRowsPastTheStreamCount) {
    const auto t = qx::app::ClearedResultTables(3);
    EXPECT_TRUE(t.tx[2][0].isEmpty());
    EXPECT_EQ(t.tx[3][0], " ----- ");
    EXPECT_EQ(t.rx[7][2], " ----- ");
    EXPECT_EQ(t.latency[7], " ----- ");
    EXPECT_TRUE(t.latency[8].isEmpty());
}

} // namespace
