// The detailed counter window's grid as plain data: row names and colours, cell texts of both
// ports and their totals, the current/stale rule, alignment and highlight colours.
#pragma once

#include "core/stats/port_stat.h"

#include <QLocale>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qx::app {

inline constexpr int kCounterRows = 57;
inline constexpr int kCounterColumns = 4; // names, Port A, Port B, total
inline constexpr int kCounterTotalColumn = 3;

// Colours are 0xRRGGBB.
inline constexpr uint32_t kCounterTotalBackground = 0xFFD7C1; // 255, 215, 193
inline constexpr uint32_t kCounterHighlight = 0xDAECFE;       // 218, 236, 254

struct CounterRowStyle {
    std::string_view name;
    std::optional<uint32_t> nameColor; // empty: the grid's text colour
};

// Row 0 is the header row ("Port #").
const CounterRowStyle& CounterRow(int row);
// "Port #", "Port A", "Port B", "Total: 2 ports".
std::string_view CounterHeader(int column);

// "10 HALF", "10 FULL", "100 HALF", "100 FULL" for media codes 0..7, else "Link Down".
std::string_view LinkStatusText(uint32_t mediaCode);

// Whole numbers grouped by the locale (15 significant digits), or with two decimals.
std::string FormatCounter(double value, int decimals, const QLocale& locale);

// A port is current when a new report arrived since the previous refresh, and for one more
// refresh after that; then stale until the next report.
struct CounterPortState {
    uint32_t lastSeen = 0;
    uint32_t refreshesWithoutReport = 0;
};
bool UpdateCurrent(CounterPortState& state, uint32_t lastReportTime);

using CounterColumnTexts = std::array<std::string, kCounterRows>; // index = row; row 0 unused

// A port's column: link status, rates (zeros when stale) and counters.
CounterColumnTexts CounterPortColumn(const stats::PortStat& stat, uint32_t mediaCode, bool current,
                                     const QLocale& locale);

// The total column from the two port columns' texts: "N/A" in rows 1..7; rows 8..56 the sum of
// the texts read back as numbers (group separators removed; a text of 16 characters or more, or
// one that does not read, adds nothing), truncated to whole numbers, grouped.
CounterColumnTexts CounterTotalColumn(const CounterColumnTexts& portA,
                                      const CounterColumnTexts& portB, const QLocale& locale);

// Centred, or else right-aligned, for the data columns; column 0 left.
enum class CounterAlign { Left, Centre, Right };
CounterAlign CounterCellAlign(int row, int column);

// Background of a data cell with (selRow, selCol) selected; empty: the window colour.
std::optional<uint32_t> CounterCellBackground(int row, int column, int selRow, int selCol);

// One refresh of the grid: remembers each port's report time across refreshes.
class CounterGridModel {
public:
    struct Grid {
        CounterColumnTexts portA;
        CounterColumnTexts portB;
        CounterColumnTexts total;
        bool currentA = false;
        bool currentB = false;
    };
    // Port A's and B's snapshots and media codes (taken by the caller without a torn read).
    Grid refresh(const stats::PortStat& a, uint32_t mediaA, const stats::PortStat& b,
                 uint32_t mediaB, const QLocale& locale);

private:
    CounterPortState state_[2];
};

} // namespace qx::app
