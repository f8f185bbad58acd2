// Any bytes as a saved report: no crash, the bounds hold, and every step the viewer and the
// headless runner take on the rows runs to an answer.
#include "core/reports/report_file.h"
#include "core/reports/viewer_model.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace qx::app;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ReportLog log;
    const ReportReadResult r = ReadReportText(text, log);
    if (r.dataRows > kMaxReportDataRows || log.rowCount() > kMaxReportDataRows + 1)
        std::abort();
    if (r.notReport && log.rowCount() != 0)
        std::abort();
    ReportReadMessage(r, "fuzz.csv");

    const ViewerData d = BuildViewerData(log);
    if (!d.error && log.rowCount() > 1 &&
        d.realTimeLabels.size() != static_cast<size_t>(log.rowCount() - 1))
        std::abort();
    ReportSample s;
    for (int row = 1; row < log.rowCount(); ++row)
        ParseReportSample(log, row, s);

    // The splitting rule on the raw bytes as one line.
    ReportLog one;
    one.addRow(text);
    for (int c = 0; c < kReportColumns; ++c)
        if (one.cell(c, 0).size() > size)
            std::abort();
    return 0;
}
