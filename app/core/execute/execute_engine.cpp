// The run sequence: set-up calls between fixed waits, the test time with its sampling timer,
// the drain of late reports, and the report file.
#include "core/execute/execute_engine.h"

#include "core/execute/run_setup.h"
#include "core/shell/message_box.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>

namespace qx::app {

namespace {

// After transmission stops, the counters keep running this long before they are stopped; a stopped
// run skips this wait.
constexpr int kDrainMs = 4000;
constexpr int kTickMs = 1000;
constexpr int64_t kLongestTimerMs = 3'600'000; // longer waits are re-armed

// Whole seconds, rounded up, so a wait shows 1 s until it is over.
int SecondsUp(int64_t ms) {
    // 1001 ms shows 2, 1000 ms shows 1, and anything at or below 0 shows 0.
    return ms <= 0 ? 0 : static_cast<int>((ms + 999) / 1000);
}

// Qt's default conversion gives local time for the calendar clock's milliseconds.
QDateTime LocalTime(int64_t calendarMs) {
    return QDateTime::fromMSecsSinceEpoch(calendarMs);
}

} // namespace

ExecuteEngine::ExecuteEngine(stats::PortStatStore& stats, stats::SharedDecoderInputs& inputs,
                             TesterApi& library, RunClock& clock, QObject* parent)
    : QObject(parent), stats_(stats), inputs_(inputs), library_(library), clock_(clock) {}

ExecuteEngine::~ExecuteEngine() {
    // All three timers are stopped so that none of their callbacks, which capture this, runs after
    // destruction.
    clock_.stopTimer(wait_);
    clock_.stopTimer(sampler_);
    clock_.stopTimer(countdown_);
}

void ExecuteEngine::setState(State s) {
    // stateChanged is emitted only when the state really changes.
    if (state_ == s)
        return;
    state_ = s;
    emit stateChanged(s);
}

void ExecuteEngine::after(int ms, void (ExecuteEngine::*step)()) {
    // Only one step is ever pending: arming a new one drops the previous wait and its countdown.
    cancelWait();
    wait_ = clock_.startTimer(ms, false, [this, step] {
        wait_ = 0; // a one-shot timer is over once it fired
        clock_.stopTimer(countdown_);
        countdown_ = 0;
        (this->*step)();
    });
}

void ExecuteEngine::fixedWait(int ms, void (ExecuteEngine::*step)()) {
    after(ms, step);
    // waitEnd_ lets the repeating countdown compute the time left from the monotonic clock instead
    // of counting ticks, so a late tick does not make the display drift.
    waitEnd_ = clock_.monotonicMs() + ms;
    emit waitSecondsLeft(SecondsUp(ms));
    countdown_ = clock_.startTimer(
        1000, true, [this] { emit waitSecondsLeft(SecondsUp(waitEnd_ - clock_.monotonicMs())); });
}

void ExecuteEngine::cancelWait() {
    clock_.stopTimer(wait_);
    wait_ = 0;
    clock_.stopTimer(countdown_);
    countdown_ = 0;
}

int ExecuteEngine::secondsLeft() const {
    // The test time ends a second before testEnd_, which waits for the last sample.
    return state_ == State::Running ? SecondsUp(testEnd_ - 1000 - clock_.monotonicMs()) : 0;
}

void ExecuteEngine::zeroRecords() {
    stats_.zeroAll();
    sampleTimes_.clear();
}

void ExecuteEngine::writeHeader() {
    WriteReportHeader(reportLines_, LocalTime(clock_.calendarMs()).date(), identity_);
}

void ExecuteEngine::clearCounters() {
    ClearCounters(library_);
}

bool ExecuteEngine::start(const TestConfig& cfg) {
    // A run that has not reached Idle makes start refuse.
    if (state_ != State::Idle)
        return false;
    cfg_ = cfg;
    stopInSetup_ = false;
    lastReportPath_.clear();
    setState(State::SettingUp);
    const RunPorts shown = PortsOf(cfg_);
    emit runStarting(shown.tx, shown.rx);
    zeroRecords();
    startTime_ = {0, 0};
    // Demo mode makes no tester calls and starts the run at once, with ports 1 and 2.
    if (demo_) {
        ports_ = {1, 2};
        beginRun();
        return true;
    }
    emit setupStarted();
    ports_ = shown;
    // Packet rates are derived before the decoder inputs receive them, so the decoder sees this
    // run's rates.
    DeriveStreamPktRate(cfg_);
    inputs_.setStreamPktRates(cfg_.StreamPktRate);
    inputs_.setPorts(ports_.tx, ports_.rx);
    library_.ChangeToPGMode();
    setupMedia();
    return true;
}

void ExecuteEngine::setupMedia() {
    emit setupStep(0, QStringLiteral("Change media type of transmit port"));
    SetupTxMedia(library_, cfg_, ports_);
    emit setupStep(1, QStringLiteral("Change media type of receive port"));
    SetupRxMedia(library_, cfg_, ports_);
    if (stopInSetup_)
        return abortSetup();
    // WaitSeconds(3)
    fixedWait(MediaWaitMs(clock_.calendarMs()), &ExecuteEngine::setupLearning);
}

void ExecuteEngine::setupLearning() {
    // Each set-up step checks stopInSetup_ before and after its tester calls, because stop() only
    // sets the flag while a step is running.
    if (stopInSetup_)
        return abortSetup();
    emit setupStep(2, QStringLiteral("Send learning packet"));
    SendLearning(library_, cfg_, ports_);
    if (stopInSetup_)
        return abortSetup();
    fixedWait(kLearningMs, &ExecuteEngine::setupStreams);
}

void ExecuteEngine::setupStreams() {
    EndLearning(library_);
    if (stopInSetup_)
        return abortSetup();

    emit setupStep(3, QStringLiteral("Configure test packet"));
    for (const TxPktTemplate& t : StreamTemplates(cfg_, ports_.tx))
        library_.FillTxPkt(t);
    CalcPauseGap(cfg_); // PauseGap follows the RxUtil of this run
    const std::vector<TxPktTemplate> pause = PauseTemplates(cfg_, ports_.rx);
    for (const TxPktTemplate& t : pause)
        library_.FillTxPkt(t);

    emit setupStep(4, QStringLiteral("Enable stream counter"));
    EnableStreamCounters(library_, ports_);
    clearCounters();
    if (stopInSetup_)
        return abortSetup();
    emit setupFinished();

    library_.StartTxPkt(static_cast<uint32_t>(ports_.tx));
    // The receive port transmits only when pause templates were built.
    if (!pause.empty())
        library_.StartTxPkt(static_cast<uint32_t>(ports_.rx));
    library_.StartCounterStatistics(1);
    library_.StartCounterStatistics(2);
    beginRun();
}

void ExecuteEngine::abortSetup() {
    emit setupFinished();
    writeHeader(); // the report of the abandoned run holds no lines of an earlier one
    // With stopEvent_ set, endRun skips the drain wait.
    stopEvent_ = true;
    endRun();
}

void ExecuteEngine::beginRun() {
    const QDateTime now = LocalTime(clock_.calendarMs());
    // At exactly midnight only the short date is shown; at any other time the date and the time
    // are shown.
    const QString startText = now.time().msecsSinceStartOfDay() / 1000 == 0
                                  ? QLocale().toString(now.date(), QLocale::ShortFormat)
                                  : QLocale().toString(now, QLocale::ShortFormat);
    writeHeader();
    startTime_ = {0, 0};
    // A stop that came while step 16's calls served events ends the run here instead of being
    // forgotten when StopEvent is reset.
    if (stopInSetup_) {
        stopEvent_ = true;
        return endRun();
    }
    stopEvent_ = false;
    setState(State::Running);
    startSampler();
    // One second beyond TestTime leaves room for the last sample; with TestTime 60, testEnd_ is 61
    // s ahead and secondsLeft first shows 60.
    testEnd_ = clock_.monotonicMs() + (static_cast<int64_t>(cfg_.TestTime) + 1) * 1000;
    emit runStarted(startText);
    emit runSecondsLeft(secondsLeft());
    waitTestTime();
}

void ExecuteEngine::waitTestTime() {
    const int64_t left = testEnd_ - clock_.monotonicMs();
    if (left <= 0)
        return endRun();
    // Each wait is capped at an hour and re-armed, so a long TestTime never overflows the int
    // milliseconds given to the timer.
    after(static_cast<int>(std::min(left, kLongestTimerMs)), &ExecuteEngine::waitTestTime);
}

void ExecuteEngine::endRun() {
    setState(State::Ending);
    emit runSecondsLeft(0); // the test time is over, or stopped
    if (demo_)
        return finishRun();
    library_.StopTxPkt(1);
    library_.StopTxPkt(2);
    // A stopped run stops the counters at once instead of after the drain.
    if (stopEvent_)
        return drainOver();
    fixedWait(kDrainMs, &ExecuteEngine::drainOver);
}

void ExecuteEngine::drainOver() {
    library_.StopCounterStatistics(1);
    library_.StopCounterStatistics(2);
    finishRun();
}

void ExecuteEngine::finishRun() {
    // Stops a wait or countdown still pending, as when stop() moved on to drainOver before the
    // drain wait fired.
    cancelWait();
    clock_.stopTimer(sampler_);
    sampler_ = 0;
    const QString logDir = QDir(startDir_).filePath(QStringLiteral("Log"));
    const RunReportResult saved =
        SaveRunReport(logDir, LocalTime(clock_.calendarMs()).time(), reportLines_);
    // The path is kept whether or not the report was written.
    lastReportPath_ = saved.path;
    if (saved.error) {
        const QString text =
            QStringLiteral("The test report could not be written to %1: %2. Its lines are kept: "
                           "save them with \"save to .csv file\".")
                .arg(logDir, *saved.error);
        emit reportFailed(text);
        showMessage("Error", text.toStdString());
    } else {
        emit reportSaved(saved.path);
    }
    setState(State::Idle);
    emit finished();
}

void ExecuteEngine::stop() {
    emit stopped();
    stopEvent_ = true;
    // The tester calls are made at once in every state; the switch below decides how the sequence
    // goes on.
    if (!demo_) {
        library_.StopTxPkt(1);
        library_.StopTxPkt(2);
        library_.StopCounterStatistics(1);
        library_.StopCounterStatistics(2);
    }
    clock_.stopTimer(sampler_);
    sampler_ = 0;
    // The sequence goes on from its current wait; a stop inside a set-up stretch is seen at the
    // stretch's end.
    switch (state_) {
    case State::Idle:
        break;
    case State::SettingUp:
        stopInSetup_ = true;
        // A pending wait means no step is running, so the end can be scheduled now; otherwise the
        // running step sees stopInSetup_ at its end.
        if (wait_) {
            cancelWait();
            // A zero-millisecond timer runs abortSetup from the event loop rather than inside
            // stop().
            after(0, &ExecuteEngine::abortSetup);
        }
        break;
    case State::Running:
        cancelWait();
        // endRun then finds stopEvent_ already set and goes straight to drainOver.
        after(0, &ExecuteEngine::endRun);
        break;
    case State::Ending:
        if (wait_) { // the 4 s drain
            cancelWait();
            after(0, &ExecuteEngine::drainOver);
        }
        break;
    }
}

void ExecuteEngine::clear() {
    // A running sampler is started again after the reset, so its ticks line up with the half
    // second anew.
    const bool sampling = sampler_ != 0;
    clock_.stopTimer(sampler_);
    sampler_ = 0;
    zeroRecords();
    writeHeader();
    if (!demo_)
        clearCounters();
    emit cleared();
    if (sampling)
        startSampler();
}

// Ticks come once a second half-way between two calendar seconds, so that timer jitter never
// gives two samples the same second or skips one.
void ExecuteEngine::startSampler() {
    const int64_t phase = clock_.calendarMs() % 1000;
    // Phase 200 gives 1300 ms and phase 800 gives 700 ms, so the first tick falls on a half second
    // that is 500 to 1499 ms away.
    int first = static_cast<int>((1500 - phase) % 1000);
    if (first < 500)
        first += 1000;
    sampler_ = clock_.startTimer(first, false, [this] {
        // The one-shot timer has already fired, so sampler_ now holds the repeating timer that
        // later stops cancel.
        sampler_ = clock_.startTimer(kTickMs, true, [this] { tick(); });
        tick();
    });
}

void ExecuteEngine::tick() {
    if (state_ == State::Running)
        emit runSecondsLeft(secondsLeft());
    const uint32_t now = clock_.calendarSeconds();
    if (demo_) {
        // In demo mode a sample is generated just before it is taken, on ports 1 and 2.
        ports_ = {1, 2};
        GenerateDemoSample(stats_, now);
    }
    Sample s;
    const TickContext ctx{ports_.tx, ports_.rx, cfg_.TestTime, &startTime_};
    // No row is added when TakeSample gives no sample for this second.
    if (!TakeSample(stats_, stale_, ctx, now, s))
        return;
    sampleTimes_.push_back(s.time);
    reportLines_ << ReportRow(s, cfg_, QDateTime::fromSecsSinceEpoch(s.time).date());
    // SampleCount is counted on the record of the receive port.
    stats_.modify(ports_.rx, [](stats::PortStat& r) { ++r.SampleCount; });
    emit sampleTaken(s);
}

} // namespace qx::app
