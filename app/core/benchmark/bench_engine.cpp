// The benchmark run: set-up as the run does it, then one trial after another, each chosen by the
// search of the test, frame size and direction in hand.
#include "core/benchmark/bench_engine.h"

#include "core/execute/run_setup.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace qx::app::bench {

namespace {

constexpr int kProgressMs = 1000;
constexpr int64_t kBurstSlackMs = 100; // as the duration estimate counts it
// The length of one latency counter tick in microseconds. For example, a latency sum of 2500 ticks
// over 10 received frames gives 2500 × 0.4 / 10 = 100 µs in countTrial.
constexpr double kLatencyTickUs = 0.4;

// The two directions use ports 1 and 2 in opposite roles.
RunPorts PortsFor(Direction d) {
    return d == Direction::AtoB ? RunPorts{1, 2} : RunPorts{2, 1};
}

} // namespace

// One test of one frame size and direction, with its search and its figures so far.
struct Job {
    Test test = Test::Throughput;
    Direction direction = Direction::AtoB;
    int frameSize = 64;
    LineRate line;
    Result result;
    // The number of trials counted so far. The next trial's number is this plus one, and the
    // latency job stops once it reaches latencyTrials.
    int trials = 0;
    // Only the search that matches test is created, and only on the job's first prepareTrial.
    std::optional<ThroughputSearch> throughput;
    std::optional<LossCurveSearch> loss;
    std::optional<BackToBackSearch> b2b;
    int repeatsDone = 0;           // back-to-back searches ended
    std::vector<int64_t> bursts;   // their longest bursts
    std::vector<double> latencies; // trial averages
    uint32_t latencyGap = 0;       // the throughput rate's gap
};

// The engine owns the plan only while a run is going; finish resets it, so it is null between
// runs.
struct Engine::Plan {
    std::vector<Job> jobs;
    size_t next = 0;                      // index of the job in hand
    std::optional<Direction> countersFor; // the direction the stream counters are set up for
};

// Counts how deeply engine steps are nested. A stop requested inside a step only sets
// stopPending_, and the outermost scope carries it out on exit, so stop never tears down state
// that a step is still using.
class Engine::StepScope {
public:
    explicit StepScope(Engine& e) : e_(e) { ++e_.inStep_; }
    ~StepScope() {
        // exchange clears the pending flag before stop runs, so a deferred stop fires once.
        if (--e_.inStep_ == 0 && std::exchange(e_.stopPending_, false))
            e_.stop();
    }
    StepScope(const StepScope&) = delete;
    StepScope& operator=(const StepScope&) = delete;

private:
    Engine& e_;
};

Engine::Engine(stats::PortStatStore& stats, stats::SharedDecoderInputs& inputs, TesterApi& library,
               RunClock& clock, QObject* parent)
    : QObject(parent), stats_(stats), inputs_(inputs), library_(library), clock_(clock) {}

// Both timers are stopped so that their callbacks, which capture this, cannot run after
// destruction.
Engine::~Engine() {
    clock_.stopTimer(wait_);
    clock_.stopTimer(ticker_);
}

void Engine::setState(State s) {
    if (state_ == s)
        return;
    state_ = s;
    emit stateChanged(s);
}

// Only one wait is pending at a time, because a new wait cancels the old one. The callback clears
// wait_ and then runs the step inside a StepScope.
void Engine::after(int ms, void (Engine::*step)()) {
    cancelWait();
    wait_ = clock_.startTimer(ms, false, [this, step] {
        wait_ = 0;
        const StepScope scope(*this);
        (this->*step)();
    });
}

void Engine::cancelWait() {
    clock_.stopTimer(wait_);
    wait_ = 0;
}

// While busy, the time counts from startMs_; after the run, the length of the last run is kept.
int64_t Engine::elapsedMs() const {
    return busy() ? clock_.monotonicMs() - startMs_ : lastElapsedMs_;
}

// Returns false with lastError_ set when a run is already going or when validation fails; all
// validation lines are joined with "; ".
bool Engine::start(const Settings& settings, const TestConfig& cfg) {
    lastError_.clear();
    if (busy()) {
        lastError_ = QStringLiteral("a benchmark is running");
        return false;
    }
    const std::vector<std::string> bad = settings.validate(cfg);
    if (!bad.empty()) {
        for (const std::string& line : bad)
            lastError_ += (lastError_.isEmpty() ? QString() : QStringLiteral("; ")) +
                          QString::fromStdString(line);
        return false;
    }
    settings_ = settings;
    cfg_ = cfg;
    ports_ = PortsOf(cfg_);
    results_ = Results{};
    results_.settings = settings_;
    results_.frameSizes = settings_.sizes(cfg_);

    // Jobs are laid out by direction, then by test, then by frame size, with throughput first in
    // each direction so that latency can find its result. For example, both directions with
    // throughput and latency at sizes 64 and 1518 give 8 jobs.
    plan_ = std::make_unique<Plan>();
    for (Direction d : settings_.directionList()) {
        std::vector<Test> tests;
        if (settings_.searchesThroughput())
            tests.push_back(Test::Throughput);
        for (Test t : {Test::Latency, Test::Loss, Test::BackToBack})
            if (settings_.wants(t))
                tests.push_back(t);
        for (Test t : tests)
            for (int size : results_.frameSizes) {
                Job job;
                job.test = t;
                job.direction = d;
                job.frameSize = size;
                job.line = LineRateOf(cfg_, d, size);
                job.result.test = t;
                job.result.direction = d;
                job.result.frameSize = size;
                job.result.theoreticalFps = job.line.maxFps();
                // Converts frames per second into Mb/s: 148810 fps at 64 bytes is 148810 × 64 × 8
                // / 1e6 ≈ 76.2 Mb/s.
                job.result.theoreticalMbps = job.result.theoreticalFps * size * 8 / 1e6;
                plan_->jobs.push_back(std::move(job));
            }
    }

    // estimatedMs_ is the bound from the duration estimate and is used only in the progress
    // signal.
    startMs_ = clock_.monotonicMs();
    estimatedMs_ = settings_.estimateDuration(cfg_).boundMs;
    setState(State::SettingUp);
    ticker_ =
        clock_.startTimer(kProgressMs, true, [this] { emit progress(elapsedMs(), estimatedMs_); });
    emit progress(0, estimatedMs_);

    // A stop requested during these library calls is deferred until start returns.
    const StepScope scope(*this);
    library_.ChangeToPGMode();
    setupMedia();
    return true;
}

void Engine::setupMedia() {
    SetupTxMedia(library_, cfg_, ports_);
    SetupRxMedia(library_, cfg_, ports_);
    // MediaWaitMs chooses the media wait from the calendar clock; learning follows after it.
    after(MediaWaitMs(clock_.calendarMs()), &Engine::setupLearning);
}

void Engine::setupLearning() {
    // Without learning, the counters are set up at once with no wait.
    if (!settings_.learning)
        return setupCounters();
    SendLearning(library_, cfg_, ports_);
    after(kLearningMs, &Engine::setupCounters);
}

void Engine::setupCounters() {
    EndLearning(library_);
    // Counters start on both ports before any trial; stopTester stops them at the end.
    library_.StartCounterStatistics(1);
    library_.StartCounterStatistics(2);
    setState(State::Running);
    nextTrial();
}

// Starts the next trial of the job in hand, or closes the job and moves to the next one.
void Engine::nextTrial() {
    // A job with no trial left is closed as complete and skipped. When no job is left, the run
    // ends as Completed.
    while (plan_->next < plan_->jobs.size()) {
        Job& job = plan_->jobs[plan_->next];
        if (prepareTrial(job))
            return startTrial();
        closeJob(job, true);
        ++plan_->next;
    }
    end(Outcome::Completed, {});
}

// Sets current_ to the job's next trial; false when the job has no trial left.
bool Engine::prepareTrial(Job& job) {
    Trial t;
    t.test = job.test;
    t.direction = job.direction;
    t.frameSize = job.frameSize;
    // Trial numbers start at 1 within each job.
    t.number = job.trials + 1;
    switch (job.test) {
    case Test::Throughput:
        if (!job.throughput)
            job.throughput.emplace(job.line, settings_.resolutionPct);
        if (job.throughput->done())
            return false;
        t.gapBits = job.throughput->nextGap();
        break;
    case Test::Latency: {
        // On the latency job's first trial, the rate is fixed from the throughput result for the
        // same direction and size. If there is no such result or its rate is zero, the job closes
        // with a note and runs no trial.
        if (job.trials == 0) {
            const Result* tp = results_.find(Test::Throughput, job.direction, job.frameSize);
            if (!tp || tp->throughputPct <= 0) {
                job.result.note = "no throughput rate: no rate got through without loss";
                return false;
            }
            job.latencyGap = job.line.gapFor(tp->throughputPct);
        }
        if (job.trials >= settings_.latencyTrials)
            return false;
        t.gapBits = job.latencyGap;
        break;
    }
    case Test::Loss:
        if (!job.loss)
            job.loss.emplace(job.line, settings_.lossStepPct);
        if (job.loss->done())
            return false;
        t.gapBits = job.loss->nextGap();
        break;
    case Test::BackToBack:
        // A finished back-to-back search adds its best burst to bursts and is dropped, so the next
        // repeat starts a fresh search. The job ends after backToBackRepeats searches.
        if (job.b2b && job.b2b->done()) {
            job.bursts.push_back(job.b2b->best());
            job.b2b.reset();
        }
        if (static_cast<int>(job.bursts.size()) >= settings_.backToBackRepeats)
            return false;
        if (!job.b2b)
            job.b2b.emplace(LongestBurst(job.line, settings_.backToBackSeconds));
        // Back-to-back trials always send at the 100 % gap; only the burst length changes.
        t.gapBits = job.line.gapFor(100);
        t.burstFrames = job.b2b->nextBurst();
        break;
    }
    // Both the offered percentage and the frames per second are derived from the chosen gap.
    t.offeredPct = job.line.pctOf(t.gapBits);
    t.offeredFps = job.line.fpsOf(t.gapBits);
    current_ = t;
    return true;
}

void Engine::startTrial() {
    const Job& job = plan_->jobs[plan_->next];
    const RunPorts ports = PortsFor(job.direction);
    // Stream counters and the decoder's ports are switched only when the direction changes, for
    // example once between the A to B and the B to A halves of the plan.
    if (plan_->countersFor != job.direction) {
        EnableStreamCounters(library_, ports);
        inputs_.setPorts(ports.tx, ports.rx);
        plan_->countersFor = job.direction;
    }
    // The configured stream alone, at the trial's size and gap, sent the trial's way: B to A
    // swaps the addresses.
    const BenchStream stream = BenchStreamOf(cfg_);
    TestConfig one = cfg_;
    one.EnableStream.fill(0);
    one.EnableStream[stream.index] = 1;
    one.EnableVLAN[stream.index] = stream.tagged ? 1 : 0;
    one.PktLen[stream.index] = current_.frameSize - 4; // without the FCS
    one.TxFrameGap[stream.index] = static_cast<int32_t>(current_.gapBits);
    // The addresses are swapped when the trial's direction differs from the configured one, where
    // TestDirection 0 goes with A to B.
    if ((job.direction == Direction::AtoB) != (cfg_.TestDirection == 0))
        std::swap(one.SA, one.DA);
    TxPktTemplate t = StreamTemplates(one, ports.tx).front();
    // The frame count comes from the trial, and only back-to-back trials set burstFrames in
    // prepareTrial.
    t.FrameCount = static_cast<uint32_t>(current_.burstFrames);
    library_.FillTxPkt(t);

    std::array<int32_t, kStreamCount> rates{};
    // Only the bench stream gets an expected packet rate, which is the offered fps rounded up.
    rates[stream.index] = static_cast<int32_t>(std::ceil(current_.offeredFps));
    inputs_.setStreamPktRates(rates);
    // Both the tester's counters and the stats store are cleared before sending, so countTrial
    // reads this trial alone.
    ClearCounters(library_);
    stats_.zeroAll();
    library_.StartTxPkt(static_cast<uint32_t>(ports.tx));
    trialRunning_ = true;
    emit trialStarted(current_.test, current_.frameSize, current_.direction, current_.number,
                      current_.offeredPct);
    emit progress(elapsedMs(), estimatedMs_);

    int64_t ms = static_cast<int64_t>(settings_.trialSeconds) * 1000;
    // A back-to-back trial lasts for the burst's send time rounded up to 100 ms, plus slack. For
    // example, 148810 frames at 148810 fps take 1 s, giving ceil(10) × 100 + 100 = 1100 ms.
    if (current_.test == Test::BackToBack)
        ms =
            static_cast<int64_t>(std::ceil(current_.burstFrames / current_.offeredFps * 10)) * 100 +
            kBurstSlackMs;
    after(static_cast<int>(ms), &Engine::stopTrial);
}

void Engine::stopTrial() {
    library_.StopTxPkt(static_cast<uint32_t>(PortsFor(current_.direction).tx));
    // Counting happens waitAfterStopMs after transmission stops, not at once.
    after(settings_.waitAfterStopMs, &Engine::trialCounted);
}

void Engine::countTrial(Trial& t) const {
    const RunPorts ports = PortsFor(t.direction);
    const int i = BenchStreamOf(cfg_).index;
    const stats::PortStat tx = stats_.snapshot(ports.tx);
    const stats::PortStat rx = stats_.snapshot(ports.rx);
    t.sent = tx.TxStreamPkt[i];
    t.received = rx.RxStreamPkt[i];
    // Receiving more frames than were sent counts as no loss, never as negative loss.
    t.lost = t.sent > t.received ? t.sent - t.received : 0;
    t.lossPct = t.sent ? 100.0 * static_cast<double>(t.lost) / static_cast<double>(t.sent) : 0;
    // Latency stays unset when nothing was received or no latency was summed.
    if (t.received > 0 && rx.RxStreamLatencySum[i] > 0)
        t.latencyUs = static_cast<double>(rx.RxStreamLatencySum[i]) * kLatencyTickUs /
                      static_cast<double>(t.received);
}

void Engine::trialCounted() {
    trialRunning_ = false;
    Trial t = current_;
    countTrial(t);
    results_.trials.push_back(t);
    emit trialFinished(t);
    // A trial with nothing sent fails the whole run instead of being judged as loss.
    if (t.sent == 0)
        return end(Outcome::Failed,
                   QStringLiteral("the tester counted no frame sent in a %1 trial of %2 bytes: "
                                  "no counter reports, or the port does not send")
                       .arg(QString::fromLatin1(TestName(t.test)))
                       .arg(t.frameSize));

    Job& job = plan_->jobs[plan_->next];
    ++job.trials;
    // A trial is loss-free when at least as many frames were received as sent, and this one flag
    // feeds every search.
    const bool lossFree = t.received >= t.sent;
    switch (job.test) {
    case Test::Throughput:
        job.throughput->record(lossFree);
        break;
    case Test::Latency:
        if (t.latencyUs)
            job.latencies.push_back(*t.latencyUs);
        break;
    case Test::Loss:
        job.result.lossCurve.push_back({t.offeredPct, t.lossPct});
        job.loss->record(lossFree);
        break;
    case Test::BackToBack:
        job.b2b->record(lossFree);
        break;
    }
    nextTrial();
}

// Writes the job's figures into its result and publishes it.
void Engine::closeJob(Job& job, bool complete) {
    Result& r = job.result;
    r.complete = complete;
    switch (job.test) {
    case Test::Throughput:
        // Throughput needs a found rate; if trials ran without finding one, a note is left
        // instead.
        if (job.throughput && job.throughput->found()) {
            r.throughputPct = job.throughput->bestPct();
            r.throughputFps = job.line.fpsOf(job.throughput->bestGap());
            r.throughputMbps = r.throughputFps * r.frameSize * 8 / 1e6;
        } else if (job.throughput && job.throughput->trials() > 0) {
            r.note = "frames lost at every rate tried, down to the resolution";
        }
        break;
    case Test::Latency:
        if (!job.latencies.empty()) {
            const auto [lo, hi] = std::minmax_element(job.latencies.begin(), job.latencies.end());
            double sum = 0;
            for (double v : job.latencies)
                sum += v;
            r.latencyAvgUs = sum / static_cast<double>(job.latencies.size());
            r.latencyMinUs = *lo;
            r.latencyMaxUs = *hi;
            r.latencyCount = static_cast<int>(job.latencies.size());
        } else if (job.trials > 0) {
            r.note = "no frame came back to measure the latency";
        }
        break;
    case Test::Loss:
        break;
    case Test::BackToBack:
        // When the run was stopped, a finished search that prepareTrial had not yet moved into
        // bursts is counted here.
        if (!complete && job.b2b && job.b2b->done())
            job.bursts.push_back(job.b2b->best());
        if (!job.bursts.empty()) {
            const auto [lo, hi] = std::minmax_element(job.bursts.begin(), job.bursts.end());
            double sum = 0;
            for (int64_t v : job.bursts)
                sum += static_cast<double>(v);
            r.burstAvg = sum / static_cast<double>(job.bursts.size());
            r.burstMin = *lo;
            r.burstMax = *hi;
            r.burstCount = static_cast<int>(job.bursts.size());
        }
        break;
    }
    results_.results.push_back(r);
    emit resultReady(r);
}

// Ignored when idle or already stopping. Inside a step, the stop is deferred until the step ends.
void Engine::stop() {
    if (!busy() || stopping_)
        return;
    if (inStep_ > 0) {
        stopPending_ = true;
        return;
    }
    cancelWait();
    // stopping_ turns away a second stop that arrives while the tester is being stopped.
    stopping_ = true;
    stopTester();
    stopping_ = false;
    // A trial that was cut short is still counted and recorded, marked as stopped.
    if (trialRunning_) {
        trialRunning_ = false;
        Trial t = current_;
        countTrial(t);
        t.stopped = true;
        results_.trials.push_back(t);
        emit trialFinished(t);
    }
    if (plan_ && plan_->next < plan_->jobs.size()) {
        Job& job = plan_->jobs[plan_->next];
        // A job that has trials is published as incomplete; a job not yet started is dropped.
        if (job.trials > 0)
            closeJob(job, false);
    }
    finish(Outcome::Stopped, QStringLiteral("stopped"));
}

void Engine::end(Outcome outcome, const QString& reason) {
    stopTester();
    finish(outcome, reason);
}

// As the run's stop: transmission and counters stopped on both ports.
void Engine::stopTester() {
    library_.StopTxPkt(1);
    library_.StopTxPkt(2);
    library_.StopCounterStatistics(1);
    library_.StopCounterStatistics(2);
}

// The shared end of every outcome: the timers are stopped, the elapsed time is frozen and the plan
// is dropped. The state is set to Idle before finished is emitted.
void Engine::finish(Outcome outcome, const QString& reason) {
    cancelWait();
    clock_.stopTimer(ticker_);
    ticker_ = 0;
    lastElapsedMs_ = clock_.monotonicMs() - startMs_;
    plan_.reset();
    setState(State::Idle);
    emit progress(lastElapsedMs_, estimatedMs_);
    emit finished(outcome, reason);
}

} // namespace qx::app::bench
