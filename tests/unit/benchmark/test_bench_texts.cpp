// The frame size list as the window and the runner read it, and a trial's row in the window's
// table.
#include "core/benchmark/bench_texts.h"

#include <gtest/gtest.h>

using namespace qx::app::bench;

// Each case gives the text as typed, the sizes it must read as, and the exact error otherwise.
// Commas, spaces or both separate sizes, empty items are skipped, and repeats are dropped in
// first-given order. Sizes outside 64..1518 still read here, while 0, anything above 100000,
// signs, letters and other separators fail with the offending token quoted.
TEST(FrameSizeList, ReadsWhatAUserTypes) {
    struct Case {
        const char* text;
        std::vector<int> sizes;
        const char* error; // "" when read
    };
    const Case cases[] = {
        {"64,128,1518", {64, 128, 1518}, ""},
        {" 64, 128  256,,1518 ", {64, 128, 256, 1518}, ""},
        {"1518 64 1518 64", {1518, 64}, ""}, // each once, as first given
        {"40, 100000", {40, 100000}, ""},    // the range is the settings check's
        {"64, 12x", {}, "'12x' is not a frame size in bytes"},
        {"0", {}, "'0' is not a frame size in bytes"},
        {"100001", {}, "'100001' is not a frame size in bytes"},
        {"99999999999999999999", {}, "'99999999999999999999' is not a frame size in bytes"},
        {"-64", {}, "'-64' is not a frame size in bytes"},
        {"64;128", {}, "'64;128' is not a frame size in bytes"},
        {"6\n4", {}, "'6\\x0A4' is not a frame size in bytes"},
        {"", {}, "no frame size given"},
        {" , ", {}, "no frame size given"},
    };
    // SCOPED_TRACE names the text in any failure below. A control character in a token comes back
    // escaped, as the newline in "6\n4" shows as \x0A, so the message stays on one line.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto got = ParseFrameSizeList(c.text);
        if (*c.error) {
            ASSERT_TRUE(std::holds_alternative<std::string>(got));
            EXPECT_EQ(std::get<std::string>(got), c.error);
        } else {
            ASSERT_TRUE(std::holds_alternative<std::vector<int>>(got));
            EXPECT_EQ(std::get<std::vector<int>>(got), c.sizes);
        }
    }
    // The reverse direction joins sizes with a comma and a space, in the order given.
    EXPECT_EQ(FrameSizeListText({64, 128, 1518}), "64, 128, 1518");
}

// A trial's row has kTrialColumns texts. The offered percentage has two decimals, so 99.996 shows
// as 100.00, and the last column is "-" while no latency is set. With true, the test column also
// names the direction ("b2b b-a"), and a latency of 171.44 us shows with one decimal.
TEST(TrialRow, ShowsTheTrialAsCounted) {
    Trial t;
    t.test = qx::app::bench::Test::BackToBack;
    t.direction = Direction::BtoA;
    t.frameSize = 1518;
    t.number = 7;
    t.offeredPct = 99.996;
    t.burstFrames = 1016;
    t.sent = 1016;
    t.received = 1012;
    t.lost = 4;
    using Row = std::array<std::string, kTrialColumns>;
    EXPECT_EQ(TrialRowTexts(t, false),
              (Row{"b2b", "1518", "7", "100.00", "1016", "1012", "4", "-"}));
    t.latencyUs = 171.44;
    EXPECT_EQ(TrialRowTexts(t, true)[0], "b2b b-a");
    EXPECT_EQ(TrialRowTexts(t, true)[7], "171.4");
}
