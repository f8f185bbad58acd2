// The benchmark engine: runs the chosen RFC 2544 tests per direction and frame size on the
// tester, one trial at a time. Event-driven like the run engine (every wait is a RunClock
// timer; start() returns at once), on the same library and statistics seams, and with the run's
// own set-up steps (media, learning frames, stream counters), so the runner, the benchmark
// window and tests on a manual clock drive the same object.
//
//   Idle --start--> SettingUp --(media 3 s, learning 2 s)--> Running --(last trial)--> Idle
//   A trial: program one stream, clear, start, wait the trial time (a burst's length for
//   back-to-back), stop, wait after stop, compare the stream's sent and received frames.
//   stop() sends the stop commands at once and ends the run with the results so far.
#pragma once

#include "core/benchmark/bench_search.h"
#include "core/benchmark/bench_settings.h"
#include "core/config/test_config.h"
#include "core/execute/run_clock.h"
#include "core/execute/run_templates.h"
#include "core/shell/tester_api.h"
#include "core/stats/decoder_inputs.h"
#include "core/stats/port_stat_store.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace qx::app::bench {

struct Job;

enum class State { Idle, SettingUp, Running };
enum class Outcome { Completed, Stopped, Failed };

class Engine : public QObject {
    Q_OBJECT
public:
    // Every reference must outlive the engine.
    Engine(stats::PortStatStore& stats, stats::SharedDecoderInputs& inputs, TesterApi& library,
           RunClock& clock, QObject* parent = nullptr);
    ~Engine() override;

    // False (nothing done) when busy or when settings.validate(cfg) finds a problem; then
    // lastError() holds its lines joined by "; ".
    bool start(const Settings& settings, const TestConfig& cfg);
    // Accepted in any state: stop commands go out at once, the trial in progress is dropped
    // (recorded with `stopped` set) and finished(Stopped) follows.
    void stop();

    State state() const { return state_; }
    bool busy() const { return state_ != State::Idle; }
    const Results& results() const { return results_; }
    const QString& lastError() const { return lastError_; }
    // The estimate made at the start (Settings::estimateDuration's bound).
    int64_t estimatedMs() const { return estimatedMs_; }
    int64_t elapsedMs() const;

signals:
    void stateChanged(qx::app::bench::State state);
    // A trial's stream starts: its test, frame size, direction, number and offered rate.
    void trialStarted(qx::app::bench::Test test, int frameSize, qx::app::bench::Direction dir,
                      int number, double offeredPct);
    void trialFinished(const qx::app::bench::Trial& trial);
    // The figures of one test, frame size and direction are final (also a partial one when
    // stopped: complete is then false).
    void resultReady(const qx::app::bench::Result& result);
    // About once a second and at each trial's start.
    void progress(qint64 elapsedMs, qint64 estimatedMs);
    // Back in Idle. `reason` is empty on completion.
    void finished(qx::app::bench::Outcome outcome, const QString& reason);

private:
    struct Plan; // the test, size and direction loop and its searches
    void setState(State s);
    void after(int ms, void (Engine::*step)());
    void cancelWait();

    void setupMedia();
    void setupLearning();
    void setupCounters();
    void nextTrial();
    bool prepareTrial(Job& job);
    void startTrial();
    void stopTrial();
    void countTrial(Trial& t) const;
    void trialCounted();
    void closeJob(Job& job, bool complete);
    // end: stop commands, then finish; finish: back to Idle with the outcome.
    void end(Outcome outcome, const QString& reason);
    void finish(Outcome outcome, const QString& reason);
    void stopTester();

    stats::PortStatStore& stats_;
    stats::SharedDecoderInputs& inputs_;
    TesterApi& library_;
    RunClock& clock_;

    State state_ = State::Idle;
    Settings settings_;
    TestConfig cfg_;
    RunPorts ports_;
    Results results_;
    std::unique_ptr<Plan> plan_;
    Trial current_;
    bool trialRunning_ = false;
    // Library calls pump the event loop, so a stop can come while a step's calls are under way;
    // it is then carried out once they are done, as the run engine does with a stop in set-up.
    class StepScope;
    int inStep_ = 0;
    bool stopPending_ = false;
    bool stopping_ = false; // the stop's own calls are under way
    QString lastError_;
    int64_t startMs_ = 0;
    int64_t lastElapsedMs_ = 0;
    int64_t estimatedMs_ = 0;
    RunClock::TimerId wait_ = 0;
    RunClock::TimerId ticker_ = 0;
};

} // namespace qx::app::bench
