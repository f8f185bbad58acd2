// Rules of the configuration window, driven without widgets: normalisation, cell and check-box
// rules, the bandwidth label, storing and showing the block, and the converter's "Set".
#include "core/config/cfg_form_rules.h"
#include "core/config/mac_text.h"

#include <gtest/gtest.h>

#include <string>

using namespace qx::app;

namespace {

// Builds one grid row with a valid default for every text cell, so a test only spells out the
// cells it cares about.
StreamRowText row(bool enable, bool vlan, std::string vid = "2", std::string cos = "0",
                  std::string length = "64", std::string gap = "96") {
    return {enable, vlan, vid, cos, length, gap};
}

// The window's form for the demo block. Each failure case below starts from it and spoils one
// field.
CfgFormValues demoForm() {
    TestConfig cfg;
    ApplyDemoDefaults(cfg);
    return CfgToForm(cfg);
}

struct NormaliseCase {
    bool vlan;
    int column;
    std::string typed;
    std::string expected;
};

// Only the middle row gets the odd value while all other rows stay valid. A pass therefore shows
// that both the range and the empty-cell rule depend on that row's VLAN flag: 64 to 1518 bytes
// with VLAN, 60 to 1514 without.
TEST(NormaliseGrid, BringsEveryCellIntoRange) {
    const NormaliseCase cases[] = {
        {true, ColVid, "", "0"},
        {true, ColVid, "5000", "4095"},
        {true, ColVid, "4095", "4095"},
        {true, ColVid, "-3", "0"}, // only from a file
        {true, ColCos, "", "0"},
        {true, ColCos, "9", "0"}, // above 7 is 0, not 7
        {true, ColCos, "7", "7"},
        {true, ColLength, "1516", "1516"},
        {true, ColLength, "1519", "1518"},
        {true, ColLength, "60", "64"},
        {true, ColLength, "", "64"},
        {false, ColLength, "", "60"},
        {false, ColLength, "59", "60"},
        {false, ColLength, "1515", "1514"},
        {false, ColLength, "60", "60"},
        {true, ColFrameGap, "50", "96"},
        {true, ColFrameGap, "", "96"},
        {true, ColFrameGap, "96", "96"},
        {true, ColFrameGap, "1324217727", "1324217727"},
        {true, ColFrameGap, "1324217728", "1324217727"},
        {true, ColFrameGap, "9999999999", "1324217727"}, // ten digits, beyond 32 bits
        {true, ColFrameGap, "   ", "96"},                // blanks only count as empty
        {true, ColFrameGap, " 0128 ", "128"},
    };
    // Each case gets a fresh grid, because NormaliseGrid rewrites cells in place.
    for (const NormaliseCase& c : cases) {
        StreamRows rows;
        rows.fill(row(true, true));
        rows[3] = row(true, c.vlan);
        *rows[3].text(c.column) = c.typed;
        // Values out of range are clamped, not refused, so every case here must return no error.
        EXPECT_EQ(NormaliseGrid(rows), std::nullopt) << c.typed;
        EXPECT_EQ(*rows[3].text(c.column), c.expected)
            << "column " << c.column << " typed '" << c.typed << "'";
    }
}

// Normalising goes row by row, and within a row cell by cell. It stops at the first text that is
// not a number and reports that text as typed.
TEST(NormaliseGrid, StopsAtTextThatIsNoNumber) {
    StreamRows rows;
    rows.fill(row(true, true, "5000"));
    rows[2].cos = "1 2"; // a blank typed between digits
    const auto error = NormaliseGrid(rows);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->caption, "Error");
    EXPECT_EQ(error->text, "'1 2' is not a valid integer value");
    // Rows before it and the cell before it in its row are normalised, the rest is not.
    EXPECT_EQ(rows[1].vid, "4095");
    // The VID cell comes before CoS in its row, so it was already clamped from 5000 to 4095 before
    // the bad CoS cell stopped the pass.
    EXPECT_EQ(rows[2].vid, "4095");
    EXPECT_EQ(rows[3].vid, "5000");

    StreamRows pasted;
    pasted.fill(row(false, false));
    pasted[0].length = "abc";
    // Disabled rows are normalised too, so "abc" in a disabled row still raises the error.
    EXPECT_TRUE(NormaliseGrid(pasted)); // disabled rows are normalised too
}

// An empty or blank time becomes the 5 s minimum. Anything above 3600, even a number too long for
// 32 bits, becomes 3600.
TEST(NormaliseTestTime, KeepsFiveToOneHour) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "5"},
        {"0", "5"},
        {"4", "5"},
        {"5", "5"},
        {"3600", "3600"},
        {"4000", "3600"},
        {"99999999999", "3600"},
        {"120", "120"},
        {" ", "5"},
    };
    for (const auto& [typed, expected] : cases) {
        std::string text = typed;
        EXPECT_EQ(NormaliseTestTime(text), std::nullopt);
        EXPECT_EQ(text, expected) << "typed '" << typed << "'";
    }
    std::string bad = "1x";
    EXPECT_EQ(NormaliseTestTime(bad)->text, "'1x' is not a valid integer value");
    // On an error the text is left as typed.
    EXPECT_EQ(bad, "1x");
}

// In this table column 0 is never editable and column 1 always is. Clearing Enable locks columns 2
// to 6. Clearing VLAN only locks columns 3 and 4.
TEST(CellRules, FollowTheCheckBoxes) {
    // Expected editability of columns 0..6 for each state of Enable and With VLAN.
    const struct {
        bool enable;
        bool vlan;
        bool editable[kCfgColumnCount];
    } cases[] = {
        {true, true, {false, true, true, true, true, true, true}},
        {true, false, {false, true, true, false, false, true, true}},
        {false, true, {false, true, false, false, false, false, false}},
        {false, false, {false, true, false, false, false, false, false}},
    };
    for (const auto& c : cases) {
        const StreamRowText r = row(c.enable, c.vlan);
        for (int col = 0; col < kCfgColumnCount; ++col) {
            EXPECT_EQ(CellEditable(col, r), c.editable[col])
                << "enable " << c.enable << " vlan " << c.vlan << " column " << col;
            // Only the text cells grey out; check boxes and headers never do.
            const bool textCell = col >= ColVid;
            EXPECT_EQ(CellGreyed(col, r), textCell && !c.editable[col]) << "column " << col;
        }
    }
    // The digit limits fit each cell's largest value: 4095 has 4 digits, 7 has 1, 1518 has 4 and
    // 1324217727 has 10. Column 0 has no text, so it gets 0.
    EXPECT_EQ(CellMaxDigits(ColVid), 4);
    EXPECT_EQ(CellMaxDigits(ColCos), 1);
    EXPECT_EQ(CellMaxDigits(ColLength), 4);
    EXPECT_EQ(CellMaxDigits(ColFrameGap), 10);
    EXPECT_EQ(CellMaxDigits(ColEnable), 0);
}

// `nowVlan` is the state after the toggle. Only lengths outside the new range move, to its nearest
// end: 63 becomes 64 with VLAN, and 1515 becomes 1514 without. A value valid in both ranges, such
// as 64 without VLAN, stays as it is.
TEST(VlanToggled, LengthFollowsTaggedLimits) {
    const struct {
        bool nowVlan;
        std::string length;
        std::string expected;
    } cases[] = {
        {true, "", "64"},        {true, "60", "64"},      {true, "63", "64"},
        {true, "64", "64"},      {true, "1514", "1514"},  {false, "", "60"},
        {false, "1516", "1514"}, {false, "1515", "1514"}, {false, "1514", "1514"},
        {false, "64", "64"},
    };
    for (const auto& c : cases) {
        StreamRowText r = row(true, c.nowVlan, "2", "0", c.length);
        EXPECT_EQ(VlanToggled(r), std::nullopt);
        EXPECT_EQ(r.length, c.expected) << "vlan " << c.nowVlan << " length " << c.length;
    }
    StreamRowText bad = row(true, true, "2", "0", "6 4");
    // A length that is not a number makes VlanToggled return an error and leaves the cell
    // untouched.
    EXPECT_TRUE(VlanToggled(bad));
    EXPECT_EQ(bad.length, "6 4");
}

// The label reads utilisation times 5 Mb/s for media 1 and times 0.5 Mb/s for media 0. For
// example, 7 gives 35Mb/sec or 3.5Mb/sec.
TEST(RxBandwidthText, UtilisationOfReceiveLine) {
    const struct {
        int util;
        int media;
        std::string text;
    } cases[] = {
        {10, 1, "50Mb/sec"}, {7, 1, "35Mb/sec"},   {7, 0, "3.5Mb/sec"}, {1, 0, "0.5Mb/sec"},
        {0, 1, "0Mb/sec"},   {20, 1, "100Mb/sec"}, {20, 0, "10Mb/sec"}, {3, 0, "1.5Mb/sec"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RxBandwidthText(c.util, c.media), c.text) << c.util << " " << c.media;
}

// Besides filling the form, CfgToForm also writes StreamPktRate back into the block it is given,
// so `cfg` is not read-only here.
TEST(CfgToForm, ShowsTheBlockAndDerivesRates) {
    TestConfig cfg;
    ApplyDemoDefaults(cfg);
    cfg.EnableStream[7] = 0;
    cfg.TxMeditType = kMediaNWay10Full;
    const CfgFormValues form = CfgToForm(cfg);
    EXPECT_EQ(form.direction, 0);
    EXPECT_EQ(form.testTime, "3600");
    EXPECT_EQ(form.txMedia, 0);
    EXPECT_EQ(form.rxMedia, 1);
    EXPECT_EQ(form.rxUtil, 10);
    EXPECT_EQ(form.rows[0], row(true, true, "2", "0", "64", "96"));
    // A disabled stream keeps its VID, CoS, length and gap in the form. Only its check box
    // changes.
    EXPECT_EQ(form.rows[7], row(false, true, "9", "7", "64", "96"));
    EXPECT_EQ(form.da, "00-80-C8-00-02-01");
    EXPECT_EQ(form.sa, "00-80-C8-00-02-02");
    EXPECT_EQ(cfg.StreamPktRate[0], 14204); // 10 Mb/s, 704 bits a frame
    EXPECT_EQ(cfg.StreamPktRate[7], 14204); // disabled streams too
}

// Each out-of-range value is shown as the nearest list entry. Direction 5 shows as 1, and
// utilisation is kept between 0 and 20.
TEST(CfgToForm, ValuesOutsideTheListsShowTheNearestEntry) {
    TestConfig cfg;
    cfg.TestDirection = 5;
    cfg.RxUtil = 30;
    cfg.TxMeditType = 3; // anything but 5 is 100 Mb/s
    EXPECT_EQ(CfgToForm(cfg).direction, 1);
    EXPECT_EQ(CfgToForm(cfg).rxUtil, 20);
    EXPECT_EQ(CfgToForm(cfg).txMedia, 1);
    cfg.RxUtil = -1;
    EXPECT_EQ(CfgToForm(cfg).rxUtil, 0);
}

// Starts from the demo form, changes some fields, stores the result into a fresh block, and checks
// every field that the form carries.
TEST(FormToCfg, StoresWhatTheWindowShows) {
    TestConfig demo;
    ApplyDemoDefaults(demo);
    CfgFormValues form = CfgToForm(demo);
    form.direction = 1;
    form.testTime = "600";
    form.txMedia = 0;
    form.rxUtil = 3;
    // The disabled row 1 still carries its values. The test expects them to be stored as well.
    form.rows[1] = row(false, false, "100", "5", "1514", "200");
    form.rows[4] = row(true, false, "4095", "7", "1000", "1324217727");
    form.da = "00-1a-2B-3c-4D-5e";

    TestConfig cfg;
    cfg.PauseGap = 1234; // derived elsewhere, kept
    ASSERT_EQ(FormToCfg(form, cfg), std::nullopt);
    EXPECT_EQ(cfg.TestDirection, 1);
    EXPECT_EQ(cfg.TestTime, 600u);
    EXPECT_EQ(cfg.TxMeditType, kMediaNWay10Full);
    EXPECT_EQ(cfg.RxMeditType, kMediaNWay100Full);
    EXPECT_EQ(cfg.RxUtil, 3);
    // This is the count of enabled rows: seven, once row 1 is switched off.
    EXPECT_EQ(cfg.NumOfStream, 7u);
    EXPECT_EQ(cfg.EnableStream[1], 0);
    EXPECT_EQ(cfg.EnableVLAN[1], 0);
    EXPECT_EQ(cfg.VID[1], 100); // disabled streams keep their values
    EXPECT_EQ(cfg.PktLen[1], 1514);
    EXPECT_EQ(cfg.VID[4], 4095);
    EXPECT_EQ(cfg.CoS[4], 7);
    EXPECT_EQ(cfg.PktLen[4], 1000);
    EXPECT_EQ(cfg.TxFrameGap[4], 1324217727);
    EXPECT_EQ(cfg.VID[7], 9);
    EXPECT_EQ(cfg.DA, (MacOctets{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}));
    EXPECT_EQ(cfg.SA, demo.SA);
    // The rate is derived from the stored settings: (64 + 4 + 8) * 8 + 96 = 704 bits per frame,
    // and 10 000 000 / 704 = 14204.5, truncated to 14204.
    EXPECT_EQ(cfg.StreamPktRate[0], 14204);
    // A field the form does not carry keeps the value that the target block already held.
    EXPECT_EQ(cfg.PauseGap, 1234);

    // Shown again, the block gives back the same texts, the address in upper case.
    CfgFormValues shown = form;
    shown.da = "00-1A-2B-3C-4D-5E";
    // Storing and then showing again is a round trip. It gives back the same form, apart from the
    // case of the letters in the address.
    EXPECT_EQ(CfgToForm(cfg), shown);
}

// Each case fails at a different stage: the stream count, the test time, the last grid cell, a gap
// beyond 32 bits, and an address. The block must still compare equal to `before` afterwards, so
// FormToCfg writes only once every check has passed.
TEST(FormToCfg, FailureLeavesTheBlockAsItWas) {
    TestConfig before;
    ApplyDemoDefaults(before);
    before.TestTime = 77;

    // Every row is disabled here, so the only fault in this form is the stream count.
    CfgFormValues none = demoForm();
    for (StreamRowText& r : none.rows)
        r.enable = false;
    const struct {
        const char* name;
        CfgFormValues form;
        ErrorMessage error;
    } cases[] = {
        {"no stream", none, NoStreamError()},
        {"test time",
         [] {
             auto f = demoForm();
             f.testTime = "";
             return f;
         }(),
         {"Error", "'' is not a valid integer value"}},
        {"last cell",
         [] {
             auto f = demoForm();
             f.rows[7].frameGap = "9 6";
             return f;
         }(),
         {"Error", "'9 6' is not a valid integer value"}},
        {"beyond 32 bits",
         [] {
             auto f = demoForm();
             f.rows[0].frameGap = "9999999999";
             return f;
         }(),
         {"Error", "'9999999999' is not a valid integer value"}},
        {"address",
         [] {
             auto f = demoForm();
             f.sa = "00-80-C8-00-02";
             return f;
         }(),
         {"Error", " 00-80-C8-00-02 is not a valid MAC string."}},
    };
    for (const auto& c : cases) {
        TestConfig cfg = before;
        EXPECT_EQ(FormToCfg(c.form, cfg), c.error) << c.name;
        EXPECT_EQ(cfg, before) << c.name;
    }
    EXPECT_EQ(NoStreamError().text, "Please enable at least one stream!");
    EXPECT_EQ(NoStreamError().caption, "Error");
}

// A VID of 5000 is out of range, yet it is stored unchanged as long as it parses.
TEST(FormToCfg, TakesCellsAsTheyStand) {
    // Range limits are the normalisation's job; storing does not repeat them.
    CfgFormValues form = demoForm();
    form.rows[0].vid = "5000";
    TestConfig cfg;
    ASSERT_EQ(FormToCfg(form, cfg), std::nullopt);
    EXPECT_EQ(cfg.VID[0], 5000);
}

// A converter as the window creates it.
IfgConverter windowConverter() {
    IfgConverter c;
    // Unit 10, speed type 1 and gap step 4. The tests below treat these as bit times at 100 Mb/s.
    c.SetUnitDisplay(8, 60, 10, 1, 4);
    return c;
}

// Only enabled rows receive the gap. The converter is first retargeted to the average length of
// those rows, and that average sets its fastest rate.
TEST(SetUtility, CopiesConverterGapIntoEnabledStreams) {
    IfgConverter c = windowConverter();
    ASSERT_EQ(c.ApplyEntry("200"), std::nullopt);
    StreamRows rows;
    rows.fill(row(false, false, "0", "0", "1514", "96"));
    rows[1] = row(true, true, "2", "0", "64", "96");
    rows[5] = row(true, false, "2", "0", "100", "500");

    ASSERT_EQ(SetUtility(rows, 1, c), std::nullopt);
    // Frames of (64 + 100) / 2 = 82 bytes: the fastest rate is R / ((82 + 4 + 8) * 8 + 96).
    EXPECT_DOUBLE_EQ(c.maxPktRate(), 100'000'000.0 / 848);
    EXPECT_EQ(c.GetUnitType(), 10);
    EXPECT_EQ(c.GetIFGValue(), 200);
    EXPECT_EQ(rows[1].frameGap, "200");
    EXPECT_EQ(rows[5].frameGap, "200");
    EXPECT_EQ(rows[0].frameGap, "96");

    // Averages drop the remainder: 64 and 101 give 82 too.
    rows[5].length = "101";
    ASSERT_EQ(SetUtility(rows, 1, c), std::nullopt);
    EXPECT_DOUBLE_EQ(c.maxPktRate(), 100'000'000.0 / 848);
}

// A gap under the 96 bit-time minimum returns the note and leaves every row as it was.
TEST(SetUtility, RefusesGapBelowMinimumAndDoesNothingWithoutStreams) {
    IfgConverter c = windowConverter();
    ASSERT_EQ(c.ApplyEntry("10"), std::nullopt); // clamped by the converter to 48
    ASSERT_EQ(c.GetIFGValue(), 48);
    StreamRows rows;
    rows.fill(row(true, true));
    const StreamRows before = rows;
    EXPECT_EQ(SetUtility(rows, 1, c), FrameGapRangeNote());
    EXPECT_EQ(FrameGapRangeNote().text, "Frame gap must be between 96 and 1324217727 bit time!");
    EXPECT_EQ(FrameGapRangeNote().caption, "Note");
    EXPECT_EQ(rows, before);

    StreamRows none;
    none.fill(row(false, false, "0", "0", "64", "96"));
    IfgConverter untouched = windowConverter();
    ASSERT_EQ(untouched.ApplyEntry("300"), std::nullopt);
    // With no enabled row, SetUtility returns at once. Neither the rows nor the converter are
    // touched.
    EXPECT_EQ(SetUtility(none, 0, untouched), std::nullopt);
    EXPECT_EQ(untouched.speedType(), 1); // not even retargeted
    EXPECT_EQ(none[0].frameGap, "96");

    rows[2].length = "x";
    EXPECT_EQ(SetUtility(rows, 1, c)->text, "'x' is not a valid integer value");
}

// The converter was set to 300 bit times at 100 Mb/s. Asking for 10 Mb/s resets it to the 96
// minimum before the gap is copied, so 96 replaces 500 in every enabled row.
TEST(SetUtility, OtherSpeedResetsTheGapFirst) {
    IfgConverter c = windowConverter();
    ASSERT_EQ(c.ApplyEntry("300"), std::nullopt);
    StreamRows rows;
    rows.fill(row(true, false, "0", "0", "60", "500"));
    ASSERT_EQ(SetUtility(rows, 0, c), std::nullopt); // 10 Mb/s while the converter ran at 100
    EXPECT_EQ(c.speedType(), 0);
    EXPECT_EQ(rows[0].frameGap, "96");
}

// Unlike SetUtility after a speed change, retargeting keeps the gap in bit times. It only changes
// the speed and the average frame length, and never writes to the grid.
TEST(RetargetConverter, KeepsGapInBitTimesAtNewSpeed) {
    IfgConverter c = windowConverter();
    c.selectUnit(IfgConverter::UnitNsec);
    // At 100 Mb/s one bit time is 10 ns, so 3000 ns is 300 bit times.
    ASSERT_EQ(c.ApplyEntry("3000"), std::nullopt); // 300 bit times at 100 Mb/s
    StreamRows rows;
    rows.fill(row(false, false));
    rows[0] = row(true, true, "2", "0", "100");
    rows[1] = row(true, true, "2", "0", "200");

    ASSERT_EQ(RetargetConverter(rows, 0, c), std::nullopt);
    EXPECT_EQ(c.speedType(), 0);
    EXPECT_EQ(c.GetIFGValue(), 300);
    EXPECT_EQ(c.GetUnitType(), 10);
    // The enabled lengths are 100 and 200, which average to 150 bytes. Adding the 12 bytes of the
    // formula gives (150 + 12) * 8 + 96 = 1392 bits per frame at 10 Mb/s.
    EXPECT_DOUBLE_EQ(c.maxPktRate(), 10'000'000.0 / ((150 + 12) * 8 + 96));
    EXPECT_EQ(rows[0].frameGap, "96"); // the grid is not changed

    // Without enabled streams the converter takes 60-byte frames.
    rows[0].enable = rows[1].enable = false;
    ASSERT_EQ(RetargetConverter(rows, 1, c), std::nullopt);
    EXPECT_EQ(c.speedType(), 1);
    EXPECT_EQ(c.GetIFGValue(), 300);
    // With 60-byte frames, (60 + 12) * 8 + 96 = 672 bits per frame at 100 Mb/s.
    EXPECT_DOUBLE_EQ(c.maxPktRate(), 100'000'000.0 / 672);
}

} // namespace
