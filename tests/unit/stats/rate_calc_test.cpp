// The frame reader's and writers' byte order, and the rate arithmetic, as tables.
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>

#include <gtest/gtest.h>

#include "api/proto/bytes.h"
#include "core/stats/rate_calc.h"

namespace qx::stats {
namespace {

// FrameReader reads fields big-endian. An out-of-range read returns 0 and sets a failure that ok()
// reports from then on, while has() only answers whether the bytes exist and sets nothing.
TEST(ByteOrder, SwapsAndReaders) {
    // Fields are big-endian whatever the host's order.
    const uint8_t swapped[4] = {0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(proto::FrameReader(swapped, sizeof swapped).be16(2), 0x3412);
    EXPECT_EQ(proto::FrameReader(swapped, sizeof swapped).be32(0), 0x78563412u);

    const uint8_t field[8] = {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02};
    uint8_t written[8] = {};
    proto::putBe32(written, 0, 1);
    proto::putBe32(written, 4, 2);
    EXPECT_EQ(std::memcmp(written, field, sizeof field), 0);
    proto::FrameReader r(field, sizeof field);
    EXPECT_TRUE(r.has(0, 8));
    EXPECT_FALSE(r.has(1, 8));
    // An offset past the end fails even with zero length.
    EXPECT_FALSE(r.has(9, 0));
    EXPECT_EQ(r.be64(0), 4294967298u);
    EXPECT_EQ(r.be32(4), 2u);
    EXPECT_EQ(r.be16(2), 1u);
    EXPECT_TRUE(r.ok());
    // be16 at 7 needs bytes 7 and 8, but the frame has only 8 bytes.
    EXPECT_EQ(r.be16(7), 0u); // one byte short
    EXPECT_FALSE(r.ok());

    proto::FrameReader none(nullptr, 100);
    EXPECT_EQ(none.u8(0), 0u);
    EXPECT_FALSE(none.ok());
    proto::FrameReader huge(field, sizeof field);
    EXPECT_FALSE(huge.has(4, std::numeric_limits<size_t>::max() - 2)); // no length overflow
    EXPECT_TRUE(huge.ok());
    // An offset near the size_t maximum must not wrap into range when the field's 8 bytes are
    // added.
    EXPECT_EQ(huge.be64(std::numeric_limits<size_t>::max() - 2), 0u); // no offset overflow
    EXPECT_FALSE(huge.ok());
    EXPECT_EQ(huge.be32(4), 2u); // reads in range still work; the failure sticks
    EXPECT_FALSE(huge.ok());
}

struct PktRateCase {
    const char* name;
    uint64_t cur, prev;
    uint32_t limit;
    float dt;
    uint64_t rate, delta;
};

void PrintTo(const PktRateCase& c, std::ostream* os) {
    *os << c.name;
}

class PktRate : public ::testing::TestWithParam<PktRateCase> {};

// delta and rate start at 7 so that an unwritten output shows. CalcByteRate must give the same
// rate without a delta, and both calls leave prev at the current count.
TEST_P(PktRate, RateDeltaAndPrev) {
    const PktRateCase& c = GetParam();
    uint64_t prev = c.prev, delta = 7, rate = 7;
    CalcPktRate(c.cur, prev, &delta, rate, c.limit, c.dt);
    EXPECT_EQ(rate, c.rate);
    EXPECT_EQ(delta, c.delta);
    EXPECT_EQ(prev, c.cur);

    uint64_t bytePrev = c.prev, byteRate = 7;
    CalcByteRate(c.cur, bytePrev, byteRate, c.limit, c.dt);
    EXPECT_EQ(byteRate, c.rate);
    EXPECT_EQ(bytePrev, c.cur);
}

constexpr uint64_t kMax64 = std::numeric_limits<uint64_t>::max();

INSTANTIATE_TEST_SUITE_P(
    Table, PktRate,
    ::testing::Values(PktRateCase{"one_second", 148810, 0, 148810, 1.0f, 148810, 148810},
                      PktRateCase{"growth", 1148810, 1000000, 148810, 1.0f, 148810, 148810},
                      PktRateCase{"clamped_10M", 20000, 0, 14881, 1.0f, 14881, 20000},
                      PktRateCase{"half_second", 5000, 0, 148810, 0.5f, 10000, 5000},
                      PktRateCase{"floored", 1000, 0, 148810, 3.0f, 333, 1000},
                      PktRateCase{"unchanged", 500, 500, 148810, 1.0f, 0, 0},
                      // A clear on the tester: the count since is the new value alone.
                      PktRateCase{"cleared", 100, 1000000, 148810, 1.0f, 100, 100},
                      PktRateCase{"huge_count", kMax64, 0, 148810, 4e-7f, 148810, kMax64},
                      PktRateCase{"zero_interval", 10, 0, 148810, 0.0f, 148810, 10},
                      PktRateCase{"zero_limit", 10, 0, 0, 1.0f, 0, 10}),
    [](const auto& info) { return std::string(info.param.name); });

struct LineCase {
    const char* name;
    uint64_t byteRate, pktRate;
    float speed;
    float line, util;
};

void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class LineRateAndUtil : public ::testing::TestWithParam<LineCase> {};

// The line rate feeds the utilisation, so each row checks both together.
TEST_P(LineRateAndUtil, Computed) {
    const LineCase& c = GetParam();
    float line = -1.0f, util = -1.0f;
    CalcLineRate(c.byteRate, c.pktRate, c.speed, line);
    CalcUtil(line, c.speed, util);
    EXPECT_FLOAT_EQ(line, c.line);
    EXPECT_FLOAT_EQ(util, c.util);
}

// Line rate is (bytes + 20 * frames) * 8 / 1000000 Mb/s, capped at the link speed, and 0 when
// either count is 0; utilisation is line rate over speed in percent. For full_100M, 148810 * 84 *
// 8 = 100000320 bits, which is over 100 and so capped. At speed 200 it stays 100.00032, which is
// 50.00016%.
INSTANTIATE_TEST_SUITE_P(
    Table, LineRateAndUtil,
    ::testing::Values(
        // 64-byte frames at 148810/s: 100.00032 Mb/s before the cap.
        LineCase{"full_100M_capped", 148810ull * 64, 148810, 100.0f, 100.0f, 100.0f},
        LineCase{"full_100M_uncapped", 148810ull * 64, 148810, 200.0f, 100.00032f, 50.00016f},
        LineCase{"half_100M", 74405ull * 64, 74405, 100.0f, 50.00016f, 50.00016f},
        LineCase{"full_10M_capped", 14881ull * 64, 14881, 10.0f, 10.0f, 100.0f},
        LineCase{"no_frames", 1000, 0, 100.0f, 0.0f, 0.0f},
        LineCase{"no_bytes", 0, 1000, 100.0f, 0.0f, 0.0f},
        // Mean size 333.33 bytes: 3 * 353.33 * 8 bits.
        LineCase{"fractional_size", 1000, 3, 100.0f, 0.00848f, 0.00848f}),
    [](const auto& info) { return std::string(info.param.name); });

// Utilisation is line / speed * 100, held between 0 and 100; a zero speed gives 0.
TEST(Util, ClampedToPercentRange) {
    struct {
        float line, speed, util;
    } cases[] = {{5.0f, 10.0f, 50.0f}, {10.0f, 10.0f, 100.0f}, {12.0f, 10.0f, 100.0f},
                 {0.0f, 10.0f, 0.0f},  {-1.0f, 10.0f, 0.0f},   {50.00016f, 100.0f, 50.00016f},
                 {5.0f, 0.0f, 0.0f}};
    for (const auto& c : cases) {
        float util = -1.0f;
        CalcUtil(c.line, c.speed, util);
        EXPECT_FLOAT_EQ(util, c.util) << c.line << " of " << c.speed;
    }
}

// Latency is (cur - prev) / count ticks of 0.4 us, so 250 ticks give 0.1, and a current sum below
// the previous one counts alone. With no frames it returns 0 and leaves latency and prev
// unchanged; otherwise it returns 1 and prev takes cur.
TEST(Latency, MeanOverTheIntervalsFrames) {
    struct {
        const char* name;
        uint64_t cur, prev, count;
        int16_t valid;
        float latency;
        uint64_t prevAfter;
    } cases[] = {
        {"2500_ticks_10_frames", 2500, 0, 10, 1, 0.1f, 2500},
        {"growth", 12500, 10000, 10, 1, 0.1f, 12500},
        // The sum was cleared with the counters: it now holds the interval's latency alone.
        {"cleared_sum", 5000, 1000000, 20, 1, 0.1f, 5000},
        {"no_frames_keeps_values", 99999, 12, 0, 0, 7.5f, 12},
    };
    for (const auto& c : cases) {
        uint64_t prev = c.prev;
        float latency = 7.5f;
        EXPECT_EQ(CalcLatency(c.cur, prev, latency, c.count), c.valid) << c.name;
        EXPECT_FLOAT_EQ(latency, c.latency) << c.name;
        EXPECT_EQ(prev, c.prevAfter) << c.name;
    }
}

// Among the codes tested, only code 5 gives 10 Mb/s. 12500000 bytes/s is 100 Mb/s over 8, and
// 148810 is that over 84 bytes (a minimal 64-byte frame plus its 20 bytes of overhead), rounded;
// 14881 is the same at 10 Mb/s.
TEST(LinkLimits, ByMediaCode) {
    for (uint32_t code : {0u, 1u, 2u, 3u, 4u, 6u, 7u, 255u, 65535u}) {
        const LinkLimits l = LinkLimitsFor(code);
        EXPECT_EQ(l.FrameRate, 148810u) << code;
        EXPECT_EQ(l.ByteRate, 12500000u) << code;
        EXPECT_EQ(l.SpeedMbps, 100.0f) << code;
    }
    const LinkLimits ten = LinkLimitsFor(5);
    EXPECT_EQ(ten.FrameRate, 14881u);
    EXPECT_EQ(ten.ByteRate, 1250000u);
    EXPECT_EQ(ten.SpeedMbps, 10.0f);
}

} // namespace
} // namespace qx::stats
