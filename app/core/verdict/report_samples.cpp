/*
 * Turns report rows into measured samples for the QoS verdict, either from a saved file or from a
 * run's lines held in memory. ReadReportSamples and VerdictOfReportLines both read through the
 * report reader into a ReportLog. Both then use SamplesFromReportLog, which converts the rows one
 * by one. VerdictOfReportLines also passes the samples on to JudgeQos. Every failure returns a
 * VerdictError that names the file, or "the report", and gives the data row number when a row is
 * at fault.
 */
#include "core/verdict/report_samples.h"

#include <limits>

namespace qx::cli {

using qx::app::ReportLog;

std::variant<std::vector<MeasuredSample>, VerdictError>
SamplesFromReportLog(const ReportLog& log, const std::string& name) {
    std::vector<MeasuredSample> samples;
    // Row 0 of the log is not converted; rows from 1 on are data, and that index is the number
    // quoted in an error message.
    for (int row = 1; row < log.rowCount(); ++row) {
        qx::app::ReportSample r;
        if (auto err = qx::app::ParseReportSample(log, row, r))
            return VerdictError{name + ", data row " + std::to_string(row) + ": " + err->text};
        MeasuredSample s;
        for (size_t i = 0; i < s.present.size(); ++i) {
            // A stream counts as present when either rate parsed; an absent rate becomes NaN, so a
            // stream with one rate and one "N/A" carries a NaN that the verdict refuses.
            s.present[i] = r.txLineRate[i] || r.rxLineRate[i];
            constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
            s.txLineRate[i] = r.txLineRate[i].value_or(kNone);
            s.rxLineRate[i] = r.rxLineRate[i].value_or(kNone);
        }
        samples.push_back(s);
    }
    return samples;
}

std::variant<std::vector<MeasuredSample>, VerdictError>
ReadReportSamples(const std::filesystem::path& path) {
    ReportLog log;
    const qx::app::ReportReadResult r = qx::app::ReadReportFile(path, log);
    const std::string name = path.string();
    if (!r.existed)
        return VerdictError{name + " does not exist or is not readable"};
    if (r.notReport)
        return VerdictError{name + " is not a test report"};
    // Checked before any row is converted: a value such as 12,5 written with a decimal comma
    // splits into two fields and shifts every later column.
    if (r.extraFieldRows > 0)
        return VerdictError{name + " has " + std::to_string(r.extraFieldRows) +
                            " rows of more than " + std::to_string(qx::app::kReportColumns) +
                            " fields (numbers with a decimal comma?)"};
    return SamplesFromReportLog(log, name);
}

std::variant<QosVerdict, VerdictError> VerdictOfReportLines(const qx::app::TestConfig& cfg,
                                                            const std::vector<std::string>& lines,
                                                            const VerdictOptions& opts) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    ReportLog log;
    const qx::app::ReportReadResult r = qx::app::ReadReportText(text, log);
    if (r.notReport || log.rowCount() == 0)
        return VerdictError{"the report has no column header line yet"};
    auto samples = SamplesFromReportLog(log, "the report");
    if (auto* err = std::get_if<VerdictError>(&samples))
        return *err;
    return JudgeQos(cfg, std::get<std::vector<MeasuredSample>>(samples), opts);
}

} // namespace qx::cli
