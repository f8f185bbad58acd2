// Viewer slots, the log-saving interval, the alarm file and the colour dialog's swatches.
#include "../config/temp_dir.h"
#include "core/reports/aux_settings.h"
#include "core/reports/report_slots.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace qx::app;

namespace {

// Checks the report viewer slot table, the log-saving interval check and key filter, the alarm
// file writer and the colour dialog's swatch mapping against fixed inputs. ReportSlots works over
// a Table passed in, so after releases the slot paths can be read straight from that table. The
// error results carry a caption and a text, and a falsy result means success.
TEST(ReportSlots, LowestFreeSlotOneViewerPerPath) {
    ReportSlots::Table table;
    ReportSlots s(table);
    EXPECT_EQ(s.take("/a.csv"), 0);
    EXPECT_EQ(s.take("/b.csv"), 1);
    EXPECT_EQ(s.take("/a.csv"), std::nullopt); // already open
    // An empty path never takes a slot.
    EXPECT_EQ(s.take(""), std::nullopt);
    // Slot tops step by 20 starting from 20: slot 0 is at 20 and slot 1 at 40.
    EXPECT_EQ(ReportSlots::top(1) - ReportSlots::top(0), 20);
    EXPECT_EQ(ReportSlots::top(0), 20);
    s.release(0);
    // take hands out the lowest free slot, so the freed slot 0 is used before 2.
    EXPECT_EQ(s.take("/c.csv"), 0); // slot 0 reused
    EXPECT_EQ(s.take("/a.csv"), 2); // the closed path opens again
    for (int i = 3; i < kReportSlots; ++i)
        ASSERT_EQ(s.take("/r" + std::to_string(i)), i);
    EXPECT_EQ(s.openCount(), kReportSlots);
    EXPECT_EQ(s.take("/full.csv"), std::nullopt);
    // Only an in-range release frees a slot. Releasing -1 or kReportSlots is ignored, and slot 58
    // keeps its path.
    s.release(57);
    s.release(-1);
    s.release(kReportSlots);
    EXPECT_EQ(s.path(57), "");
    EXPECT_EQ(table[58], "/r58");
    EXPECT_EQ(s.take("/full.csv"), 57);
}

TEST(SaveLogInterval, Bounds) {
    const std::pair<const char*, const char*> cases[] = {
        {"59", "Input value of interval is wrong!"},
        {"60", nullptr},
        {"1800", nullptr},
        {"3600", nullptr},
        {"3601", "Input value of interval is wrong!"},
        {"0", "Input value of interval is wrong!"},
        {" 600", nullptr}, // the space bar passes the key filter
        {"   ", "Input value of interval is wrong!"},
        {"", "Please input value interval!"},
    };
    // The accepted range is 60 to 3600 inclusive. A leading blank is tolerated, but blanks alone
    // count as a wrong value, and empty text gets its own prompt.
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        const auto e = CheckSaveLogInterval(text);
        if (!message) {
            EXPECT_FALSE(e);
            continue;
        }
        ASSERT_TRUE(e);
        EXPECT_EQ(e->caption, "Error");
        EXPECT_EQ(e->text, message);
    }
    // The key filter passes digits, backspace and space, and refuses letters and the minus sign.
    EXPECT_TRUE(SaveLogIntervalKeyAllowed(U'7'));
    EXPECT_TRUE(SaveLogIntervalKeyAllowed(U'\b'));
    EXPECT_TRUE(SaveLogIntervalKeyAllowed(U' '));
    EXPECT_FALSE(SaveLogIntervalKeyAllowed(U'a'));
    EXPECT_FALSE(SaveLogIntervalKeyAllowed(U'-'));
}

TEST(AlarmFile, LinesWithCrLfAndAClearErrorWhenUnwritable) {
    TempDir dir;
    // Every line, empty ones and the last one included, ends in CR LF.
    ASSERT_FALSE(SaveAlarmFile(dir / "a", {"one", "", "three"}));
    std::ifstream in(dir / "a", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "one\r\n\r\nthree\r\n");
    // The parent folder does not exist, so the write fails and the message names the path.
    const auto e = SaveAlarmFile(dir / "missing" / "a.alm", {"x"});
    ASSERT_TRUE(e);
    EXPECT_EQ(e->caption, "Error");
    EXPECT_NE(e->text.find("missing/a.alm"), std::string::npos);
}

TEST(ColorSwatches, OrderWidthsAndRoundTrip) {
    EXPECT_EQ(SwatchCaption(0), "Selected Stream 1 Curve");
    EXPECT_EQ(SwatchCaption(15), "Unselected Stream 8 Curve");
    EXPECT_EQ(SwatchCaption(16), "Chart Panel Color");
    EXPECT_EQ(SwatchName(9), "UnSelStream2Color");
    EXPECT_EQ(SwatchName(18), "GridColor");

    // For the defaults a width index is width − 1: selected width 2 gives 1 and unselected width 1
    // gives 0.
    const ColorSwatches d = SwatchesFromColors(DefaultChartColors());
    EXPECT_EQ(d.colors[1], 0x000080FFu);
    EXPECT_EQ(d.colors[11], 0x0057AE00u);
    EXPECT_EQ(d.selWidthIndex, 1);
    EXPECT_EQ(d.unselWidthIndex, 0);
    EXPECT_EQ(ColorsFromSwatches(d, ChartColors{}), DefaultChartColors());

    // Before any colour file: black, no width selected; applying that keeps widths 0.
    const ColorSwatches black = SwatchesFromColors(ChartColors{});
    EXPECT_EQ(black.selWidthIndex, -1);
    // Index −1 yields width 0 rather than the base's width.
    EXPECT_EQ(ColorsFromSwatches(black, DefaultChartColors()), ChartColors{});
    ChartColors odd;
    odd.SelCurveWidth = 9;
    // Width 9, like width 0, selects no entry.
    EXPECT_EQ(SwatchesFromColors(odd).selWidthIndex, -1);
}

} // namespace
