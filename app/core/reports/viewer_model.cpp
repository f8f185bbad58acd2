#include "core/reports/viewer_model.h"

#include "core/config/float_format.h"
#include "core/config/str_to_float.h"
#include "core/config/str_to_int.h"

namespace qx::app {

namespace {

constexpr int kRealTimeColumn = 1;
constexpr int kElapsedTimeColumn = 2;
constexpr int kRxLineRateColumn = 26; // + stream 1..8
constexpr int kLatencyColumn = 42;    // + stream 1..8

// Sums the cells of one column group of a row that are not "N/A".
std::optional<ErrorMessage> sumInts(const ReportLog& log, int row, int first, int64_t& sum) {
    sum = 0;
    for (int s = 1; s <= 8; ++s) {
        const std::string_view c = log.cell(first + s, row);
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

std::optional<ErrorMessage> sumFloats(const ReportLog& log, int row, int first, double& sum,
                                      int& count) {
    sum = 0;
    count = 0;
    for (int s = 1; s <= 8; ++s) {
        const std::string_view c = log.cell(first + s, row);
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

} // namespace

std::optional<ErrorMessage> FillViewerTables(const ReportLog& log, int row, ViewerTables& t) {
    for (int s = 1; s <= 8; ++s) {
        const size_t i = static_cast<size_t>(s - 1);
        t.tx[i][0] = log.cell(2 + s, row);
        t.tx[i][1] = log.cell(10 + s, row);
        t.rx[i][0] = log.cell(18 + s, row);
        t.rx[i][1] = log.cell(26 + s, row);
        t.rx[i][2] = log.cell(34 + s, row);
        t.latency[i] = log.cell(42 + s, row);
    }
    int64_t isum = 0;
    double fsum = 0;
    int count = 0;
    if (auto e = sumInts(log, row, 2, isum))
        return e;
    t.tx[8][0] = std::to_string(isum);
    if (auto e = sumFloats(log, row, 10, fsum, count))
        return e;
    t.tx[8][1] = FormatFixed(fsum, 2);
    if (auto e = sumInts(log, row, 18, isum))
        return e;
    t.rx[8][0] = std::to_string(isum);
    if (auto e = sumFloats(log, row, 26, fsum, count))
        return e;
    t.rx[8][1] = FormatFixed(fsum, 2);
    if (auto e = sumFloats(log, row, 34, fsum, count))
        return e;
    t.rx[8][2] = FormatFixed(fsum, 2);
    if (auto e = sumFloats(log, row, 42, fsum, count))
        return e;
    t.latency[8] = count == 0 ? "N/A" : FormatFixed(fsum / count, 3);
    return std::nullopt;
}

ViewerData BuildViewerData(const ReportLog& log) {
    ViewerData d;
    d.rowTotal = log.rowCount();
    if (d.rowTotal <= 1)
        return d;
    const int last = d.rowTotal - 1;
    d.realTimeLabels.reserve(static_cast<size_t>(last));
    d.elapsedTimeLabels.reserve(static_cast<size_t>(last));
    for (int r = 1; r <= last; ++r) {
        d.realTimeLabels.emplace_back(log.cell(kRealTimeColumn, r));
        d.elapsedTimeLabels.emplace_back(log.cell(kElapsedTimeColumn, r));
        for (int s = 1; s <= 8; ++s) {
            const std::string_view c = log.cell(kRxLineRateColumn + s, r);
            if (IsNotAvailable(c))
                continue;
            const std::optional<double> y = ReportCellToFloat(c);
            if (!y) {
                d.error = FloatConversionError(c);
                return d;
            }
            d.ratePoints[static_cast<size_t>(s - 1)].push_back({double(r - 1), *y});
        }
    }
    for (int s = 1; s <= 8; ++s) {
        const std::string_view c = log.cell(kLatencyColumn + s, last);
        if (IsNotAvailable(c))
            continue;
        const std::optional<double> v = ReportCellToFloat(c);
        if (!v) {
            d.error = FloatConversionError(c);
            return d;
        }
        d.latencyBars[static_cast<size_t>(s - 1)] = *v;
    }
    d.startTime = std::string(log.cell(0, 1)) + " " + d.realTimeLabels.front();
    d.endTime = std::string(log.cell(0, last)) + " " + d.realTimeLabels.back();
    d.error = FillViewerTables(log, last, d.tables);
    d.tablesFilled = !d.error;
    return d;
}

std::optional<int> FullRangeMaximum(int rowTotal) {
    if (rowTotal >= 61)
        return rowTotal;
    return std::nullopt;
}

} // namespace qx::app
