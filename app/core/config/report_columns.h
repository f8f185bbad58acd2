// The test report's columns, in one table: the writer (core/execute/report.cpp), the reader and
// the viewer (core/reports/) and the verdict take names, order and positions from here only.
// It lives beside the other file formats at the bottom of the core, where both the run engine
// that writes a report and the reports area that reads one can include it.
//
// A row is the date, the real time and the elapsed time, then six groups of one column per
// stream: group g, stream i (0..7) is column 3 + 8 * g + i.
#pragma once

#include "core/config/test_config.h"

#include <array>
#include <string>
#include <string_view>

namespace qx::app {

enum class ReportGroup { TxPacketRate, TxLineRate, RxPacketRate, RxLineRate, LossRate, Latency };

struct ReportGroupFormat {
    ReportGroup group;
    std::string_view name; // the header is "Stream <n> " + name
    int decimals;          // -1: an integer
};

// In the order of the row.
inline constexpr std::array<ReportGroupFormat, 6> kReportGroups{{
    {ReportGroup::TxPacketRate, "TxPacketRate (packet/sec)", -1},
    {ReportGroup::TxLineRate, "TxLineRate (Mb/sec)", 2},
    {ReportGroup::RxPacketRate, "RxPacketRate  (packet/sec)", -1},
    {ReportGroup::RxLineRate, "RxLineRate (Mb/sec)", 2},
    {ReportGroup::LossRate, "LossRate (Mb/sec)", 2},
    {ReportGroup::Latency, "Latency (ms)", 3},
}};

constexpr bool ReportGroupsInOrder() {
    for (size_t i = 0; i < kReportGroups.size(); ++i)
        if (static_cast<size_t>(kReportGroups[i].group) != i)
            return false;
    return true;
}
static_assert(ReportGroupsInOrder());

inline constexpr int kReportDateColumn = 0;
inline constexpr int kReportRealTimeColumn = 1;
inline constexpr int kReportElapsedTimeColumn = 2;
inline constexpr std::array<std::string_view, 3> kReportLeadingNames{"Date", "Real Time",
                                                                     "Elapsed Time"};
inline constexpr int kReportFirstStreamColumn = static_cast<int>(kReportLeadingNames.size());
inline constexpr int kReportColumns =
    kReportFirstStreamColumn + static_cast<int>(kReportGroups.size()) * kStreamCount;
static_assert(kReportColumns == 51);

// What a cell holds for a stream that is off (or a latency not measured).
inline constexpr std::string_view kReportNotAvailable = "N/A";
// The names are joined with ", " in the column-header line, which therefore starts so.
inline constexpr std::string_view kReportColumnLineStart = "Date,";

constexpr const ReportGroupFormat& ReportGroupOf(ReportGroup g) {
    return kReportGroups[static_cast<size_t>(g)];
}

// The column of stream `stream` (0..7) in group g.
constexpr int ReportColumn(ReportGroup g, int stream) {
    return kReportFirstStreamColumn + static_cast<int>(g) * kStreamCount + stream;
}

// The header of column 0..50.
inline std::string ReportColumnName(int column) {
    if (column < kReportFirstStreamColumn)
        return std::string(kReportLeadingNames[static_cast<size_t>(column)]);
    const int k = column - kReportFirstStreamColumn;
    return "Stream " + std::to_string(k % kStreamCount + 1) + " " +
           std::string(kReportGroups[static_cast<size_t>(k / kStreamCount)].name);
}

} // namespace qx::app
