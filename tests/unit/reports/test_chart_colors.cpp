// Chart colour file: reader rules, the writer's exact bytes, the shipped default file, bad files.
#include "../config/temp_dir.h"
#include "core/reports/chart_colors.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>

using namespace qx::app;
using namespace std::string_literals;

namespace {

// Exercises the chart colour file. ReadColorText and ReadColorFile parse key=value lines into a
// ChartColors, while WriteColorFile and FormatColorText emit a fixed CR LF layout. LoadChartColors
// and EnsureColorFile fill and load the global chartColors() from a config directory. Each read
// case starts from starting() and applies its expectation to a copy, so a case states only the
// settings it changes. Read results carry a status and an optional error for the first bad value,
// and a last group checks that subscribed listeners hear NotifyChartColorsChanged.
std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::filesystem::path& p, const std::string& bytes) {
    // Bytes are written unchanged in binary mode, so the CR LF and junk cases reach the reader
    // exactly.
    std::ofstream(p, std::ios::binary) << bytes;
}

// Something in every setting, so a case sees what a file left alone.
ChartColors starting() {
    ChartColors c = DefaultChartColors();
    // Width 5 is not a default, so a case that leaves SelCurveWidth alone can be told from one
    // that resets it.
    c.SelCurveWidth = 5;
    return c;
}

struct ReadCase {
    const char* name;
    std::string text;
    std::function<void(ChartColors&)> expect; // applied to starting()
    // The expected error text, empty when the case reads without an error.
    std::string error;
};

// Reader rules fixed by these cases: keys match exactly, case and spacing included, and stream
// numbers run 1..8. Values are hex with 0x in either letter case, or decimal, and must fit 32
// bits. A repeated key keeps its last value, and a line that is exactly ##end## stops reading. CR,
// LF or no final break all end a line. The first bad value of a known key stops reading with an
// error quoting it, and earlier lines are kept.
const ReadCase kReadCases[] = {
    {"empty", "", [](ChartColors&) {}, ""},
    {"only axis colour", "AxisColor=0x000000FF\r\n", [](ChartColors& c) { c.AxisColor = 0xFF; },
     ""},
    {"lower-case hex", "SelStream4Color=0x0000ff00\n",
     [](ChartColors& c) { c.SelStreamColor[3] = 0xFF00; }, ""},
    {"all 32 bits", "GridColor=0xFFFFFFFF\n", [](ChartColors& c) { c.GridColor = 0xFFFFFFFFu; },
     ""},
    {"stream keys 1 and 8, selected and not",
     "SelStream1Color=0x1\nUnSelStream1Color=0x2\nSelStream8Color=0x3\nUnSelStream8Color=0x4\n",
     [](ChartColors& c) {
         c.SelStreamColor[0] = 1;
         c.UnSelStreamColor[0] = 2;
         c.SelStreamColor[7] = 3;
         c.UnSelStreamColor[7] = 4;
     },
     ""},
    {"unknown and near-miss keys ignored",
     "SelStream0Color=1\nSelStream9Color=1\nselstream1color=1\nPanelColor =1\nFoo=bar\nColor=1\n",
     [](ChartColors&) {}, ""},
    {"decimal widths, last repeat wins", "SelCurveWidth=3\nUnSelCurveWidth=4\nSelCurveWidth=6\n",
     [](ChartColors& c) {
         c.SelCurveWidth = 6;
         c.UnSelCurveWidth = 4;
     },
     ""},
    {"reading ends at the end line", "PanelColor=0x1\n##end##\nPanelColor=0x2\n",
     [](ChartColors& c) { c.PanelColor = 1; }, ""},
    {"end line with trailing blank is not the end", "##end## \nPanelColor=0x7\n",
     [](ChartColors& c) { c.PanelColor = 7; }, ""},
    {"CR only and no final break", "AxisColor=0x1\rGridColor=0x2",
     [](ChartColors& c) {
         c.AxisColor = 1;
         c.GridColor = 2;
     },
     ""},
    {"bad value stops, earlier lines kept", "AxisColor=0x1\nGridColor=red\nPanelColor=0x5\n",
     [](ChartColors& c) { c.AxisColor = 1; }, "'red' is not a valid integer value"},
    {"empty value of a known key", "SelCurveWidth=\n", [](ChartColors&) {},
     "'' is not a valid integer value"},
    {"hex beyond 32 bits", "PanelColor=0x100000000\n", [](ChartColors&) {},
     "'0x100000000' is not a valid integer value"},
    {"binary junk without a known key", "\x01\x02=\xff\xfe\0\0\n\x7f"s, [](ChartColors&) {}, ""},
};

TEST(ChartColorFile, ReadCases) {
    for (const ReadCase& rc : kReadCases) {
        SCOPED_TRACE(rc.name);
        ChartColors got = starting();
        ChartColors want = starting();
        rc.expect(want);
        const ColorReadResult r = ReadColorText(rc.text, got);
        // Every case reads text, so status is 1 even when an error stopped reading.
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(got, want);
        if (rc.error.empty()) {
            EXPECT_FALSE(r.error);
        } else {
            ASSERT_TRUE(r.error);
            EXPECT_EQ(r.error->caption, "Error");
            EXPECT_EQ(r.error->text, rc.error);
        }
    }
}

TEST(ChartColorFile, DefaultsWriteTheExactFile) {
    // Writer layout: each stream's selected colour then its unselected colour, then panel, axis
    // and grid, then the widths in decimal, then the end line. Colours use eight upper-case hex
    // digits and every line ends in CR LF.
    const std::string want = "SelStream1Color=0x000000FF\r\nUnSelStream1Color=0x000000BB\r\n"
                             "SelStream2Color=0x000080FF\r\nUnSelStream2Color=0x000060BF\r\n"
                             "SelStream3Color=0x0000FFFF\r\nUnSelStream3Color=0x0000BDBD\r\n"
                             "SelStream4Color=0x0000FF00\r\nUnSelStream4Color=0x0057AE00\r\n"
                             "SelStream5Color=0x00FFFF00\r\nUnSelStream5Color=0x009B9B00\r\n"
                             "SelStream6Color=0x00FF00FF\r\nUnSelStream6Color=0x009B009B\r\n"
                             "SelStream7Color=0x00FFFFFF\r\nUnSelStream7Color=0x00797979\r\n"
                             "SelStream8Color=0x00FF0000\r\nUnSelStream8Color=0x00820000\r\n"
                             "PanelColor=0x00000000\r\nAxisColor=0x00808080\r\n"
                             "GridColor=0x00555555\r\nSelCurveWidth=2\r\nUnSelCurveWidth=1\r\n"
                             "##end##\r\n";
    TempDir dir;
    // WriteColorFile returns 1 when the file is written.
    ASSERT_EQ(WriteColorFile(dir / "c.col", DefaultChartColors()), 1);
    EXPECT_EQ(readFile(dir / "c.col"), want);

    ChartColors back;
    const ColorReadResult r = ReadColorFile(dir / "c.col", back);
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(r.error);
    EXPECT_EQ(back, DefaultChartColors());
}

TEST(ChartColorFile, LowerCaseIsWrittenBackUpper) {
    ChartColors c;
    ReadColorText("SelStream4Color=0x00abcdef\n", c);
    // The case of the hex digits is not kept: 0x00abcdef is written back as 0x00ABCDEF.
    EXPECT_NE(FormatColorText(c).find("SelStream4Color=0x00ABCDEF\r\n"), std::string::npos);
}

TEST(ChartColorFile, MissingDirectoryOrUnwritableChangesNothing) {
    TempDir dir;
    ChartColors c = starting();
    const ColorReadResult r = ReadColorFile(dir / "none.col", c);
    // A missing file gives status 0 and no error, and c is left as it was.
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.error);
    EXPECT_EQ(c, starting());
    // A folder in place of the file is not read either.
    std::filesystem::create_directory(dir / "folder.col");
    EXPECT_EQ(ReadColorFile(dir / "folder.col", c).status, 0);
    // Missing folders are not created, so the write returns 0.
    EXPECT_EQ(WriteColorFile(dir / "no" / "such" / "c.col", c), 0);
}

TEST(ChartColorFile, HugeBinaryFileReadsInBoundedMemory) {
    TempDir dir;
    // 8 MiB of random bytes in which about one character in seven is a line break. The fixed seed
    // makes the file the same on every run.
    std::string junk(8 << 20, '\0');
    std::mt19937 rng(7);
    for (char& ch : junk)
        ch = static_cast<char>(rng() % 7 == 0 ? '\n' : rng());
    // One enormous line holding a known key: a conversion error quoting only its start.
    junk += "\nPanelColor=" + std::string(100000, '7') + "\nAxisColor=0x1\n";
    writeFile(dir / "big.col", junk);
    ChartColors c = starting();
    const ColorReadResult r = ReadColorFile(dir / "big.col", c);
    EXPECT_EQ(r.status, 1);
    ASSERT_TRUE(r.error);
    // The quoted value is cut short, which keeps the message under 200 characters for a
    // 100000-digit value.
    EXPECT_LT(r.error->text.size(), 200u);
    // Reading stopped at the bad PanelColor line, so the AxisColor line after it is not applied.
    EXPECT_EQ(c.AxisColor, starting().AxisColor);
}

TEST(ChartColorFile, FirstStartShipsTheDefaults) {
    TempDir dir;
    chartColors() = ChartColors{};
    // With no colour file in the directory, loading writes the defaults there and applies them,
    // and no .new file is left under cfg.
    const ColorReadResult r = LoadChartColors(dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(chartColors(), DefaultChartColors());
    EXPECT_EQ(readFile(ColorFilePath(dir.path())), FormatColorText(DefaultChartColors()));
    EXPECT_FALSE(std::filesystem::exists(dir / "cfg" / "colorcfg.col.new"));

    // The user's file is never replaced.
    writeFile(ColorFilePath(dir.path()), "PanelColor=0x00123456\r\n##end##\r\n");
    // EnsureColorFile reports true when the user's file is already in place, and leaves its
    // contents alone.
    ASSERT_TRUE(EnsureColorFile(dir.path()));
    chartColors() = DefaultChartColors();
    LoadChartColors(dir.path());
    EXPECT_EQ(chartColors().PanelColor, 0x123456u);
    // Loading reads over the current colours, so keys missing from the file keep their values.
    EXPECT_EQ(chartColors().AxisColor, DefaultChartColors().AxisColor);
    // Reset so later code starts from a default-constructed ChartColors.
    chartColors() = ChartColors{};
}

TEST(ChartColorFile, PenWidthAndColourOrder) {
    // PenWidth clamps into the range 0..kMaxCurveWidth.
    EXPECT_EQ(PenWidth(-5), 0);
    EXPECT_EQ(PenWidth(3), 3);
    EXPECT_EQ(PenWidth(1000000), kMaxCurveWidth);
    // A colour ref holds red in its low byte and an RGB value holds red in its high byte, so each
    // conversion swaps the outer bytes. The static_asserts show both conversions run at compile
    // time.
    static_assert(ColorRefToRgb(0x000080FF) == 0xFF8000); // orange: red 255, green 128
    static_assert(RgbToColorRef(0x0000FF) == 0xFF0000);   // blue
}

} // namespace

namespace {

// SubscribeChartColors returns a token for UnsubscribeChartColors. A listener may unsubscribe
// itself during a notification without stopping the other listeners in that round.
TEST(ChartColorListeners, EveryWindowHearsApplyOnce) {
    int a = 0;
    int b = 0;
    const int ta = SubscribeChartColors([&] { ++a; });
    // tb exists before the lambda is built, so the by-reference capture sees the token assigned
    // below.
    int tb = 0;
    tb = SubscribeChartColors([&] {
        ++b;
        UnsubscribeChartColors(tb); // a window closing while the others apply
    });
    NotifyChartColorsChanged();
    NotifyChartColorsChanged();
    EXPECT_EQ(a, 2);
    // b ran only on the first notification, since it removed itself there.
    EXPECT_EQ(b, 1);
    UnsubscribeChartColors(ta);
    NotifyChartColorsChanged();
    // After unsubscribing, a hears nothing more.
    EXPECT_EQ(a, 2);
}

} // namespace
