/*
 * Turns a ReportLog into what a saved report viewer shows. BuildViewerData walks every data row
 * for time labels and Rx line rate points, reads the last row's latencies into bars and forms the
 * start and end times. It then calls FillViewerTables, which copies the last row's cells and adds
 * one total per group through groupTotal. Any cell that is neither "N/A" nor a number stops the
 * work with its conversion error.
 */
#include "core/reports/viewer_model.h"

#include "core/config/float_format.h"
#include "core/config/str_to_float.h"
#include "core/config/str_to_int.h"

namespace qx::app {

namespace {

// Sums the cells of one column group of a row that are not "N/A".
std::optional<ErrorMessage> sumInts(const ReportLog& log, int row, ReportGroup g, int64_t& sum) {
    sum = 0;
    for (int s = 0; s < kStreamCount; ++s) {
        const std::string_view c = log.cell(ReportColumn(g, s), row);
        if (IsNotAvailable(c))
            continue;
        const std::optional<int64_t> v = ReportCellToInt(c);
        if (!v)
            return IntConversionError(c);
        // Wraps like the 64-bit sum it stands for instead of overflowing.
        sum = static_cast<int64_t>(static_cast<uint64_t>(sum) + static_cast<uint64_t>(*v));
    }
    return std::nullopt;
}

std::optional<ErrorMessage> sumFloats(const ReportLog& log, int row, ReportGroup g, double& sum,
                                      int& count) {
    sum = 0;
    count = 0;
    for (int s = 0; s < kStreamCount; ++s) {
        const std::string_view c = log.cell(ReportColumn(g, s), row);
        if (IsNotAvailable(c))
            continue;
        const std::optional<double> v = ReportCellToFloat(c);
        if (!v)
            return FloatConversionError(c);
        sum += *v;
        ++count;
    }
    return std::nullopt;
}

// The "Total" row's cell of a group (for the latency the "Average").
std::optional<ErrorMessage> groupTotal(const ReportLog& log, int row, const ReportGroupFormat& g,
                                       std::string& out) {
    // A negative decimals marks an integer group, summed as int64_t and printed as a whole number;
    // the other groups are summed as doubles.
    if (g.decimals < 0) {
        int64_t sum = 0;
        if (auto e = sumInts(log, row, g.group, sum))
            return e;
        out = std::to_string(sum);
        return std::nullopt;
    }
    double sum = 0;
    int count = 0;
    if (auto e = sumFloats(log, row, g.group, sum, count))
        return e;
    // Only latency is averaged, over the cells that are not "N/A": 1.5, N/A and 2.5 give 4 / 2 =
    // 2, printed with the group's decimals. Other groups print the sum, which is 0 when every cell
    // is "N/A".
    if (g.group != ReportGroup::Latency)
        out = FormatFixed(sum, g.decimals);
    else
        out = count == 0 ? std::string(kReportNotAvailable) : FormatFixed(sum / count, g.decimals);
    return std::nullopt;
}

// Where a group's cells go in the viewer's tables; row 8 is the total.
std::string& tableCell(ViewerTables& t, ReportGroup g, size_t row) {
    switch (g) {
    case ReportGroup::TxPacketRate:
        return t.tx[row][0];
    case ReportGroup::TxLineRate:
        return t.tx[row][1];
    case ReportGroup::RxPacketRate:
        return t.rx[row][0];
    case ReportGroup::RxLineRate:
        return t.rx[row][1];
    case ReportGroup::LossRate:
        return t.rx[row][2];
    case ReportGroup::Latency:
        break;
    }
    // Latency leaves the switch and lands in the single latency column.
    return t.latency[row];
}

} // namespace

std::optional<ErrorMessage> FillViewerTables(const ReportLog& log, int row, ViewerTables& t) {
    // All cells are copied before any total is computed. A conversion error therefore still leaves
    // every copied cell and the totals of the groups before the failing one, and out is not
    // cleared first.
    for (const ReportGroupFormat& g : kReportGroups)
        for (int s = 0; s < kStreamCount; ++s)
            tableCell(t, g.group, static_cast<size_t>(s)) = log.cell(ReportColumn(g.group, s), row);
    for (const ReportGroupFormat& g : kReportGroups)
        if (auto e = groupTotal(log, row, g, tableCell(t, g.group, kStreamCount)))
            return e;
    return std::nullopt;
}

ViewerData BuildViewerData(const ReportLog& log) {
    ViewerData d;
    d.rowTotal = log.rowCount();
    // An empty log, or one holding only the column-header line, gives nothing but rowTotal.
    if (d.rowTotal <= 1)
        return d;
    const int last = d.rowTotal - 1;
    d.realTimeLabels.reserve(static_cast<size_t>(last));
    d.elapsedTimeLabels.reserve(static_cast<size_t>(last));
    for (int r = 1; r <= last; ++r) {
        d.realTimeLabels.emplace_back(log.cell(kReportRealTimeColumn, r));
        d.elapsedTimeLabels.emplace_back(log.cell(kReportElapsedTimeColumn, r));
        for (int s = 0; s < kStreamCount; ++s) {
            const std::string_view c = log.cell(ReportColumn(ReportGroup::RxLineRate, s), r);
            // A stream's "N/A" row adds no point, so its curve just has fewer points. x stays r -
            // 1, so the first data row sits at 0.
            if (IsNotAvailable(c))
                continue;
            const std::optional<double> y = ReportCellToFloat(c);
            if (!y) {
                d.error = FloatConversionError(c);
                return d;
            }
            d.ratePoints[static_cast<size_t>(s)].push_back({double(r - 1), *y});
        }
    }
    for (int s = 0; s < kStreamCount; ++s) {
        const std::string_view c = log.cell(ReportColumn(ReportGroup::Latency, s), last);
        if (IsNotAvailable(c))
            continue;
        const std::optional<double> v = ReportCellToFloat(c);
        if (!v) {
            d.error = FloatConversionError(c);
            return d;
        }
        d.latencyBars[static_cast<size_t>(s)] = *v;
    }
    // Each time joins the date cell and the real-time cell of the first or last data row with a
    // space.
    d.startTime = std::string(log.cell(kReportDateColumn, 1)) + " " + d.realTimeLabels.front();
    d.endTime = std::string(log.cell(kReportDateColumn, last)) + " " + d.realTimeLabels.back();
    d.error = FillViewerTables(log, last, d.tables);
    d.tablesFilled = !d.error;
    return d;
}

std::optional<int> FullRangeMaximum(int rowTotal) {
    // From 61 log rows (60 data rows) the axis runs to rowTotal: 61 gives 61, while 60 gives none.
    if (rowTotal >= 61)
        return rowTotal;
    return std::nullopt;
}

} // namespace qx::app
