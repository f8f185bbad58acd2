// The frame-gap converter: its ready lists, typed entries, speed changes and info texts.
#include "core/config/ifg_converter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace qx::app;
using C = IfgConverter;

namespace {

// As the configuration window sets it up: 8-byte preamble, 60-byte frames, "BitTime", step 4.
IfgConverter atSpeed(uint8_t speedType) {
    IfgConverter c;
    c.SetUnitDisplay(8, 60, 10, speedType, 4);
    return c;
}

std::vector<std::string> itemsOf(IfgConverter c, int unit) {
    c.selectUnit(unit);
    return c.rateItems();
}

TEST(IfgConverter, NewConverterShowsMinimumGapInBitTimes) {
    const IfgConverter c = atSpeed(1);
    EXPECT_EQ(c.GetUnitType(), 10);
    EXPECT_EQ(c.GetIFGValue(), 96);
    EXPECT_EQ(c.rateIndex(), 0);
    EXPECT_EQ(c.rateText(), "96");
    const std::vector<std::string> expected = {
        "96",  "128", "168",  "212",  "264",  "320",  "384",  "456",  "544",  "644",
        "768", "916", "1104", "1344", "1664", "2112", "2784", "3904", "6144", "12864"};
    EXPECT_EQ(c.rateItems(), expected);
    // The rate behind a row is R / (O + g): 100 000 000 / (576 + 96) in the first.
    EXPECT_DOUBLE_EQ(c.listValue(C::UnitPacketPerSec, 0), 100'000'000.0 / 672);
    EXPECT_DOUBLE_EQ(c.listValue(C::UnitPacketPerSec, 1), 100'000'000.0 / 704);
}

// Gaps of the twenty rows, exact: floor((O + min gap) * 20 / (20 - i) - O, step 4).
const std::vector<int> kRowGaps = {96,  128, 168,  212,  264,  320,  384,  456,  544,  644,
                                   768, 916, 1104, 1344, 1664, 2112, 2784, 3904, 6144, 12864};

TEST(IfgConverter, TimeListsHoldTheExactRowGapsAtEverySpeed) {
    const double nsPerBit[] = {100, 10, 1};
    for (uint8_t speed = 0; speed <= 2; ++speed) {
        const std::vector<std::string> ns = itemsOf(atSpeed(speed), C::UnitNsec);
        ASSERT_EQ(ns.size(), 20u);
        for (size_t i = 0; i < ns.size(); ++i)
            EXPECT_EQ(ns[i], std::to_string(static_cast<int>(kRowGaps[i] * nsPerBit[speed])))
                << "speed " << int(speed) << " row " << i;
    }
}

struct ListCase {
    uint8_t speed;
    int unit;
    std::vector<std::string> head; // first items
    std::string last;
    int selected;
};

TEST(IfgConverter, ReadyListsInEveryUnit) {
    const ListCase cases[] = {
        // 100 Mb/s
        {1, C::UnitNsec, {"960", "1280", "1680", "2120"}, "128640", 0},
        {1, C::UnitUsec, {"0.96", "1.28", "1.68", "2.12"}, "128.64", 0},
        {1, C::UnitMsec, {"0.00096", "0.00128", "0.00168"}, "0.12864", 0},
        {1, C::UnitSec, {"0.00000096", "0.00000128", "0.00000168"}, "0.00012864", 0},
        {1, C::UnitPacketPerSec, {"148809.5", "142045.5", "134408.6", "126903.6"}, "7440.5", 0},
        {1, C::UnitUtilization, {"100", "95.45", "90.32", "85.28", "80", "75"}, "5", 0},
        {1, C::UnitDataBitsPerSec, {"71428571", "68181818", "64516129"}, "3571429", 0},
        {1, C::UnitFrameBitsPerSec, {"76190476", "72727273", "68817204"}, "3809524", 0},
        {1, C::UnitTotalBitsPerSec, {"85714286", "81818182", "77419355"}, "4285714", 0},
        {1, C::UnitBitTime, {"96", "128", "168", "212"}, "12864", 0},
        // 10 Mb/s: ns ten times larger, frame rates ten times smaller
        {0, C::UnitNsec, {"9600", "12800", "16800", "21200"}, "1286400", 0},
        {0, C::UnitUsec, {"9.6", "12.8", "16.8", "21.2"}, "1286.4", 0},
        {0, C::UnitPacketPerSec, {"14881", "14204.5", "13440.9", "12690.4"}, "744", 0},
        {0, C::UnitUtilization, {"100", "95.45", "90.32", "85.28"}, "5", 0},
        {0, C::UnitDataBitsPerSec, {"7142857", "6818182", "6451613"}, "357143", 0},
        {0, C::UnitTotalBitsPerSec, {"8571429", "8181818", "7741935"}, "428571", 0},
        // Bit times come from the rate rounded to 1 decimal: 744.0 frames/s is 12864.86.
        {0, C::UnitBitTime, {"96", "128", "168", "212"}, "12865", 0},
        // 1000 Mb/s: the minimum gap is 96.0000172032 bit times, shown with 10 decimals
        {2, C::UnitNsec, {"96", "128", "168", "212"}, "12864", 0},
        {2, C::UnitSec, {"0.000000096", "0.000000128"}, "0.000012864", 0},
        {2, C::UnitPacketPerSec, {"1488095.2", "1420454.5", "1344086", "1269035.5"}, "74404.8", 0},
        {2, C::UnitUtilization, {"100", "95.45", "90.32", "85.28"}, "5", 0},
        {2,
         C::UnitBitTime,
         {"96.0000172032", "128.000022528", "168.000011904"},
         "12863.9931187235",
         0},
        // The current gap of exactly 96 carries 714285714 data bit/s; row 0 (96.0000172032 bit
        // times) carries 714285696, so the current value heads the list.
        {2, C::UnitDataBitsPerSec, {"714285714", "714285696", "681818182"}, "35714286", 0},
    };
    for (const ListCase& c : cases) {
        IfgConverter conv = atSpeed(c.speed);
        conv.selectUnit(c.unit);
        const auto& items = conv.rateItems();
        const std::string where = "speed " + std::to_string(c.speed) + " unit " +
                                  std::string(IfgConverter::unitTexts()[c.unit]);
        ASSERT_GE(items.size(), c.head.size()) << where;
        EXPECT_EQ(std::vector<std::string>(items.begin(), items.begin() + c.head.size()), c.head)
            << where;
        EXPECT_EQ(items.back(), c.last) << where;
        EXPECT_EQ(conv.rateIndex(), c.selected) << where;
    }
}

struct EntryCase {
    int unit;
    const char* text;
    double gapBits; // GetIFGValue afterwards
    bool listed;    // the result is a ready row (else it is inserted at the top)
};

TEST(IfgConverter, TypedEntriesAt100Mbps) {
    const EntryCase cases[] = {
        {C::UnitBitTime, "97", 100, false}, // a typed gap is rounded up to the step
        {C::UnitBitTime, "128", 128, true},
        {C::UnitBitTime, "10", 48, false}, // clamped to the step-4 minimum
        // Clamped to 134217727; read back through the rate rounded to 1 decimal (0.7 frames/s).
        {C::UnitBitTime, "1e12", 142856567, false},
        {C::UnitUtilization, "50", 768, true},
        {C::UnitUtilization, "0", 96, true}, // not above 0: taken as 100
        {C::UnitUtilization, "150", 96, true},
        {C::UnitUtilization, "-5", 96, true},
        {C::UnitNsec, "960", 96, true},
        {C::UnitUsec, "1.3", 132, false}, // 130 bit times, rounded up to the step
        {C::UnitMsec, "0.00128", 128, true},
        {C::UnitSec, "0.00000168", 168, true},
        {C::UnitPacketPerSec, "74404.8", 768, true}, // a rate yields the gap rounded down
        {C::UnitPacketPerSec, "74000", 772, false},
        {C::UnitDataBitsPerSec, "35714286", 768, true},
        {C::UnitFrameBitsPerSec, "38095238", 768, true},
        {C::UnitTotalBitsPerSec, "0x2000000", 1140, false}, // the integer conversion takes hex
    };
    for (const EntryCase& c : cases) {
        IfgConverter conv = atSpeed(1);
        conv.selectUnit(c.unit);
        const std::string where = std::string(IfgConverter::unitTexts()[c.unit]) + " " + c.text;
        EXPECT_FALSE(conv.ApplyEntry(c.text)) << where;
        EXPECT_EQ(conv.GetIFGValue(), c.gapBits) << where;
        EXPECT_EQ(conv.rateItems().size(), c.listed ? 20u : 21u) << where;
        if (!c.listed) {
            EXPECT_EQ(conv.rateIndex(), 0) << where;
        }
        EXPECT_EQ(conv.GetUnitType(), c.unit + 1) << where;
    }
}

TEST(IfgConverter, TypedGapNotInTheListIsInsertedAndSelected) {
    IfgConverter c = atSpeed(1);
    EXPECT_FALSE(c.ApplyEntry("97"));
    EXPECT_EQ(c.rateItems()[0], "100");
    EXPECT_EQ(c.rateItems()[1], "96");
    EXPECT_EQ(c.rateText(), "100");
}

TEST(IfgConverter, HalfUtilisationHalvesTheRate) {
    IfgConverter c = atSpeed(1);
    c.selectUnit(C::UnitUtilization);
    EXPECT_FALSE(c.ApplyEntry("50"));
    EXPECT_DOUBLE_EQ(c.currentValue(C::UnitPacketPerSec), c.maxPktRate() / 2);
    EXPECT_EQ(c.currentValue(C::UnitNsec), 7680);
    EXPECT_EQ(c.rateText(), "50");
    EXPECT_EQ(c.rateIndex(), 10);
}

TEST(IfgConverter, UnconvertibleEntryChangesNothing) {
    const struct {
        int unit;
        const char* text;
        const char* error;
    } cases[] = {
        {C::UnitBitTime, "abc", "'abc' is not a valid floating point value"},
        {C::UnitUsec, "1,5", "'1,5' is not a valid floating point value"},
        {C::UnitDataBitsPerSec, "1.5", "'1.5' is not a valid integer value"},
        {C::UnitTotalBitsPerSec, "9999999999", "'9999999999' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        IfgConverter conv = atSpeed(1);
        conv.selectUnit(C::UnitBitTime);
        EXPECT_FALSE(conv.ApplyEntry("128"));
        conv.selectUnit(c.unit);
        const auto items = conv.rateItems();
        const auto error = conv.ApplyEntry(c.text);
        ASSERT_TRUE(error) << c.text;
        EXPECT_EQ(error->caption, "Error");
        EXPECT_EQ(error->text, c.error);
        EXPECT_EQ(conv.GetIFGValue(), 128);
        EXPECT_EQ(conv.rateItems(), items);
    }
    IfgConverter conv = atSpeed(1);
    EXPECT_FALSE(conv.ApplyEntry("")); // leaving an empty box does nothing
    EXPECT_EQ(conv.GetIFGValue(), 96);
}

TEST(IfgConverter, ZeroOrNegativeRatesStayFinite) {
    for (const char* text : {"0", "-1", "1e-300", "-1e300"}) {
        IfgConverter c = atSpeed(1);
        c.selectUnit(C::UnitPacketPerSec);
        EXPECT_FALSE(c.ApplyEntry(text));
        EXPECT_TRUE(std::isfinite(c.GetIFGValue())) << text;
        EXPECT_GE(c.GetIFGValue(), 48) << text;
    }
}

TEST(IfgConverter, SpeedChangeResetsTheGapAndSetGapDisplayRestoresIt) {
    IfgConverter c = atSpeed(1);
    EXPECT_FALSE(c.ApplyEntry("128"));
    // Same speed, other frame length: the gap in bit times stays.
    c.SetUnitDisplay(8, 82, 10, 1, 4);
    EXPECT_EQ(c.GetIFGValue(), 128);
    // From 100 to 10 Mb/s: back to the minimum.
    c.SetUnitDisplay(8, 82, 10, 0, 4);
    EXPECT_EQ(c.GetIFGValue(), 96);
    EXPECT_EQ(c.currentValue(C::UnitNsec), 9600);
    c.SetGapDisplay(128, static_cast<uint8_t>(c.GetUnitType()), 0, 4);
    EXPECT_EQ(c.GetIFGValue(), 128);
    EXPECT_EQ(c.currentValue(C::UnitNsec), 12800);
    EXPECT_EQ(c.rateText(), "128");
}

TEST(IfgConverter, UnitNumberZeroKeepsTheUnit) {
    IfgConverter c = atSpeed(1);
    c.SetUnitDisplay(8, 60, 2, 1, 4);
    EXPECT_EQ(c.GetUnitType(), 2);
    c.SetUnitDisplay(8, 60, 0, 1, 4);
    EXPECT_EQ(c.GetUnitType(), 2);
    c.SetUnitDisplay(8, 60, 11, 1, 4); // no such unit: kept as well
    EXPECT_EQ(c.GetUnitType(), 2);
    EXPECT_EQ(c.rateItems().front(), "0.96");
}

TEST(IfgConverter, InfoMenuShowsTheSettingInEveryUnit) {
    const std::array<std::string, 10> at100 = {"nsec:\t 960",
                                               "usec:\t 0.96",
                                               "msec:\t 0.00096",
                                               "sec:\t 0.00000096",
                                               "packet/sec:\t 148809.5",
                                               "%Utilization: \t 100.00",
                                               "DataBits/sec:\t 71428571",
                                               "FrameBits/sec:\t 76190476",
                                               "TotalBits/sec:\t 85714286",
                                               "BitTime:\t 96"};
    EXPECT_EQ(atSpeed(1).infoCaptions(), at100);

    const auto at1000 = atSpeed(2).infoCaptions();
    EXPECT_EQ(at1000[C::UnitNsec], "nsec:\t 96");
    EXPECT_EQ(at1000[C::UnitPacketPerSec], "packet/sec:\t 1488095.2");
    EXPECT_EQ(at1000[C::UnitBitTime], "BitTime:\t 96.0000172032");

    // Picking "usec" in the menu selects that unit and lists its rows.
    IfgConverter c = atSpeed(1);
    c.selectUnit(C::UnitUsec);
    EXPECT_EQ(c.GetUnitType(), 2);
    EXPECT_EQ(std::vector<std::string>(c.rateItems().begin(), c.rateItems().begin() + 3),
              (std::vector<std::string>{"0.96", "1.28", "1.68"}));
    EXPECT_EQ(c.rateIndex(), 0);
}

TEST(IfgConverter, InitialFrameAndCustomSpeeds) {
    IfgConverter c;
    c.InitialFrame(2); // 1000 Mb/s with step 32
    EXPECT_EQ(c.gapStep(), 32);
    EXPECT_EQ(c.GetIFGValue(), 96.0000172032);
    EXPECT_DOUBLE_EQ(c.maxPktRate(), 1e9 / (576 + 96.0000172032));

    c.SetUnitDisplay2(8, 60, 10, 1000, 4); // a custom 1000 Mb/s
    EXPECT_EQ(c.speedType(), -1);
    EXPECT_DOUBLE_EQ(c.maxPktRate(), 1e9 / 672);
    EXPECT_EQ(c.GetIFGValue(), 96.0000172032);

    // Back to a fixed speed: the custom multiplier must not scale the line rate.
    c.InitialFrame(1);
    EXPECT_DOUBLE_EQ(c.maxPktRate(), 1e8 / 672);
    EXPECT_EQ(c.GetIFGValue(), 96);
    EXPECT_EQ(c.gapStep(), 4);

    IfgConverter custom;
    custom.SetUnitDisplay2(8, 60, 1, 100, 4);
    EXPECT_EQ(custom.rateItems().front(), "960");
    EXPECT_DOUBLE_EQ(custom.maxPktRate(), 1e8 / 672);
}

TEST(IfgConverter, DegenerateSetupsDoNotCrash) {
    IfgConverter fresh;
    fresh.InitialFrame(); // no speed yet: zero line rate
    EXPECT_EQ(fresh.rateItems().size(), 21u);

    IfgConverter zeroSpeed;
    zeroSpeed.SetUnitDisplay2(0, 0, 10, 0, 0);
    zeroSpeed.selectUnit(C::UnitNsec);
    EXPECT_FALSE(zeroSpeed.ApplyEntry("5"));

    IfgConverter zeroStep = atSpeed(1);
    zeroStep.SetUnitDisplay(8, 60, 10, 1, 0);
    EXPECT_FALSE(zeroStep.ApplyEntry("100"));
    EXPECT_EQ(zeroStep.rateItems().size(), 21u);
}

} // namespace
