// What a saved report viewer shows, computed from its log grid without widgets: the rate curves,
// the latency bars, the start and end times and the three result tables.
#pragma once

#include "core/config/error_message.h"
#include "core/reports/report_file.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace qx::app {

// The texts of the viewer's three tables, data cells only: rows 0..7 are streams 1..8, row 8 the
// "Total" (or "Average") row.
struct ViewerTables {
    std::array<std::array<std::string, 2>, 9> tx; // Tx Packet Rate, Tx Line Rate
    std::array<std::array<std::string, 3>, 9> rx; // Rx Packet Rate, Rx Line Rate, Loss Rate
    std::array<std::string, 9> latency;           // Latency (ms)

    bool operator==(const ViewerTables&) const = default;
};

struct ViewerPoint {
    double x;
    double y;
};

struct ViewerData {
    int rowTotal = 0; // rows of the log grid (data rows + 1)
    std::vector<std::string> realTimeLabels;
    std::vector<std::string> elapsedTimeLabels;
    std::array<std::vector<ViewerPoint>, kStreamCount> ratePoints; // per stream, x = data row - 1
    std::array<std::optional<double>, kStreamCount>
        latencyBars; // set where the last row is not "N/A"
    std::string startTime;
    std::string endTime;
    ViewerTables tables;
    bool tablesFilled = false;
    // A cell that is neither "N/A" nor a number: the build stopped there; what was built before
    // it is kept (points, labels), later steps are skipped.
    std::optional<ErrorMessage> error;
};

// RebuildViewer's computation: labels and curve points from every data row, bars from the last
// row's latencies, start and end times, then FillViewerTables.
ViewerData BuildViewerData(const ReportLog& log);

// The tables from the last data row: cells copied as they stand, "N/A" included; totals over
// the cells that are not "N/A" (packet rates as 64-bit integers, line and loss rates with 2
// decimals, the latency average with 3, "N/A" when every latency is "N/A").
std::optional<ErrorMessage> FillViewerTables(const ReportLog& log, int row, ViewerTables& out);

// The bottom axis range when "Full Range" is checked: 0..rowTotal from 61 rows, else none
// (the axis stays as it is).
std::optional<int> FullRangeMaximum(int rowTotal);

} // namespace qx::app
