/*
 * Runs the benchmark command: it loads and validates the configuration, connects the tester,
 * prints the estimated duration, then drives the benchmark engine in a local event loop until it
 * finishes or a stop signal stops it. BenchRun connects the engine's signals to the shared
 * StatusLine: set-up and trial starts rewrite one line on a terminal, finished trials become kept
 * lines in a log, and progress puts the elapsed and bound times in front. After the run the tester
 * is left neutral, the tables and duration are printed, and the JSON and CSV files are written
 * before the exit code is chosen.
 */
#include "cli/rfc2544_command.h"

#include "cli/bench_output.h"
#include "cli/live_table.h"
#include "cli/run_command.h"
#include "cli/runner_files.h"
#include "cli/runner_tester.h"
#include "cli/verdict_command.h"
#include "core/benchmark/bench_engine.h"
#include "core/shell/ap_info.h"

#include <QEventLoop>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace qx::cli {

namespace {

using namespace qx::app::bench;

// The chosen tests are joined with ", " in the fixed order of this list.
std::string TestsText(const Settings& s) {
    std::string t;
    for (Test x : {Test::Throughput, Test::Latency, Test::Loss, Test::BackToBack})
        if (s.wants(x))
            t += std::string(t.empty() ? "" : ", ") + TestName(x);
    return t;
}

// The engine on Qt's clock in this thread's event loop, with the status line and the stop
// signals.
class BenchRun {
public:
    // Members are built in declaration order: clock_ comes before engine_, so it exists when the
    // engine gets a reference to it, and stops_ comes after engine_, so its stop callback targets
    // a constructed engine.
    BenchRun(qx::app::TesterApi& library, std::FILE* out, StatusLine& status)
        : out_(out), status_(status), terminal_(::isatty(::fileno(out)) == 1),
          engine_(qx::app::APInfo().PortStats, qx::app::APInfo().DecoderInputs, library, clock_) {
        // The set-up's calls and waits take about 10 s before the first trial.
        QObject::connect(&engine_, &Engine::stateChanged, [this](State st) {
            if (st == State::SettingUp)
                show("Setting up the ports and sending learning frames");
        });
        QObject::connect(&engine_, &Engine::trialStarted,
                         [this](Test t, int size, Direction d, int n, double pct) {
                             show(TrialStartText(t, size, d, n, pct));
                         });
        QObject::connect(&engine_, &Engine::trialFinished, [this](const Trial& t) {
            // On a terminal a finished trial only replaces the status line; in a log each finished
            // trial is kept as its own line.
            if (terminal_)
                show(TrialDoneText(t));
            else
                WriteOut(out_, TrialDoneText(t) + "\n");
        });
        // On a terminal the line also says how far the run is: "[0:01:05, at most 0:10:01]".
        QObject::connect(&engine_, &Engine::progress, [this](qint64 elapsedMs, qint64 boundMs) {
            // elapsed_ is kept so that show can put it in front of later texts; the line is
            // rewritten only once some text has been shown.
            elapsed_ = "[" + DurationText(elapsedMs) + ", at most " + DurationText(boundMs) + "] ";
            if (terminal_ && !text_.empty())
                WriteOut(out_, status_.step(elapsed_ + text_));
        });
        QObject::connect(&engine_, &Engine::finished, [this](Outcome o, const QString& reason) {
            outcome_ = o;
            reason_ = reason.toStdString();
            // The outcome and reason are stored before quitting, so exec's caller reads them after
            // the loop returns.
            loop_.quit();
        });
    }

    bool exec(const Settings& s, const qx::app::TestConfig& cfg) {
        // When start refuses, the caller reports the engine's lastError.
        if (!engine_.start(s, cfg))
            return false;
        // The loop is entered only while the engine reports busy; finished ends it through quit.
        if (engine_.busy())
            loop_.exec();
        // The status line is erased so that the result tables start on a clean line.
        WriteOut(out_, status_.clear());
        return true;
    }

    const Engine& engine() const { return engine_; }

    Outcome outcome() const { return outcome_; }
    const std::string& reason() const { return reason_; }

private:
    // The set-up goes to a log as a line; the trials' starts only to a terminal.
    void show(const std::string& text) {
        text_ = text;
        if (terminal_)
            WriteOut(out_, status_.step(elapsed_ + text_));
        else if (engine_.state() == State::SettingUp)
            WriteOut(out_, status_.step(text_));
    }

    std::FILE* out_;
    StatusLine& status_;
    bool terminal_;
    std::string elapsed_, text_; // the status line's parts
    qx::app::QtRunClock clock_;
    Engine engine_;
    QEventLoop loop_;
    StopSignalWatch stops_{[this] { engine_.stop(); }};
    // Stays Failed unless the finished signal reports another outcome.
    Outcome outcome_ = Outcome::Failed;
    std::string reason_;
};

} // namespace

int RunRfc2544Command(const CliOptions& opts) {
    // With the JSON on standard output, everything for people goes to standard error so that the
    // JSON stays parsable.
    std::FILE* out = opts.json == "-" ? stderr : stdout;
    std::string cfgName;
    auto loaded = RunConfig(opts, &cfgName);
    if (auto* err = std::get_if<std::string>(&loaded))
        return FailCannotRun(*err);
    const qx::app::TestConfig cfg = std::get<qx::app::TestConfig>(loaded);
    // validate lists problems; only the first is reported, after the configuration's name.
    const Settings& settings = opts.bench;
    // Judged before the tester is touched.
    if (const auto bad = settings.validate(cfg); !bad.empty())
        return FailCannotRun(cfgName + ": " + bad.front());

    StatusLine status(::isatty(::fileno(out)) == 1);
    RunnerTester tester;
    if (const auto err = ConnectTester(tester, out, status))
        return FailCannotRun(*err);
    // The estimate gives three figures: an upper bound, the duration when no frame is lost, and
    // the expected one when frames are lost above 80 % of line.
    const Settings::Duration d = settings.estimateDuration(cfg);
    std::fprintf(out,
                 "Configuration: %s\nBenchmarks: %s; frame sizes %s; %s; trial %d s\n"
                 "Estimated duration: at most %s; %s if the DUT loses no frame, about %s if it "
                 "loses frames above 80 %% of line\n",
                 cfgName.c_str(), TestsText(settings).c_str(),
                 FrameSizeListText(settings.sizes(cfg), ",").c_str(),
                 DirectionsName(settings.directions), settings.trialSeconds,
                 DurationText(d.boundMs).c_str(), DurationText(d.shortestMs).c_str(),
                 DurationText(d.expectedMs).c_str());
    // Flushed so that the header shows before the long run starts, also when out is a pipe.
    std::fflush(out);

    // Installed before BenchRun is built, because its StopSignalWatch watches the pipe only if the
    // pipe already exists.
    InstallStopSignals();
    BenchRun run(tester.library(), out, status);
    const bool ran = run.exec(settings, cfg);
    // The tester is left as the program leaves it when it closes.
    tester.leaveNeutral();
    if (!ran)
        return FailCannotRun(run.engine().lastError().toStdString());

    const Results& results = run.engine().results();
    WriteOut(out, ResultTables(results));
    // This word goes into the JSON summary.
    const char* outcome = run.outcome() == Outcome::Completed ? "completed"
                          : run.outcome() == Outcome::Stopped ? "stopped"
                                                              : "failed";
    std::fprintf(out, "\nDuration: %s (estimated at most %s)\n",
                 DurationText(run.engine().elapsedMs()).c_str(),
                 DurationText(run.engine().estimatedMs()).c_str());
    std::fflush(out);
    std::string fileError;
    if (!opts.json.empty()) {
        const QByteArray json = ResultsJson(results, outcome, run.reason(),
                                            run.engine().estimatedMs(), run.engine().elapsedMs());
        // A failed write is kept instead of returned at once so that the CSV is still tried; if
        // both fail, the CSV's error is the one reported.
        if (auto e = WriteJsonSummary(opts.json, json))
            fileError = *e;
    }
    if (!opts.csv.empty())
        if (auto e = WriteWholeFile(opts.csv, QByteArray::fromStdString(ResultsCsv(results)),
                                    "the CSV results"))
            fileError = *e;
    // A stop or an engine failure takes precedence over a file error; all of them exit as
    // cannot-run, though the results so far are already printed and saved.
    if (run.outcome() == Outcome::Stopped)
        return FailCannotRun("stopped before the benchmarks ended: the results so far are kept");
    if (run.outcome() == Outcome::Failed)
        return FailCannotRun(run.reason());
    if (!fileError.empty())
        return FailCannotRun(fileError);
    return kExitPass;
}

} // namespace qx::cli
