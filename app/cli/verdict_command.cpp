/*
 * Judges a saved report against a test configuration and holds the output and exit-code path that
 * run shares. RunVerdictCommand builds the verdict options, loads the configuration and the report
 * samples, then passes them to JudgeQos; the first failure goes through FailCannotRun and ends the
 * command. ShowVerdict then prints the table, writes the JSON summary when asked and turns the
 * verdict into an exit code.
 */
#include "cli/verdict_command.h"

#include "cli/runner_files.h"
#include "core/verdict/dut_diagnosis.h"
#include "core/verdict/dut_profile.h"
#include "core/verdict/report_samples.h"
#include "core/verdict/verdict_output.h"

#include <cstdio>
#include <optional>

namespace qx::cli {

int FailCannotRun(const std::string& reason) {
    std::fprintf(stderr, "%s: %s\n", kProgramName, reason.c_str());
    return kExitCannotRun;
}

// Starts from the command-line verdict options and lays the DUT profile over them. The --dut file
// is read first, then each non-empty --dut-* option by its index, so an option overrides the file.
// The first error stops the build.
std::variant<VerdictOptions, std::string> VerdictOptionsOf(const CliOptions& opts) {
    VerdictOptions v = opts.verdict;
    DutProfileInput in;
    if (!opts.dut.empty())
        if (auto err = in.read(opts.dut))
            return err->text;
    for (size_t i = 0; i < opts.dutOptions.size(); ++i)
        if (!opts.dutOptions[i].empty())
            if (auto err = in.setOption(i, opts.dutOptions[i]))
                return err->text;
    const auto built = in.build();
    if (const auto* err = std::get_if<VerdictError>(&built))
        return err->text;
    const DutProfile& p = std::get<DutProfile>(built);
    v.dut = p.queues;
    // The profile's untagged priority applies only when the command line gave none, so an explicit
    // option wins.
    if (p.untaggedPriority && !opts.untaggedGiven)
        v.untaggedPriority = *p.untaggedPriority;
    return v;
}

int ShowVerdict(const QosVerdict& v, const qx::app::TestConfig& cfg, const CliOptions& opts,
                const VerdictSource& source) {
    // With the JSON on standard output the table goes to standard error, so the pipe stays JSON.
    std::FILE* out = opts.json == "-" ? stderr : stdout;
    // A FAIL says which switch the rates look like; a PASS only when asked.
    std::optional<Diagnosis> diagnosis;
    // A diagnosis is computed for every failed verdict, and for a pass only with the diagnose
    // option; otherwise the table and JSON get a null pointer.
    if (opts.diagnose || !v.honoured)
        diagnosis = Diagnose(cfg, v);
    const Diagnosis* d = diagnosis ? &*diagnosis : nullptr;
    const std::string table = FormatVerdictTable(v, d);
    std::fputs(table.c_str(), out);
    // The flush puts the table out before any error message from the JSON write below.
    std::fflush(out);
    if (!opts.json.empty())
        if (auto err = WriteJsonSummary(opts.json, VerdictJsonText(v, cfg, source, d)))
            return FailCannotRun(*err);
    // A failed JSON write has already returned the cannot-run code, so only this path maps
    // honoured to pass and the rest to fail.
    return v.honoured ? kExitPass : kExitFail;
}

int RunVerdictCommand(const CliOptions& opts) {
    const auto verdictOptions = VerdictOptionsOf(opts);
    if (const auto* err = std::get_if<std::string>(&verdictOptions))
        return FailCannotRun(*err);
    auto cfg = LoadTestConfig(opts.config);
    if (auto* err = std::get_if<std::string>(&cfg))
        return FailCannotRun(*err);
    auto samples = ReadReportSamples(opts.reportToJudge);
    if (auto* err = std::get_if<VerdictError>(&samples))
        return FailCannotRun(err->text);
    const auto& config = std::get<qx::app::TestConfig>(cfg);
    auto verdict = JudgeQos(config, std::get<std::vector<MeasuredSample>>(samples),
                            std::get<VerdictOptions>(verdictOptions));
    // The report path goes in front of the judging error so that the message names the file.
    if (auto* err = std::get_if<VerdictError>(&verdict))
        return FailCannotRun(opts.reportToJudge + ": " + err->text);
    VerdictSource source;
    source.configFile = QString::fromStdString(opts.config);
    source.reportFile = QString::fromStdString(opts.reportToJudge);
    return ShowVerdict(std::get<QosVerdict>(verdict), config, opts, source);
}

} // namespace qx::cli
