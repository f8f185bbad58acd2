// Values derived from the block: frame rates, the pause gap, and the demo configuration.
#include "core/config/cfg_file.h"
#include "core/config/test_config.h"

#include <gtest/gtest.h>

#include <limits>

using namespace qx::app;

namespace {

TEST(StreamPktRate, NominalFrameRateOfEveryStream) {
    const struct {
        int32_t media;
        int32_t len;
        int32_t gap;
        int32_t rate;
    } cases[] = {
        {7, 64, 96, 142045}, // trunc(100 000 000 / 704)
        {5, 64, 96, 14204},  // 10 Mb/s only for code 5
        {7, 60, 96, 148809}, // trunc(100 000 000 / 672)
        {7, 1514, 96, 8127}, // trunc(100 000 000 / 12304)
        {0, 64, 96, 142045}, // any other code is 100 Mb/s
        {6, 64, 96, 142045}, {7, 1518, 1324217727, 0},
        {7, -1, 96, 0},     // used as unsigned: a huge frame, not a negative one
        {7, 60, -1, 0},     // likewise the gap
        {7, -12, 0, 0},     // would wrap to a zero divisor in 32-bit arithmetic
        {7, 0, 0, 1041666}, // smallest possible divisor, 96 bits
    };
    for (const auto& c : cases) {
        TestConfig cfg;
        cfg.TxMeditType = c.media;
        cfg.PktLen.fill(c.len);
        cfg.TxFrameGap.fill(c.gap);
        // Disabled streams are derived too.
        cfg.EnableStream = {1, 0, 1, 0, 0, 0, 0, 0};
        DeriveStreamPktRate(cfg);
        for (int i = 0; i < kStreamCount; ++i)
            EXPECT_EQ(cfg.StreamPktRate[i], c.rate)
                << "media " << c.media << " len " << c.len << " gap " << c.gap;
    }
}

TEST(StreamPktRate, EachStreamFromItsOwnValues) {
    TestConfig cfg;
    cfg.TxMeditType = 7;
    cfg.PktLen = {60, 64, 1514, 60, 60, 60, 60, 60};
    cfg.TxFrameGap = {96, 96, 96, 128, 96, 96, 96, 96};
    DeriveStreamPktRate(cfg);
    EXPECT_EQ(cfg.StreamPktRate[0], 148809);
    EXPECT_EQ(cfg.StreamPktRate[1], 142045);
    EXPECT_EQ(cfg.StreamPktRate[2], 8127);
    EXPECT_EQ(cfg.StreamPktRate[3], 142045); // 60 bytes with a 128-bit gap: 704 bits
}

constexpr int32_t kOffset = 0xFFFF + 1152;

TEST(CalcPauseGap, FromAvailableUtilisation) {
    const struct {
        int32_t rxUtil;
        int32_t gap;
    } cases[] = {
        {0, 1234},               // 0 %: unchanged
        {20, 1234},              // 100 %: unchanged
        {10, kOffset},           // 50 %
        {1, kOffset / 19},       // 5 %
        {5, kOffset / 3},        // 25 %: 0.25 is exact in single precision
        {19, kOffset * 19 - 1},  // 95 %: single-precision u is just below 0.95
        {21, -kOffset * 21 - 1}, // out of range: computed, not refused
    };
    for (const auto& c : cases) {
        TestConfig cfg;
        cfg.PauseGap = 1234;
        cfg.RxUtil = c.rxUtil;
        EXPECT_FALSE(CalcPauseGap(cfg));
        EXPECT_EQ(cfg.PauseGap, c.gap) << "RxUtil " << c.rxUtil;
    }
}

TEST(CalcPauseGap, OffsetTextIsHexadecimal) {
    TestConfig cfg;
    cfg.RxUtil = 10;
    EXPECT_FALSE(CalcPauseGap(cfg, "60"));
    EXPECT_EQ(cfg.PauseGap, 0x60 + 1152);

    cfg.PauseGap = 1234;
    const auto error = CalcPauseGap(cfg, "FFFG");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->text, "'0xFFFG' is not a valid integer value");
    EXPECT_EQ(cfg.PauseGap, 1234);

    // The largest offset the field can hold at 95 % exceeds 32 bits: saturated, not wrapped.
    cfg.RxUtil = 19;
    EXPECT_FALSE(CalcPauseGap(cfg, "FFFFFFF"));
    EXPECT_EQ(cfg.PauseGap, std::numeric_limits<int32_t>::max());
}

TEST(DemoDefaults, SetEveryStoredFieldAndNothingDerived) {
    TestConfig cfg;
    cfg.StreamPktRate.fill(5);
    cfg.PauseGap = 6;
    ApplyDemoDefaults(cfg);

    TestConfig expected;
    expected.EnableStream.fill(1);
    expected.EnableVLAN.fill(1);
    expected.VID = {2, 3, 4, 5, 6, 7, 8, 9};
    expected.CoS = {0, 1, 2, 3, 4, 5, 6, 7};
    expected.PktLen.fill(64);
    expected.TxFrameGap.fill(96);
    expected.StreamPktRate.fill(5);
    expected.DA = {0x00, 0x80, 0xC8, 0x00, 0x02, 0x01};
    expected.SA = {0x00, 0x80, 0xC8, 0x00, 0x02, 0x02};
    expected.TestDirection = 0;
    expected.TxMeditType = 7;
    expected.RxMeditType = 7;
    expected.RxUtil = 10;
    expected.PauseGap = 6;
    expected.TestTime = 3600;
    expected.NumOfStream = 8;
    EXPECT_EQ(cfg, expected);

    const std::string text = FormatCfgText(cfg);
    EXPECT_NE(text.find("\r\nDA=0080C8000201\r\nSA=0080C8000202\r\n"), std::string::npos);
}

} // namespace
