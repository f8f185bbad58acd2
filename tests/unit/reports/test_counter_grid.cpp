// The counter window's grid: names and colours, formats, stale zeros, totals, alignment and
// highlight, driven by statistics records.
#include "core/reports/counter_grid.h"

#include <gtest/gtest.h>

using namespace qx::app;
using qx::stats::PortStat;

namespace {

// Checks the pure functions behind the counter grid, using two fixed locales and a sample PortStat
// from record(). Row labels, colours and headers are checked first. Then one port record becomes a
// column of display texts for a given link code and "current" flag, and UpdateCurrent decides from
// report times whether a port's rates are still current. CounterGridModel::refresh combines two
// ports into a grid whose total column is summed from the texts the ports show. Cell alignment and
// background are pure functions of the cell's row and column and the selected cell.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);
const QLocale kGerman(QLocale::German, QLocale::Germany);

// Each checked row gets its own distinct value: rates in rows 2 to 7, RxPkt in row 8,
// RxStreamByte[7] in row 27, TxStreamPkt[0] in row 28, CrcError in row 48 and UnicastBytes in row
// 56. TxUtilization 0.004 is picked so that two decimals round it to 0.00.
PortStat record() {
    PortStat p{};
    p.RxPktRate = 148810;
    p.RxByteRate = 9523840;
    p.RxUtilization = 50;
    p.TxPktRate = 7;
    p.TxByteRate = 448;
    p.TxUtilization = 0.004f;
    p.RxPkt = 1234567;
    p.CrcError = 1000;
    p.RxStreamByte[7] = 42;
    p.TxStreamPkt[0] = 5;
    p.UnicastBytes = 99;
    p.LastReportTime = 100;
    return p;
}

TEST(CounterGrid, NamesColoursAndHeaders) {
    struct Case {
        int row;
        const char* name;
        std::optional<uint32_t> color;
    };
    // Each colour band is listed by its first and last row, so a shifted band boundary shows up as
    // a failing row.
    const Case cases[] = {
        {1, "Link Status", std::nullopt},
        {2, "Receive Packet Rate", 0x0000FF},
        {7, "Transmit Utilization", 0x0000FF},
        {8, "Receive Packet", 0x008000},
        {12, "Receive Stream1 Packet", 0x800080},
        {27, "Receive Stream8 Byte", 0x800080},
        {28, "Transmit Stream1 Packet", 0x808000},
        {43, "Transmit Stream8 Byte", 0x808000},
        {45, "Vlan", 0x804000},
        {46, "IP Checksum Error", 0xFF0000},
        {50, "Dribble Error", 0xFF0000},
        {51, "Broadcast", 0xFF8000},
        {56, "Unicast(bytes)", 0xFF8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(CounterRow(c.row).name, c.name);
        EXPECT_EQ(CounterRow(c.row).nameColor, c.color);
    }
    // Row 57 is past the last named row and gives an empty name; header column 3 is the total
    // column, and its text counts the two ports.
    EXPECT_EQ(CounterRow(57).name, "");
    EXPECT_EQ(CounterHeader(0), "Port #");
    EXPECT_EQ(CounterHeader(3), "Total: 2 ports");
}

TEST(CounterGrid, LinkStatusTexts) {
    // In these cases 4 to 7 read like 0 to 3, so bit 2 does not matter, while 8 and 255 both read
    // as Link Down.
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "10 HALF"},  {4, "10 HALF"},  {1, "10 FULL"},  {5, "10 FULL"},     {2, "100 HALF"},
        {6, "100 HALF"}, {3, "100 FULL"}, {7, "100 FULL"}, {255, "Link Down"}, {8, "Link Down"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(LinkStatusText(code), text) << code;
}

TEST(CounterGrid, PortColumnFormatsAndStaleZeros) {
    // Link code 7 with current set: integers get the locale's group separators and utilizations
    // get two decimals, so 148810 becomes 148,810 and 0.004 becomes 0.00.
    const CounterColumnTexts cur = CounterPortColumn(record(), 7, true, kEnglish);
    EXPECT_EQ(cur[1], "100 FULL");
    EXPECT_EQ(cur[2], "148,810");
    EXPECT_EQ(cur[3], "9,523,840");
    EXPECT_EQ(cur[4], "50.00");
    EXPECT_EQ(cur[7], "0.00");
    EXPECT_EQ(cur[8], "1,234,567");
    EXPECT_EQ(cur[27], "42");
    EXPECT_EQ(cur[28], "5");
    EXPECT_EQ(cur[48], "1,000");
    EXPECT_EQ(cur[56], "99");

    // When the port is not current, the rate rows 2 to 7 show zero, as 0 for integer rows and 0.00
    // for utilizations, while accumulated counters keep their values.
    const CounterColumnTexts stale = CounterPortColumn(record(), 255, false, kEnglish);
    EXPECT_EQ(stale[1], "Link Down");
    for (int r : {2, 3, 5, 6})
        EXPECT_EQ(stale[r], "0") << r;
    EXPECT_EQ(stale[4], "0.00");
    EXPECT_EQ(stale[7], "0.00");
    EXPECT_EQ(stale[8], "1,234,567"); // counters whatever the state

    // The locale's separators; 15 significant digits.
    EXPECT_EQ(CounterPortColumn(record(), 3, true, kGerman)[2], "148.810");
    EXPECT_EQ(CounterPortColumn(record(), 3, true, kGerman)[4], "50,00");
    // Formatting keeps only 15 significant digits: 1234567890123456789 rounds to
    // 1234567890123460000 before grouping.
    EXPECT_EQ(FormatCounter(1234567890123456789.0, 0, kEnglish), "1,234,567,890,123,460,000");
}

// Trace: the first call is true even at time 0, and a repeated 0 is false. A new time 10 is true,
// its first repeat is still true, and later repeats are false until the time changes to 11.
TEST(CounterGrid, CurrentThenOneMoreRefreshThenStale) {
    CounterPortState s;
    // No report at all: the first refresh still counts as current.
    EXPECT_TRUE(UpdateCurrent(s, 0));
    EXPECT_FALSE(UpdateCurrent(s, 0));
    EXPECT_TRUE(UpdateCurrent(s, 10));
    EXPECT_TRUE(UpdateCurrent(s, 10));
    EXPECT_FALSE(UpdateCurrent(s, 10));
    EXPECT_FALSE(UpdateCurrent(s, 10));
    EXPECT_TRUE(UpdateCurrent(s, 11));
}

// Totals are read back from the texts in the same locale, so both locales must give the same sums.
// A text that cannot be read back adds nothing, which is why row 56 shows only A's 99.
TEST(CounterGrid, TotalsFromTheShownTexts) {
    for (const QLocale& loc : {kEnglish, kGerman}) {
        SCOPED_TRACE(loc.name().toStdString());
        PortStat a = record();
        PortStat b = record();
        b.CrcError = 2500;
        b.UnicastBytes = 1'000'000'000'000'000ull; // 16 digits: not read back
        CounterGridModel m;
        CounterGridModel::Grid g = m.refresh(a, 7, b, 3, loc);
        for (int r = 1; r <= 7; ++r)
            EXPECT_EQ(g.total[r], "N/A");
        // 3500 is A's 1000 plus B's 2500 CRC errors, and 2469134 is 2 × 1234567 received packets.
        EXPECT_EQ(g.total[48], FormatCounter(3500, 0, loc));
        EXPECT_EQ(g.total[8], FormatCounter(2469134, 0, loc));
        EXPECT_EQ(g.total[56], "99");
        EXPECT_TRUE(g.currentA && g.currentB);

        // Port B's reports stop: one more refresh with its rates, then zeros; A goes on.
        a.LastReportTime = 101;
        g = m.refresh(a, 7, b, 3, loc);
        EXPECT_TRUE(g.currentB);
        a.LastReportTime = 102;
        g = m.refresh(a, 7, b, 3, loc);
        EXPECT_TRUE(g.currentA);
        EXPECT_FALSE(g.currentB);
        EXPECT_EQ(g.portB[2], "0");
        EXPECT_EQ(g.portA[2], FormatCounter(148810, 0, loc));
        EXPECT_EQ(g.total[48], FormatCounter(3500, 0, loc));
    }
    // The row 20 total uses only the text that reads as a number: "x" adds nothing, so the result
    // is B's 7.
    CounterColumnTexts junk;
    junk.fill("x");
    CounterColumnTexts zero;
    zero.fill("7");
    EXPECT_EQ(CounterTotalColumn(junk, zero, kEnglish)[20], "7");
}

TEST(CounterGrid, AlignmentAndHighlight) {
    EXPECT_EQ(CounterCellAlign(0, 1), CounterAlign::Centre);
    EXPECT_EQ(CounterCellAlign(1, 2), CounterAlign::Centre);
    EXPECT_EQ(CounterCellAlign(2, 1), CounterAlign::Right);
    EXPECT_EQ(CounterCellAlign(7, 3), CounterAlign::Centre);
    EXPECT_EQ(CounterCellAlign(8, 3), CounterAlign::Right);
    EXPECT_EQ(CounterCellAlign(5, 0), CounterAlign::Left);

    // Cell (10, Port B) selected: row 10 of both ports and all of Port B light blue.
    EXPECT_EQ(CounterCellBackground(10, 1, 10, 2), kCounterHighlight);
    EXPECT_EQ(CounterCellBackground(30, 2, 10, 2), kCounterHighlight);
    EXPECT_EQ(CounterCellBackground(30, 1, 10, 2), std::nullopt);
    EXPECT_EQ(CounterCellBackground(10, 3, 10, 2), kCounterTotalBackground);
    // The total column selected keeps its own colour; its row is highlighted in the ports.
    EXPECT_EQ(CounterCellBackground(20, 3, 20, 3), kCounterTotalBackground);
    EXPECT_EQ(CounterCellBackground(20, 1, 20, 3), kCounterHighlight);
    EXPECT_EQ(CounterCellBackground(21, 1, 20, 3), std::nullopt);
    EXPECT_EQ(CounterCellBackground(0, 3, 20, 3), std::nullopt);
}

} // namespace
