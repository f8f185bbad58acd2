/*
 * Implements the run command and helpers that the benchmark command also uses: stop signals,
 * tester connection, configuration loading and output writing. RunTestCommand checks the verdict
 * options and the configuration before touching the tester, connects it or starts demo mode, then
 * Run drives the execute engine in a local event loop, sending set-up steps to the StatusLine and
 * each sample to the LiveTable. After the run the tester is left neutral, the report may be
 * copied, and the verdict is computed from the engine's report lines. A stop, a missing report or
 * a failed copy overrides the verdict's exit code.
 */
#include "cli/run_command.h"

#include "cli/live_table.h"
#include "cli/runner_files.h"
#include "cli/runner_tester.h"
#include "cli/verdict_command.h"
#include "core/execute/execute_engine.h"
#include "core/execute/report.h"
#include "core/execute/run_clock.h"
#include "core/execute/start_check.h"
#include "core/shell/ap_info.h"
#include "core/shell/message_box.h"
#include "core/shell/startup.h"
#include "core/verdict/report_samples.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <utility>

namespace qx::cli {

using qx::app::APInfo;
using qx::app::ExecuteEngine;
using qx::app::TestConfig;

namespace {

// SIGINT and SIGTERM reach the event loop through a pipe; the first stops the run as the stop
// button does, a second one ends the program at once (the default action, restored here).
int gSignalPipe[2] = {-1, -1};

// Only async-signal-safe calls are made here: one byte into the pipe and restoring the default
// actions, so a second SIGINT or SIGTERM ends the program at once; the event loop does the rest.
extern "C" void onStopSignal(int sig) {
    const int savedErrno = errno; // the interrupted code may be reading it
    const char c = static_cast<char>(sig);
    // The pipe is non-blocking, so when it is full the byte is dropped and the handler does not
    // hang; a byte already waiting wakes the loop anyway.
    [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &c, 1);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    errno = savedErrno;
}

} // namespace

bool InstallStopSignals() {
    // O_CLOEXEC keeps the pipe out of started programs; O_NONBLOCK makes both the handler's write
    // and the drain loop's read return instead of blocking.
    if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART asks the system to restart calls the signal interrupts, so that blocking reads
    // elsewhere do not fail with EINTR.
    sa.sa_flags = SA_RESTART;
    return sigaction(SIGINT, &sa, nullptr) == 0 && sigaction(SIGTERM, &sa, nullptr) == 0;
}

StopSignalWatch::StopSignalWatch(std::function<void()> stop) : stop_(std::move(stop)) {
    // If InstallStopSignals was not called or failed, no notifier is made and stopped() stays
    // false.
    if (gSignalPipe[0] < 0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(gSignalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        char c = 0;
        // Every waiting byte is read so the notifier does not fire again for the same signals; the
        // non-blocking read ends the loop once the pipe is empty.
        while (::read(gSignalPipe[0], &c, 1) == 1) {
        }
        // Several bytes or wake-ups call stop_ only once.
        if (stopped_)
            return;
        stopped_ = true;
        std::fprintf(stderr, "%s: stopping (a second Ctrl+C ends at once)\n", kProgramName);
        stop_();
    });
}

StopSignalWatch::~StopSignalWatch() = default;

std::optional<std::string> ConnectTester(RunnerTester& tester, std::FILE* out, StatusLine& status) {
    // Each connection step rewrites the status line, which is cleared whether or not the
    // connection worked, so an error message starts on a clean line.
    const auto err =
        tester.connect([&](const std::string& step) { WriteOut(out, status.step(step)); });
    WriteOut(out, status.clear());
    if (err)
        return err;
    std::fprintf(out, "Tester: %s, MAC %s, hardware %s\n", tester.description().c_str(),
                 APInfo().TesterMAC.c_str(), APInfo().Device.hwVersion().c_str());
    return std::nullopt;
}

namespace {

LiveSample liveSample(const qx::app::Sample& s) {
    LiveSample l;
    l.elapsed = s.elapsed;
    l.elapsedText = s.ElapsedTimeText.toStdString();
    for (size_t i = 0; i < l.txPacketRate.size(); ++i) {
        l.txPacketRate[i] = s.TxPacketRate[i];
        l.rxPacketRate[i] = s.RxPacketRate[i];
        l.txLineRate[i] = s.TxLineRate[i];
        l.rxLineRate[i] = s.RxLineRate[i];
        l.lossRate[i] = s.LossRate[i];
        l.latency[i] = s.Latency[i];
        // Any non-zero LatencyValid counts as valid.
        l.latencyValid[i] = s.LatencyValid[i] != 0;
    }
    return l;
}

} // namespace

std::variant<TestConfig, std::string> RunConfig(const CliOptions& opts, std::string* name) {
    // An explicit --config wins, even in demo mode.
    if (!opts.config.empty()) {
        *name = opts.config;
        return LoadTestConfig(opts.config);
    }
    // Demo mode without --config takes APInfo's configuration, which is why RunTestCommand calls
    // startDemo before RunConfig.
    if (opts.demo) {
        *name = "the demo configuration";
        TestConfig cfg = APInfo().Cfg; // RunnerTester::startDemo set the demo defaults

        qx::app::DeriveStreamPktRate(cfg);
        return cfg;
    }
    *name = "cfg/testcfg.cfg";
    auto cfg = LoadTestConfig("cfg/testcfg.cfg");
    // Only the default file's failure gets the hint about the current folder and --config; an
    // explicit file's error is returned as it was loaded.
    if (auto* err = std::get_if<std::string>(&cfg))
        return "no test configuration: " + *err + " (under the current folder); give --config FILE";
    return cfg;
}

std::string DescribeConfig(const TestConfig& cfg) {
    char b[200];
    // RxUtil is shown in steps of 5 percent, so 16 prints as 80 %; TestDirection 0 prints as A to
    // B and any other value as B to A.
    std::snprintf(b, sizeof b, "%u streams, %s, %d %% available, %u s", cfg.NumOfStream,
                  cfg.TestDirection == 0 ? "Port A -> Port B" : "Port B -> Port A", cfg.RxUtil * 5,
                  cfg.TestTime);
    return b;
}

void WriteOut(std::FILE* out, const std::string& text) {
    // Empty text writes nothing, so StatusLine results that are empty outside a terminal can be
    // passed straight in; each write is flushed so live lines appear at once, even on a pipe.
    if (text.empty())
        return;
    std::fwrite(text.data(), 1, text.size(), out);
    std::fflush(out);
}

namespace {

// The engine tells a window's user of a report it could not write with a message box; the
// runner says it itself, once, as its exit reason, so that one message is left out here.
class RunnerMessageBox final : public qx::app::MessageBox {
public:
    // The box is installed for the lifetime of this object, so engine messages go to stderr only
    // while a Run exists.
    RunnerMessageBox() { qx::app::setMessageBox(this); }
    ~RunnerMessageBox() override { qx::app::setMessageBox(nullptr); }
    bool skipNext = false;

    qx::app::MessageAnswer show(const std::string& caption, const std::string& text,
                                qx::app::MessageButtons buttons) override {
        // skipNext, set when the report fails, suppresses exactly one message and then resets
        // itself.
        if (!std::exchange(skipNext, false))
            std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        // An Ok-only box is answered Ok; any other is answered No, since no one is there to
        // choose.
        return buttons == qx::app::MessageButtons::Ok ? qx::app::MessageAnswer::Ok
                                                      : qx::app::MessageAnswer::No;
    }
};

class Run {
public:
    // box_ is declared first, so it is installed before the engine exists and removed only after
    // the engine is destroyed.
    Run(const TestConfig& cfg, bool demo, qx::app::TesterApi& library, std::FILE* out,
        StatusLine& status)
        : cfg_(cfg), out_(out), status_(status), clock_(1.0),
          engine_(APInfo().PortStats, APInfo().DecoderInputs, library, clock_),
          table_(cfg, ::isatty(::fileno(out)) == 1) {
        engine_.setDemoMode(demo);
        engine_.setStartDir(QString::fromStdString(APInfo().StartDir.empty() ? std::string("/")
                                                                             : APInfo().StartDir));
        engine_.setReportIdentity({QString::fromStdString(APInfo().TesterMAC),
                                   QString::fromStdString(APInfo().Device.hwVersion()),
                                   QString::fromStdString(APInfo().APVersion)});
        QObject::connect(&engine_, &ExecuteEngine::setupStep, [this](int, const QString& text) {
            WriteOut(out_, status_.step(text.toLocal8Bit().toStdString()));
        });
        QObject::connect(&engine_, &ExecuteEngine::waitSecondsLeft, [this](int seconds) {
            // Countdowns show only during set-up, so waits later in the run do not rewrite a
            // status line once the table has begun.
            if (engine_.state() == ExecuteEngine::State::SettingUp)
                WriteOut(out_, status_.secondsLeft(seconds));
        });
        QObject::connect(&engine_, &ExecuteEngine::setupFinished,
                         [this] { WriteOut(out_, status_.clear()); });
        QObject::connect(&engine_, &ExecuteEngine::sampleTaken, [this](const qx::app::Sample& s) {
            const std::string text = table_.update(liveSample(s));
            std::fwrite(text.data(), 1, text.size(), out_);
            std::fflush(out_);
        });
        QObject::connect(&engine_, &ExecuteEngine::reportSaved,
                         [this](const QString& path) { reportPath_ = path.toStdString(); });
        QObject::connect(&engine_, &ExecuteEngine::reportFailed, [this](const QString& e) {
            reportError_ = e.toStdString();
            // The engine's message about the report is suppressed because the same error becomes
            // the exit reason.
            box_.skipNext = true;
        });
        QObject::connect(&engine_, &ExecuteEngine::finished, &loop_, &QEventLoop::quit);
    }

    // Runs to the end of the test time or to a stop signal; false when the engine refused.
    bool exec() {
        if (!engine_.start(cfg_))
            return false;
        if (engine_.busy())
            loop_.exec();
        return true;
    }

    // True once a stop signal was handled, even if the engine then ran to its end.
    bool stopped() const { return stops_.stopped(); }
    const std::string& reportPath() const { return reportPath_; }
    const std::string& reportError() const { return reportError_; }
    const QStringList& reportLines() const { return engine_.reportLines(); }

private:
    RunnerMessageBox box_;
    TestConfig cfg_;
    std::FILE* out_;
    StatusLine& status_;
    qx::app::QtRunClock clock_;
    ExecuteEngine engine_;
    LiveTable table_;
    QEventLoop loop_;
    StopSignalWatch stops_{[this] { engine_.stop(); }};
    std::string reportPath_;
    std::string reportError_;
};

} // namespace

int RunTestCommand(const CliOptions& opts) {
    // With the JSON on standard output everything for people goes to standard error.
    std::FILE* out = opts.json == "-" ? stderr : stdout;
    // The verdict options, with any DUT profile, are resolved first, so a bad profile fails before
    // the tester or the configuration is touched.
    const auto profiled = VerdictOptionsOf(opts);
    if (const auto* err = std::get_if<std::string>(&profiled))
        return FailCannotRun(*err);
    const VerdictOptions& verdictOptions = std::get<VerdictOptions>(profiled);
    RunnerTester tester;
    // Demo start comes before RunConfig because the demo configuration is read from APInfo.
    if (opts.demo)
        tester.startDemo();
    std::string cfgName;
    auto loaded = RunConfig(opts, &cfgName);
    if (auto* err = std::get_if<std::string>(&loaded))
        return FailCannotRun(*err);
    TestConfig cfg = std::get<TestConfig>(loaded);
    // --time replaces TestTime before the measurability check, so the check sees the value the run
    // will use.
    if (opts.testTime)
        cfg.TestTime = *opts.testTime;
    // Judge the configuration before the tester is touched: a run with nothing to measure, or
    // one that cannot get a verdict, is not started.
    if (const auto why = qx::app::CheckMeasurable(cfg))
        return FailCannotRun(cfgName + ": " + why->problem +
                             (why->kind == qx::app::NothingToMeasure::Kind::ShortTestTime
                                  ? " (set TestTime, or give --time 5..3600)"
                                  : ""));
    if (auto e = ExpectQos(cfg, verdictOptions); std::holds_alternative<VerdictError>(e))
        return FailCannotRun(cfgName + ": " + std::get<VerdictError>(e).text);

    StatusLine status(::isatty(::fileno(out)) == 1);
    if (opts.demo) {
        std::fprintf(out, "Demo mode: made-up values, no tester\n");
    } else {
        if (const auto err = ConnectTester(tester, out, status))
            return FailCannotRun(*err);
    }
    std::fprintf(out, "Configuration: %s: %s\n", cfgName.c_str(), DescribeConfig(cfg).c_str());
    std::fflush(out);

    // Installed before Run is built, so its StopSignalWatch has a pipe to watch.
    InstallStopSignals();
    Run run(cfg, opts.demo, tester.library(), out, status);
    const bool ran = run.exec();
    // The tester is left as the program leaves it when it closes.
    tester.leaveNeutral();
    if (!ran)
        return FailCannotRun("the run engine did not start");

    if (!run.reportPath().empty())
        std::fprintf(out, "Report: %s\n", run.reportPath().c_str());
    std::string extraError;
    // The extra copy is written from the engine's report lines; a failure is remembered and
    // reported only after the verdict is shown.
    if (!opts.report.empty()) {
        if (auto err =
                qx::app::SaveReportLines(QString::fromStdString(opts.report), run.reportLines()))
            extraError = "cannot write " + opts.report + ": " + err->toStdString();
        else
            std::fprintf(out, "Report: %s\n", opts.report.c_str());
    }
    std::fflush(out);

    // The verdict reads the report's own lines with the report reader, so it is the verdict
    // the saved file gets.
    std::vector<std::string> lines;
    for (const QString& line : run.reportLines())
        lines.push_back(line.toStdString());
    auto verdict = VerdictOfReportLines(cfg, lines, verdictOptions);
    // After a stop, the verdict error is prefixed so that the reason mentions the stop.
    if (auto* err = std::get_if<VerdictError>(&verdict))
        return FailCannotRun((run.stopped() ? "stopped: " : "") + err->text);
    VerdictSource source;
    source.configFile = QString::fromStdString(opts.config);
    source.reportFile = QString::fromStdString(run.reportPath());
    source.demo = opts.demo;
    if (opts.demo)
        std::fprintf(out, "Demo values: the verdict says nothing about a DUT.\n");
    // The verdict is shown even for a stopped run or a missing report, but those cases then
    // replace its exit code with cannot-run.
    const int code = ShowVerdict(std::get<QosVerdict>(verdict), cfg, opts, source);
    if (run.stopped())
        return FailCannotRun("the run was stopped before its test time was over: no verdict");
    if (run.reportPath().empty())
        return FailCannotRun("no report file: " + run.reportError());
    if (!extraError.empty())
        return FailCannotRun(extraError);
    return code;
}

} // namespace qx::cli
