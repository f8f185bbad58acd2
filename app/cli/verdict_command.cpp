#include "cli/verdict_command.h"

#include "cli/runner_files.h"
#include "core/verdict/report_samples.h"
#include "core/verdict/verdict_output.h"

#include <cstdio>

namespace qx::cli {

int FailCannotRun(const std::string& reason) {
    std::fprintf(stderr, "%s: %s\n", kProgramName, reason.c_str());
    return kExitCannotRun;
}

int ShowVerdict(const QosVerdict& v, const qx::app::TestConfig& cfg, const CliOptions& opts,
                const VerdictSource& source) {
    // With the JSON on standard output the table goes to standard error, so the pipe stays JSON.
    std::FILE* out = opts.json == "-" ? stderr : stdout;
    const std::string table = FormatVerdictTable(v);
    std::fputs(table.c_str(), out);
    std::fflush(out);
    if (!opts.json.empty())
        if (auto err = WriteJsonSummary(opts.json, VerdictJsonText(v, cfg, source)))
            return FailCannotRun(*err);
    return v.honoured ? kExitPass : kExitFail;
}

int RunVerdictCommand(const CliOptions& opts) {
    auto cfg = LoadTestConfig(opts.config);
    if (auto* err = std::get_if<std::string>(&cfg))
        return FailCannotRun(*err);
    auto samples = ReadReportSamples(opts.reportToJudge);
    if (auto* err = std::get_if<VerdictError>(&samples))
        return FailCannotRun(err->text);
    const auto& config = std::get<qx::app::TestConfig>(cfg);
    auto verdict = JudgeQos(config, std::get<std::vector<MeasuredSample>>(samples), opts.verdict);
    if (auto* err = std::get_if<VerdictError>(&verdict))
        return FailCannotRun(opts.reportToJudge + ": " + err->text);
    VerdictSource source;
    source.configFile = QString::fromStdString(opts.config);
    source.reportFile = QString::fromStdString(opts.reportToJudge);
    return ShowVerdict(std::get<QosVerdict>(verdict), config, opts, source);
}

} // namespace qx::cli
