// The samples of a saved test report, read with the viewer's report reader, for the verdict.
#pragma once

#include "core/reports/report_file.h"
#include "core/verdict/qos_verdict.h"

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace qx::cli {

// One sample per data row. A stream is present where its line rates are numbers; a stream with
// "N/A" in one line rate and a number in the other has no rate (the verdict refuses it).
std::variant<std::vector<MeasuredSample>, VerdictError>
SamplesFromReportLog(const qx::app::ReportLog& log, const std::string& name);

// Fails for a file that cannot be read, is not a test report, or has rows whose fields are
// shifted (more fields than the report has columns) or do not convert.
std::variant<std::vector<MeasuredSample>, VerdictError>
ReadReportSamples(const std::filesystem::path& path);

// The verdict of a run's report lines (two header lines, then the rows), read with the report
// reader as a saved file of them would be: a run and its file get the same verdict.
std::variant<QosVerdict, VerdictError> VerdictOfReportLines(const qx::app::TestConfig& cfg,
                                                            const std::vector<std::string>& lines,
                                                            const VerdictOptions& opts = {});

} // namespace qx::cli
