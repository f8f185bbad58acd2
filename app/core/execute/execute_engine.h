// The test run engine: programs the tester for a run, times it, samples the statistics records
// once a second into report rows, and writes the report at the end. Event-driven: start()
// returns at once and every wait is a timer, so the test panel, the headless runner and tests
// drive the same object (tests with a manual clock and a recording stand-in for the tester).
//
//   Idle --start--> SettingUp --(3 s, 2 s waits, set-up calls)--> Running
//        Running --TestTime + 1 s or stop--> Ending --(4 s drain unless stopped)--> Idle
//
// A start is accepted only in Idle, so no second run begins before the first has written its
// report. A
// stop during set-up is remembered and ends the run as soon as set-up's calls are done.
#pragma once

#include "core/config/test_config.h"
#include "core/execute/report.h"
#include "core/execute/run_clock.h"
#include "core/execute/run_templates.h"
#include "core/execute/sample.h"
#include "core/shell/tester_api.h"
#include "core/stats/decoder_inputs.h"
#include "core/stats/port_stat_store.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace qx::app {

class ExecuteEngine : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, SettingUp, Running, Ending };

    // `library` is used unless demo mode is on; every reference must outlive the engine.
    ExecuteEngine(stats::PortStatStore& stats, stats::SharedDecoderInputs& inputs,
                  TesterApi& library, RunClock& clock, QObject* parent = nullptr);
    ~ExecuteEngine() override;

    void setDemoMode(bool on) { demo_ = on; }
    bool demoMode() const { return demo_; }
    // The run's report goes to <startDir>/Log/.
    void setStartDir(const QString& dir) { startDir_ = dir; }
    void setReportIdentity(const ReportIdentity& id) { identity_ = id; }

    // tbReadCtrClick: false (nothing done) unless Idle. The callers ask CheckMeasurable first.
    bool start(const TestConfig& cfg);
    // tbStopCtrClick: accepted in any state; outside demo mode it sends the stop commands.
    void stop();
    // tbClearCtrClick: counters, samples and report lines start again; the run goes on.
    void clear();
    // Timer1Timer; the engine's own timer calls it every second of a run.
    void tick();

    State state() const { return state_; }
    bool busy() const { return state_ != State::Idle; }
    const TestConfig& config() const { return cfg_; }
    int txPort() const { return ports_.tx; }
    int rxPort() const { return ports_.rx; }
    uint32_t startTime(int port) const { return startTime_[port == 2 ? 1 : 0]; }
    // Calendar seconds of every sample since the start or the last clear, oldest first.
    const std::vector<uint32_t>& sampleTimes() const { return sampleTimes_; }
    const QStringList& reportLines() const { return reportLines_; }
    // Whole seconds of the test time still to come (0 outside Running).
    int secondsLeft() const;
    // Path of the last run's report file; empty when it could not be written.
    const QString& lastReportPath() const { return lastReportPath_; }

signals:
    // Steps of a start before any library call: the panel resets labels, charts and tables.
    void runStarting(int txPort, int rxPort);
    // Set-up (not in demo mode): show, step and close the progress window.
    void setupStarted();
    void setupStep(int position, const QString& text);
    void setupFinished();
    // The run's test time begins; `startText` is the local date and time.
    void runStarted(const QString& startText);
    // At the start of the test time and every second of it: secondsLeft(); 0 when it ends.
    void runSecondsLeft(int seconds);
    // At the start of a fixed wait (set-up's 3 s and 2 s, the 4 s drain) and every second of
    // it: the seconds the wait still lasts, so that a long step is seen to progress.
    void waitSecondsLeft(int seconds);
    // An accepted tick: the row is already in reportLines().
    void sampleTaken(const qx::app::Sample& sample);
    // Clear was done: the panel empties charts and tables.
    void cleared();
    // Stop was pressed (the panel enables its after-run controls at once).
    void stopped();
    // The report file was written (path) or not (error); the lines stay in reportLines().
    void reportSaved(const QString& path);
    void reportFailed(const QString& error);
    // Back in Idle.
    void finished();
    void stateChanged(qx::app::ExecuteEngine::State state);

private:
    void setState(State s);
    void after(int ms, void (ExecuteEngine::*step)());
    // after() for a fixed wait, counting its seconds down with waitSecondsLeft.
    void fixedWait(int ms, void (ExecuteEngine::*step)());
    void cancelWait();
    void zeroRecords();
    void writeHeader();
    void clearCounters();
    void startSampler();

    // Set-up, one function per stretch between waits.
    void setupMedia();
    void setupLearning();
    void setupStreams();
    void beginRun();
    void abortSetup();
    void waitTestTime();
    void endRun();
    void drainOver();
    void finishRun();

    stats::PortStatStore& stats_;
    stats::SharedDecoderInputs& inputs_;
    TesterApi& library_; // results are ignored: the run looks at none of them
    RunClock& clock_;
    bool demo_ = false;
    QString startDir_ = QStringLiteral(".");
    ReportIdentity identity_;

    State state_ = State::Idle;
    TestConfig cfg_;
    RunPorts ports_;
    bool stopEvent_ = false;     // StopEvent: set by stop, reset when the test time begins
    bool stopInSetup_ = false;   // a stop arrived before the test time began
    RunClock::TimerId wait_ = 0; // the one pending wait of the sequence
    RunClock::TimerId sampler_ = 0;
    RunClock::TimerId countdown_ = 0; // seconds of the pending fixed wait
    int64_t waitEnd_ = 0;             // monotonic ms at which the fixed wait is over
    int64_t testEnd_ = 0;             // monotonic ms at which the test time is over
    std::array<uint32_t, 2> startTime_{};
    StaleRule stale_;
    std::vector<uint32_t> sampleTimes_;
    QStringList reportLines_;
    QString lastReportPath_;
};

} // namespace qx::app
