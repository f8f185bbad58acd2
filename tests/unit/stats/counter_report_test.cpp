// Counter report decoding: field placement, interval, limits, port selection, debug lines and
// the corner cases of counters and time stamps.
#include <array>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/stats/counter_report.h"
#include "report_frames.h"

namespace qx::stats {
namespace {

using testing::CounterReport;
using testing::FixedClock;

// At 0.4 us per tick, 2500000 ticks is exactly 1 s. A report stamped kOneSecond against a
// LastTimeStamp of 0 therefore covers a one-second interval, and each rate equals its count
// increase.
constexpr uint32_t kOneSecond = 2500000; // ticks of 0.4 us

// Fixture whose record, inputs, clock and output lines persist across decode calls within one
// test, so a second decode uses the first one's LastTimeStamp and previous counters as the base of
// its interval.
class Decoder : public ::testing::Test {
protected:
    // Defaults are: every stream's nominal rate 148810, transmit port 1, receive port 2, media
    // code 7 (the 100 Mb/s limits, as LimitsFollowThePortsMediaCode shows) and the debug log off.
    // Tests override single inputs.
    Decoder() {
        in.StreamPktRate.fill(148810);
        in.TxPort = 1;
        in.RxPort = 2;
        in.MediaType = 7;
        in.DebugLogOn = false;
    }
    // Builds the report's bytes for the given port at the given length and runs the decoder on the
    // fixture's state. Returns the decoder's result, which is false when the frame is refused.
    bool decode(const CounterReport& rep, int port, size_t length = kCounterReportLen) {
        const std::vector<uint8_t> f = rep.frame(port, length);
        return DecodeCounterReport(f.data(), f.size(), port, rec, in, clock, lines);
    }

    // Value-initialised, so LastTimeStamp and all previous counters start at 0, and a first
    // report's counts are the whole interval's.
    PortStat rec{};
    DecoderInputs in;
    FixedClock clock;
    std::vector<std::string> lines;
};

TEST_F(Decoder, EveryCounterLandsInItsField) {
    // Same transmit and receive port, so the report's port takes both the transmit and the receive
    // stream fields.
    in.TxPort = in.RxPort = 1;
    CounterReport rep;
    rep.RxPkt = 101;
    rep.RxByte = 102;
    rep.Broadcast = 103;
    rep.Multicast = 104;
    rep.Unicast = 105;
    rep.Pause = 106;
    rep.Vlan = 107;
    rep.TcpChecksumError = 108;
    rep.IpChecksumError = 109;
    rep.AlignmentError = 110;
    rep.DribbleError = 111;
    rep.CrcError = 112;
    rep.ExtraCounter1 = 113;
    rep.ExtraCounter2 = 114;
    rep.BroadcastBytes = 115;
    rep.MulticastBytes = 116;
    // Eight distinct bytes, so a swapped byte order or a 32-bit read of this 64-bit field gives a
    // different value.
    rep.UnicastBytes = 0x0102030405060708ull;
    rep.TxPkt = 118;
    rep.TxByte = 119;
    for (int i = 0; i < 8; ++i) {
        rep.RxStreamPkt[i] = 1000 + i;
        rep.RxStreamByte[i] = 2000 + i;
        rep.RxStreamLatencySum[i] = 3000 + i;
        rep.TxStreamPkt[i] = 4000 + i;
        rep.TxStreamByte[i] = 5000 + i;
    }
    rep.TimeStamp = kOneSecond;
    ASSERT_TRUE(decode(rep, 1));

    const uint64_t got[] = {
        rec.RxPkt,           rec.RxByte,         rec.Broadcast,      rec.Multicast,
        rec.Unicast,         rec.Pause,          rec.Vlan,           rec.TcpChecksumError,
        rec.IpChecksumError, rec.AlignmentError, rec.DribbleError,   rec.CrcError,
        rec.ExtraCounter1,   rec.ExtraCounter2,  rec.BroadcastBytes, rec.MulticastBytes,
        rec.UnicastBytes,    rec.TxPkt,          rec.TxByte};
    const uint64_t want[] = {101,
                             102,
                             103,
                             104,
                             105,
                             106,
                             107,
                             108,
                             109,
                             110,
                             111,
                             112,
                             113,
                             114,
                             115,
                             116,
                             0x0102030405060708ull,
                             118,
                             119};
    for (size_t k = 0; k < std::size(want); ++k)
        EXPECT_EQ(got[k], want[k]) << "field " << k;
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(rec.RxStreamPkt[i], 1000u + i);
        EXPECT_EQ(rec.RxStreamByte[i], 2000u + i);
        EXPECT_EQ(rec.RxStreamLatencySum[i], 3000u + i);
        EXPECT_EQ(rec.TxStreamPkt[i], 4000u + i);
        EXPECT_EQ(rec.TxStreamByte[i], 5000u + i);
        // The previous counts were 0 and the interval is 1 s, so delta and rate both equal the
        // count. All are below the nominal 148810, so nothing is clamped.
        EXPECT_EQ(rec.RxStreamPktDelta[i], 1000u + i);
        EXPECT_EQ(rec.RxStreamPktRate[i], 1000u + i);
        EXPECT_EQ(rec.TxStreamPktRate[i], 4000u + i);
    }
    EXPECT_EQ(rec.RxPktRate, 101u);
    EXPECT_EQ(rec.TxByteRate, 119u);
    EXPECT_EQ(rec.LastTimeStamp, kOneSecond);
    EXPECT_EQ(rec.LastReportTime, clock.calendarSeconds());
}

// One interval: the previous and new tick stamps, the frames and bytes added between them, and the
// receive rates expected.
struct IntervalCase {
    const char* name;
    uint32_t lastStamp, stamp;
    uint64_t frames, bytes;
    uint64_t pktRate, byteRate;
};

void PrintTo(const IntervalCase& c, std::ostream* os) {
    *os << c.name;
}

class Interval : public Decoder, public ::testing::WithParamInterface<IntervalCase> {};

// The record starts from 1000 frames and 64000 bytes, so the rates must come from the increase,
// not from the totals.
TEST_P(Interval, RatesOverTheTesterInterval) {
    const IntervalCase& c = GetParam();
    rec.LastTimeStamp = c.lastStamp;
    rec.RxPkt = 1000;
    rec.RxByte = 64000;
    CounterReport rep;
    rep.RxPkt = 1000 + c.frames;
    rep.RxByte = 64000 + c.bytes;
    rep.TimeStamp = c.stamp;
    ASSERT_TRUE(decode(rep, 1));
    EXPECT_EQ(rec.RxPktRate, c.pktRate);
    EXPECT_EQ(rec.RxByteRate, c.byteRate);
    EXPECT_EQ(rec.LastTimeStamp, c.stamp);
}

// Media code 7 limits rates to 148810 frames and 12500000 bytes per second. In half_second,
// 1250000 ticks is 0.5 s, so 50000 frames give 100000/s and 6000000 bytes give 12000000/s. In
// wrapped_mid, 4002500000 still fits in 32 bits, a plain one-second step giving 1000 and 5000000.
// In one_tick_across_wrap, 10 frames over 0.4 us would be 25000000/s and 1000 bytes 2500000000/s,
// so both are held at the limits.
INSTANTIATE_TEST_SUITE_P(
    Table, Interval,
    ::testing::Values(
        IntervalCase{"one_second", 0, kOneSecond, 148810, 10000000, 148810, 10000000},
        IntervalCase{"half_second", 1000, 1000 + kOneSecond / 2, 50000, 6000000, 100000, 12000000},
        // Wrapped tick counter: t - last modulo 2^32 is the elapsed time (one second here);
        // one tick less would give 10000004 bytes/s.
        IntervalCase{"wrapped", 0xFFFFFFFFu, kOneSecond - 1, 148810, 10000000, 148810, 10000000},
        IntervalCase{"wrapped_mid", 4000000000u, 4000000000u + kOneSecond, 1000, 5000000, 1000,
                     5000000},
        // One tick across the wrap is 0.4 us, not zero: the limits bound the rates.
        IntervalCase{"one_tick_across_wrap", 0xFFFFFFFFu, 0, 10, 1000, 148810, 12500000}),
    [](const auto& info) { return std::string(info.param.name); });

// Media code 5 gives the 10 Mb/s limits of 14881 frames and 1250000 bytes per second, which clamp
// 20000 and 2000000. The line rate of those clamped figures exceeds 10 Mb/s and is capped at 10,
// so utilisation is 100. The other codes pass 20000 frames of 100 bytes mean: (100 + 20) * 8 *
// 20000 bits is 19.2 Mb/s, which is 19.2% of 100.
TEST_F(Decoder, LimitsFollowThePortsMediaCode) {
    struct {
        uint32_t media;
        uint64_t pktRate, byteRate;
        float line, util;
    } cases[] = {
        {5, 14881, 1250000, 10.0f, 100.0f}, // negotiated 10 Mb/s full duplex
        // Every other code: 100 Mb/s.
        {4, 20000, 2000000, 19.2f, 19.2f},
        {1, 20000, 2000000, 19.2f, 19.2f},
        {7, 20000, 2000000, 19.2f, 19.2f},
        {255, 20000, 2000000, 19.2f, 19.2f},
    };
    for (const auto& c : cases) {
        // Fresh record per case: with the previous case's LastTimeStamp, the same stamp would
        // cover no time and leave the old rates standing.
        rec = PortStat{};
        in.MediaType = c.media;
        CounterReport rep;
        rep.RxPkt = 20000;
        rep.RxByte = 2000000;
        rep.TimeStamp = kOneSecond;
        ASSERT_TRUE(decode(rep, 1));
        EXPECT_EQ(rec.RxPktRate, c.pktRate) << "media " << c.media;
        EXPECT_EQ(rec.RxByteRate, c.byteRate) << "media " << c.media;
        EXPECT_FLOAT_EQ(rec.RxLineRateMbps, c.line) << "media " << c.media;
        EXPECT_FLOAT_EQ(rec.RxUtilization, c.util) << "media " << c.media;
    }
}

// Stream rates are clamped to each stream's nominal rate. 450 frames in one second become 100 to
// 400 for the first four streams, and stay 450 where the nominal rate is 500 or more, or -1.
TEST_F(Decoder, StreamRatesAreLimitedByTheStreamsNominalRate) {
    in.RxPort = 1;
    in.StreamPktRate = {100, 200, 300, 400, 500, 600, 700, -1};
    CounterReport rep;
    for (int i = 0; i < 8; ++i)
        rep.TxStreamPkt[i] = rep.RxStreamPkt[i] = 450;
    rep.TimeStamp = kOneSecond;
    ASSERT_TRUE(decode(rep, 1));
    const uint64_t want[8] = {100, 200, 300, 400, 450, 450, 450, 450};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(rec.TxStreamPktRate[i], want[i]) << "stream " << i + 1;
        EXPECT_EQ(rec.RxStreamPktRate[i], want[i]) << "stream " << i + 1;
        // Only the rate is clamped; the delta is the full count increase.
        EXPECT_EQ(rec.RxStreamPktDelta[i], 450u) << "stream " << i + 1;
    }
}

// Each case gives the configured transmit and receive ports, the port that sends the report, and
// whether that report's transmit and receive stream fields are expected in the record. Ports 0 and
// 0 match neither, and 1 and 1 match both.
TEST_F(Decoder, StreamFieldsOnlyForTheTestsPorts) {
    struct {
        int txPort, rxPort, reportPort;
        bool tx, rx;
    } cases[] = {
        {1, 2, 1, true, false}, {1, 2, 2, false, true},  {2, 1, 2, true, false},
        {2, 1, 1, false, true}, {0, 0, 1, false, false}, {1, 1, 1, true, true},
    };
    for (const auto& c : cases) {
        // Reset record and lines so each case sees only its own report's effect.
        rec = PortStat{};
        lines.clear();
        in.TxPort = c.txPort;
        in.RxPort = c.rxPort;
        CounterReport rep;
        rep.RxPkt = 77;
        rep.TxStreamPkt[3] = 10;
        rep.RxStreamPkt[3] = 20;
        // 20 frames with a sum of 5000 ticks average 250 ticks, which is 100 us, and the record
        // holds it as 0.1.
        rep.RxStreamLatencySum[3] = 5000;
        rep.TimeStamp = kOneSecond;
        ASSERT_TRUE(decode(rep, c.reportPort));
        const std::string where = "tx " + std::to_string(c.txPort) + " rx " +
                                  std::to_string(c.rxPort) + " report " +
                                  std::to_string(c.reportPort);
        EXPECT_EQ(rec.RxPkt, 77u) << where; // totals always
        EXPECT_EQ(rec.TxStreamPkt[3], c.tx ? 10u : 0u) << where;
        EXPECT_EQ(rec.TxStreamPktRate[3], c.tx ? 10u : 0u) << where;
        EXPECT_EQ(rec.RxStreamPkt[3], c.rx ? 20u : 0u) << where;
        EXPECT_EQ(rec.RxStreamLatencyValid[3], c.rx ? 1 : 0) << where;
        EXPECT_FLOAT_EQ(rec.RxStreamLatency[3], c.rx ? 0.1f : 0.0f) << where;
        EXPECT_EQ(lines.size(), c.tx ? 8u : 0u) << where; // transmit lines even with the log off
    }
}

TEST_F(Decoder, DebugLines) {
    in.TxPort = 1;
    in.RxPort = 2;
    // One second before the new stamp 0xFFFFFFFE, so the transmit rates equal the counts 1000 to
    // 8000, all under the nominal 148810.
    rec.LastTimeStamp = 0xFFFFFFFEu - kOneSecond;
    CounterReport rep;
    for (int i = 0; i < 8; ++i) {
        rep.TxStreamPkt[i] = 1000u * (i + 1);
        rep.RxStreamPkt[i] = 11u + i;
    }
    // The largest 64-bit count, to show that receive counts print unsigned and in full.
    rep.RxStreamPkt[7] = 18446744073709551615ull;
    // The block prints this stamp as -2, the same 32 bits read as signed.
    rep.TimeStamp = 0xFFFFFFFEu;

    const std::vector<std::string> txLines = {
        "Port ID: 1, Stream 1, TxPktRate: 1000", "Port ID: 1, Stream 2, TxPktRate: 2000",
        "Port ID: 1, Stream 3, TxPktRate: 3000", "Port ID: 1, Stream 4, TxPktRate: 4000",
        "Port ID: 1, Stream 5, TxPktRate: 5000", "Port ID: 1, Stream 6, TxPktRate: 6000",
        "Port ID: 1, Stream 7, TxPktRate: 7000", "Port ID: 1, Stream 8, TxPktRate: 8000"};
    // Expected block for a port: separator, port, the clock's date text, the eight receive counts
    // and the raw time stamp. It shows the report's receive counts even for port 1, whose record
    // does not take them.
    auto block = [](const char* port) {
        return std::vector<std::string>{"==============================",
                                        std::string("Port ID: ") + port,
                                        "12/12/2026 13:28:23",
                                        "Stream1RxPkt: 11",
                                        "Stream2RxPkt: 12",
                                        "Stream3RxPkt: 13",
                                        "Stream4RxPkt: 14",
                                        "Stream5RxPkt: 15",
                                        "Stream6RxPkt: 16",
                                        "Stream7RxPkt: 17",
                                        "Stream8RxPkt: 18446744073709551615",
                                        "TimeStamp: -2"};
    };

    // Log stopped: only the transmit lines.
    ASSERT_TRUE(decode(rep, 1));
    EXPECT_EQ(lines, txLines);

    // Log on: the transmit lines, then the block.
    lines.clear();
    // Restore the starting record so this decode is again a one-second interval rather than a
    // repeat of the last stamp.
    rec = PortStat{};
    rec.LastTimeStamp = 0xFFFFFFFEu - kOneSecond;
    in.DebugLogOn = true;
    ASSERT_TRUE(decode(rep, 1));
    std::vector<std::string> want = txLines;
    for (const auto& l : block("1"))
        want.push_back(l);
    EXPECT_EQ(lines, want);

    // The receiving port: the block alone.
    lines.clear();
    ASSERT_TRUE(decode(rep, 2));
    EXPECT_EQ(lines, block("2"));
}

// A clear on the tester between two reports: the interval's frames are the new count, so the
// interval's latency is its latency sum over those frames (not over 2^64 - 999900).
TEST_F(Decoder, ClearedCountersGiveTheIntervalsFramesAndLatency) {
    in.RxPort = 1;
    CounterReport before;
    before.RxStreamPkt[0] = 1000000;
    before.RxStreamLatencySum[0] = 9000000000ull;
    before.TimeStamp = kOneSecond;
    ASSERT_TRUE(decode(before, 1));

    CounterReport after;
    after.RxStreamPkt[0] = 100;
    after.RxStreamLatencySum[0] = 25000;
    after.TimeStamp = 2 * kOneSecond;
    // The second count, 100, is below the first's 1000000, so it is taken as the interval's
    // frames. The latency is 25000 / 100 = 250 ticks, which is 100 us, held as 0.1.
    ASSERT_TRUE(decode(after, 1));
    EXPECT_EQ(rec.RxStreamPktDelta[0], 100u);
    EXPECT_EQ(rec.RxStreamPktRate[0], 100u);
    EXPECT_EQ(rec.RxStreamLatencyValid[0], 1);
    EXPECT_FLOAT_EQ(rec.RxStreamLatency[0], 0.1f);
    EXPECT_EQ(rec.RxStreamPkt[0], 100u);
    EXPECT_EQ(rec.RxStreamLatencySum[0], 25000u);
}

// 10 frames with a sum of 2500 ticks give 250 ticks, shown as 0.1. The second report repeats the
// frame count one second later.
TEST_F(Decoder, UnchangedStreamKeepsItsLatency) {
    in.RxPort = 1;
    CounterReport rep;
    rep.RxStreamPkt[2] = 10;
    rep.RxStreamLatencySum[2] = 2500;
    rep.TimeStamp = kOneSecond;
    ASSERT_TRUE(decode(rep, 1));
    EXPECT_FLOAT_EQ(rec.RxStreamLatency[2], 0.1f);

    rep.RxStreamLatencySum[2] = 9999; // no frame came, so no latency can be taken
    rep.TimeStamp = 2 * kOneSecond;
    ASSERT_TRUE(decode(rep, 1));
    EXPECT_EQ(rec.RxStreamPktDelta[2], 0u);
    EXPECT_EQ(rec.RxStreamLatencyValid[2], 0);
    EXPECT_FLOAT_EQ(rec.RxStreamLatency[2], 0.1f);
    // The previous sum stays at 2500, the last one used, so the next interval with frames measures
    // its latency from there.
    EXPECT_EQ(rec.RxStreamLatencySum[2], 2500u);
}

// A report with the previous report's time stamp covers no time: the last interval's figures
// stand, and its counts are measured in the next interval.
TEST_F(Decoder, SameTimeStampGivesNoNewRates) {
    in.TxPort = in.RxPort = 1;
    CounterReport rep;
    rep.RxPkt = 100000;
    rep.RxByte = 6400000;
    rep.TxStreamPkt[0] = 30000;
    rep.RxStreamPkt[0] = 50000;
    rep.RxStreamLatencySum[0] = 125000;
    rep.TimeStamp = kOneSecond;
    ASSERT_TRUE(decode(rep, 1));
    const PortStat first = rec;

    // Counts rise but the stamp does not move; only totals such as Broadcast are taken.
    rep.RxPkt = 100500;
    rep.RxStreamPkt[0] = 50100;
    rep.Broadcast = 9;
    ASSERT_TRUE(decode(rep, 1));
    EXPECT_EQ(rec.RxPktRate, first.RxPktRate);
    EXPECT_EQ(rec.RxByteRate, first.RxByteRate);
    EXPECT_FLOAT_EQ(rec.RxLineRateMbps, first.RxLineRateMbps);
    EXPECT_EQ(rec.TxStreamPktRate[0], 30000u);
    EXPECT_EQ(rec.RxStreamPktRate[0], 50000u);
    // Delta is still the first interval's 50000, not the 100 added here.
    EXPECT_EQ(rec.RxStreamPktDelta[0], 50000u);
    EXPECT_EQ(rec.RxStreamLatencyValid[0], 1);
    EXPECT_FLOAT_EQ(rec.RxStreamLatency[0], first.RxStreamLatency[0]);
    EXPECT_EQ(rec.Broadcast, 9u);
    EXPECT_EQ(lines.size(), 16u); // the transmit lines of both reports

    rep.RxPkt = 200000;
    rep.RxStreamPkt[0] = 100000;
    rep.TimeStamp = 2 * kOneSecond;
    ASSERT_TRUE(decode(rep, 1));
    // Rates are measured from the first report's counts: 200000 - 100000 frames and 100000 - 50000
    // stream frames. The middle report's 500 and 100 are therefore counted here, not lost.
    EXPECT_EQ(rec.RxPktRate, 100000u);
    EXPECT_EQ(rec.RxStreamPktRate[0], 50000u);
    EXPECT_EQ(rec.RxStreamPktDelta[0], 50000u);
}

// Each refused call must leave the record byte-for-byte as it was and add no line, even with the
// debug log on.
TEST_F(Decoder, ShortReportOrBadPortChangesNothing) {
    in.DebugLogOn = true;
    in.TxPort = 1;
    rec.RxPkt = 5;
    rec.LastTimeStamp = 42;
    PortStat before = rec;
    CounterReport rep;
    rep.RxPkt = 1000;
    rep.TimeStamp = kOneSecond;

    EXPECT_FALSE(decode(rep, 1, kCounterReportLen - 1));
    std::vector<uint8_t> f = rep.frame(1);
    // Port numbers 3 and 0 are refused, as is a null frame pointer.
    EXPECT_FALSE(DecodeCounterReport(f.data(), f.size(), 3, rec, in, clock, lines));
    EXPECT_FALSE(DecodeCounterReport(f.data(), f.size(), 0, rec, in, clock, lines));
    EXPECT_FALSE(DecodeCounterReport(nullptr, f.size(), 1, rec, in, clock, lines));
    EXPECT_EQ(std::memcmp(&rec, &before, sizeof rec), 0);
    EXPECT_TRUE(lines.empty());

    EXPECT_TRUE(decode(rep, 1, kCounterReportLen + 500)); // longer is fine
}

} // namespace
} // namespace qx::stats
