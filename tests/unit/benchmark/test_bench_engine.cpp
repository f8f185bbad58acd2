// The benchmark engine on a manual clock against a scripted DUT: the calls of a trial and their
// times, a stop in the middle, and the duration estimate against a whole run.
#include "core/benchmark/bench_engine.h"
#include "support/recording_tester.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qx::app;
using namespace qx::app::bench;

namespace {

// The tester with a DUT behind it that forwards up to `capacityPct` of line (what it gets above
// that is lost in proportion), passes bursts of up to `burstLimit` frames and adds no delay but
// the frame time. It writes the stream's counters into the statistics records when the stream
// stops, as the last counter report would.
class ScriptedDut final : public ForwardingTesterApi {
public:
    ScriptedDut(qx::stats::PortStatStore& store, RunClock& clock) : store_(store), clock_(clock) {}
    double capacityPct = 100;
    int64_t burstLimit = 1'000'000'000;
    bool shortBursts = false; // instead: bursts up to a 64th of a second at line rate pass

protected:
    uint16_t pass(const TesterCall& call, const Next&) override {
        if (call.name == "FillTxPkt") {
            const TxPktTemplate& t = *std::get<const TxPktTemplate*>(call.arg);
            if (t.StreamId != 0)
                stream_ = t;
        } else if (call.name == "StartTxPkt" &&
                   std::get<uint32_t>(call.arg) == static_cast<uint32_t>(stream_.Port) &&
                   stream_.StreamId != 0) {
            startMs_ = clock_.monotonicMs();
            sending_ = true;
        } else if (call.name == "StopTxPkt" && sending_ &&
                   std::get<uint32_t>(call.arg) == static_cast<uint32_t>(stream_.Port)) {
            sending_ = false;
            count();
        }
        return 1;
    }

private:
    void count() {
        const LineRate line{100e6, static_cast<int>(stream_.Length) + 4};
        const double pct = line.pctOf(stream_.FrameGap);
        const uint64_t sent = stream_.FrameCount
                                  ? stream_.FrameCount
                                  : static_cast<uint64_t>(line.fpsOf(stream_.FrameGap) *
                                                          (clock_.monotonicMs() - startMs_) / 1000);
        uint64_t received = sent;
        const int64_t limit = shortBursts ? LongestBurst(line, 1) / 64 : burstLimit;
        if (stream_.FrameCount && static_cast<int64_t>(stream_.FrameCount) > limit)
            received = static_cast<uint64_t>(limit);
        else if (!stream_.FrameCount && pct > capacityPct)
            received = static_cast<uint64_t>(std::floor(sent * capacityPct / pct));
        const int i = stream_.StreamId - 1;
        const int rx = stream_.Port == 1 ? 2 : 1;
        const double frameUs = (line.frameSize + 8) * 8 / 100.0;
        store_.modify(static_cast<int>(stream_.Port),
                      [&](qx::stats::PortStat& s) { s.TxStreamPkt[i] = sent; });
        store_.modify(rx, [&](qx::stats::PortStat& s) {
            s.RxStreamPkt[i] = received;
            s.RxStreamLatencySum[i] = static_cast<uint64_t>(std::llround(received * frameUs / 0.4));
        });
    }

    qx::stats::PortStatStore& store_;
    RunClock& clock_;
    TxPktTemplate stream_{};
    int64_t startMs_ = 0;
    bool sending_ = false;
};

struct BenchRig {
    qx::stats::PortStatStore store;
    qx::stats::SharedDecoderInputs inputs;
    ManualRunClock clock;
    ScriptedDut dut{store, clock};
    qx::test::RecordingTester library{dut};
    Engine engine{store, inputs, library, clock};
    std::vector<int64_t> callTimes;
    std::vector<Outcome> outcomes; // of finished()

    BenchRig() {
        library.onCall = [this](const QString&) { callTimes.push_back(clock.monotonicMs()); };
        QObject::connect(&engine, &Engine::finished,
                         [this](Outcome o, const QString&) { outcomes.push_back(o); });
    }
    void runToIdle() {
        clock.runUntil([this] { return !engine.busy(); }, 100'000'000);
    }
};

TestConfig Config() {
    TestConfig cfg;
    cfg.EnableStream[2] = 1; // stream 3, as the configuration's first enabled one
    cfg.SA = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    cfg.DA = {0x00, 0x11, 0x22, 0x33, 0x44, 0x66};
    cfg.TxMeditType = cfg.RxMeditType = kMediaNWay100Full;
    return cfg;
}

// A run's time on the manual clock plus what its calls take on a tester and take no time here:
// the flow control calls' 4 s and the estimate's allowance per trial.
int64_t WithCommands(int64_t tookMs, const Results& r) {
    return tookMs + 4000 + static_cast<int64_t>(r.trials.size()) * kTrialCommandsMs;
}

Settings Short() {
    Settings s;
    s.trialSeconds = 1;
    s.waitAfterStopMs = 1100;
    s.latencyTrials = 2;
    s.backToBackSeconds = 1;
    s.backToBackRepeats = 2;
    return s;
}

} // namespace

// The run's set-up (media, learning, counters, as the run makes them), then one throughput trial
// at line rate on a DUT that loses nothing: program, clear, start, the trial time, stop, the wait
// after stop, and the stop commands at the end.
TEST(BenchEngine, OneTrialsCalls) {
    BenchRig rig;
    Settings s = Short();
    s.latency = s.loss = s.backToBack = false;
    s.frameSizes = {1518};
    ASSERT_TRUE(rig.engine.start(s, Config()));
    rig.runToIdle();
    const QStringList expected = {
        "PGMode",
        "SetMediaType 1 7 15",
        "SetFlowControl 1 0",
        "SetMediaType 2 7 15",
        "SetFlowControl 2 1",
        "FillTxPkt 1 #1 last len 60 gap 96 count 100 stream 0",
        "FillTxPkt 2 #1 last len 60 gap 96 count 100 stream 0",
        "StartTx 1",
        "StartTx 2",
        "StopTx 1",
        "StopTx 2",
        "ClearCounter 1",
        "ClearCounter 2",
        "ClearStreamCounter 1",
        "ClearStreamCounter 2",
        "StartCounter 1",
        "StartCounter 2",
        "SetStreamCounter 1 1",
        "SetStreamCounter 2 1",
        "SetTxXTrailer 1 0 1 1 0",
        "SetTxXTrailer 2 0 0 1 0",
        "SetRxXTrailer 2 0 1 xtra",
        "SetRxXTrailer 1 0 0 xtra",
        "FillTxPkt 1 #1 last len 1514 gap 96 count 0 stream 3",
        "ClearStreamCounter 1",
        "ClearStreamCounter 2",
        "ClearCounter 1",
        "ClearCounter 2",
        "StartTx 1",
        "StopTx 1",
        "StopTx 1",
        "StopTx 2",
        "StopCounter 1",
        "StopCounter 2",
    };
    EXPECT_EQ(rig.library.calls, expected);
    // Learning lasts 2 s; the trial 1 s from its start to its stop; the wait after stop 1.1 s.
    auto at = [&](int i) { return rig.callTimes[static_cast<size_t>(i)]; };
    EXPECT_EQ(at(9) - at(7), 2000);
    EXPECT_EQ(at(29) - at(28), 1000);
    EXPECT_EQ(at(30) - at(29), 1100);
    const Results& r = rig.engine.results();
    ASSERT_EQ(r.trials.size(), 1u);
    EXPECT_EQ(r.trials[0].lost, 0u);
    ASSERT_EQ(r.results.size(), 1u);
    EXPECT_TRUE(r.results[0].complete);
    EXPECT_DOUBLE_EQ(r.results[0].throughputPct, 100);
    EXPECT_NEAR(r.results[0].throughputFps, 8127.4, 0.1);
    EXPECT_EQ(rig.clock.activeTimers(), 0u);
}

// B to A sends from Port B with the addresses swapped, its stream counters set up for that way.
TEST(BenchEngine, OtherDirectionSendsFromPortB) {
    BenchRig rig;
    Settings s = Short();
    s.latency = s.loss = s.backToBack = false;
    s.frameSizes = {64};
    s.directions = Directions::BtoA;
    ASSERT_TRUE(rig.engine.start(s, Config()));
    rig.runToIdle();
    EXPECT_TRUE(rig.library.calls.contains("SetRxXTrailer 1 0 1 xtra"));
    EXPECT_TRUE(rig.library.calls.contains("FillTxPkt 2 #1 last len 60 gap 96 count 0 stream 3"));
    EXPECT_TRUE(rig.library.calls.contains("StartTx 2"));
    ASSERT_EQ(rig.engine.results().trials.size(), 1u);
    EXPECT_GT(rig.engine.results().trials[0].sent, 0u);
}

// A stop during a trial: the tester is left sending nothing with its counters stopped, the
// finished trials and the partial search stay, the cut trial is marked and no timer is left.
TEST(BenchEngine, StopMidTrialKeepsTheResultsSoFar) {
    BenchRig rig;
    rig.dut.capacityPct = 80;
    Settings s = Short();
    s.frameSizes = {512, 1518};
    int started = 0;
    QObject::connect(&rig.engine, &Engine::trialStarted, [&] { ++started; });
    ASSERT_TRUE(rig.engine.start(s, Config()));
    rig.clock.runUntil([&] { return started == 3; }, 1'000'000);
    rig.clock.advance(300);
    rig.library.calls.clear();
    rig.engine.stop();
    EXPECT_EQ(rig.library.calls,
              (QStringList{"StopTx 1", "StopTx 2", "StopCounter 1", "StopCounter 2"}));
    EXPECT_FALSE(rig.engine.busy());
    EXPECT_EQ(rig.outcomes, std::vector<Outcome>{Outcome::Stopped});
    const Results& r = rig.engine.results();
    ASSERT_EQ(r.trials.size(), 3u);
    EXPECT_FALSE(r.trials[0].stopped);
    EXPECT_TRUE(r.trials[2].stopped);
    ASSERT_EQ(r.results.size(), 1u);
    EXPECT_FALSE(r.results[0].complete);
    EXPECT_EQ(r.results[0].frameSize, 512);
    EXPECT_DOUBLE_EQ(r.results[0].throughputPct, r.trials[1].offeredPct); // 50 % lost nothing
    EXPECT_EQ(rig.clock.activeTimers(), 0u);
    rig.clock.advance(10'000);
    EXPECT_TRUE(rig.library.calls.size() == 4);
}

// Library calls pump the event loop, so a stop (Ctrl+C, the Stop button) can come inside one: in
// the set-up's media calls, while a trial's stream is programmed, while it is stopped, and a
// second stop inside the stop's own calls. Each ends the run once, after the step's calls, with
// the stop commands last and no timer left; a trial whose stream was started is kept as the cut
// one.
TEST(BenchEngine, StopInsideALibraryCall) {
    struct Case {
        const char* call;  // the call during which the stop comes
        int nth;           // its nth time
        size_t trialsKept; // trials in the results
        const char* again; // a second stop, during this call of the stop, or null
    };
    const QStringList stopCalls = {"StopTx 1", "StopTx 2", "StopCounter 1", "StopCounter 2"};
    for (const Case& c :
         {Case{"SetFlowControl 1 0", 1, 0, nullptr},
          Case{"FillTxPkt 1 #1 last len 1514", 1, 1, nullptr},
          Case{"FillTxPkt 1 #1 last len 1514", 2, 2, nullptr}, Case{"StopTx 1", 1, 1, nullptr},
          Case{"FillTxPkt 1 #1 last len 1514", 2, 2, "StopTx 2"}}) {
        SCOPED_TRACE(std::string(c.call) + " #" + std::to_string(c.nth));
        BenchRig rig;
        Settings s = Short();
        s.frameSizes = {1518};
        int seen = 0;
        bool stopping = false;
        rig.library.onCall = [&](const QString& line) {
            if (stopping && c.again != nullptr && line == QLatin1String(c.again))
                rig.engine.stop();
            if (!stopping && line.startsWith(QLatin1String(c.call)) && ++seen == c.nth) {
                stopping = true;
                rig.engine.stop();
            }
        };
        ASSERT_TRUE(rig.engine.start(s, Config()));
        rig.runToIdle();
        ASSERT_TRUE(stopping);
        EXPECT_EQ(rig.outcomes, std::vector<Outcome>{Outcome::Stopped});
        ASSERT_GE(rig.library.calls.size(), 4);
        EXPECT_EQ(rig.library.calls.mid(rig.library.calls.size() - 4), stopCalls);
        EXPECT_EQ(rig.clock.activeTimers(), 0u);
        const Results& r = rig.engine.results();
        ASSERT_EQ(r.trials.size(), c.trialsKept);
        if (!r.trials.empty()) {
            EXPECT_TRUE(r.trials.back().stopped);
        }
        const auto calls = rig.library.calls.size();
        rig.clock.advance(100'000);
        EXPECT_EQ(rig.library.calls.size(), calls);
    }
}

// A whole run of every test on a DUT of 80 % that passes bursts of a 64th of the longest: the
// figures, and the run's duration on the manual clock (where commands take no time) against the
// estimate made before it (the estimate's "expected" assumes just such a DUT).
TEST(BenchEngine, WholeRunAndItsEstimate) {
    BenchRig rig;
    rig.dut.capacityPct = 80;
    rig.dut.shortBursts = true;
    Settings s = Short();
    s.frameSizes = {64, 1518};
    const TestConfig cfg = Config();
    const Settings::Duration estimate = s.estimateDuration(cfg);
    ASSERT_TRUE(rig.engine.start(s, cfg));
    const int64_t t0 = rig.clock.monotonicMs();
    rig.runToIdle();
    const int64_t took = WithCommands(rig.clock.monotonicMs() - t0, rig.engine.results());
    std::printf("estimate: %lld ms for a lossless DUT, expected %lld ms, at most %lld ms; the run "
                "took %lld ms with its commands' allowance\n",
                static_cast<long long>(estimate.shortestMs),
                static_cast<long long>(estimate.expectedMs),
                static_cast<long long>(estimate.boundMs), static_cast<long long>(took));
    EXPECT_LT(estimate.shortestMs, estimate.expectedMs);
    EXPECT_LE(took, estimate.boundMs);
    EXPECT_NEAR(static_cast<double>(took), static_cast<double>(estimate.expectedMs),
                0.05 * static_cast<double>(estimate.expectedMs));

    const Results& r = rig.engine.results();
    for (int size : {64, 1518}) {
        SCOPED_TRACE(size);
        const Result* tp = r.find(bench::Test::Throughput, Direction::AtoB, size);
        ASSERT_TRUE(tp);
        EXPECT_LE(tp->throughputPct, 80);
        EXPECT_GE(tp->throughputPct, size == 64 ? 80 - 0.6 : 79.5);
        const Result* lat = r.find(bench::Test::Latency, Direction::AtoB, size);
        ASSERT_TRUE(lat);
        EXPECT_EQ(lat->latencyCount, 2);
        EXPECT_NEAR(lat->latencyAvgUs, (size + 8) * 0.08, 0.4);
        const Result* loss = r.find(bench::Test::Loss, Direction::AtoB, size);
        ASSERT_TRUE(loss);
        ASSERT_GE(loss->lossCurve.size(), 4u);
        EXPECT_NEAR(loss->lossCurve[0].lossPct, 20, 0.1); // (100 - 80) / 100
        EXPECT_NEAR(loss->lossCurve[1].lossPct, 100.0 * (1 - 80 / loss->lossCurve[1].offeredPct),
                    0.1);
        const Result* b2b = r.find(bench::Test::BackToBack, Direction::AtoB, size);
        ASSERT_TRUE(b2b);
        EXPECT_EQ(b2b->burstCount, 2);
        const int64_t passes = LongestBurst(LineRate{100e6, size}, 1) / 64;
        EXPECT_EQ(b2b->burstMin, passes);
        EXPECT_EQ(b2b->burstMax, passes);
    }
}

// A DUT that loses nothing: one trial per search, and the estimate's shortest duration.
TEST(BenchEngine, LosslessRunTakesTheShortestEstimate) {
    BenchRig rig;
    Settings s = Short();
    s.frameSizes = {64, 1518};
    const Settings::Duration estimate = s.estimateDuration(Config());
    ASSERT_TRUE(rig.engine.start(s, Config()));
    const int64_t t0 = rig.clock.monotonicMs();
    rig.runToIdle();
    const Results& r = rig.engine.results();
    EXPECT_EQ(r.trials.size(), 2u * (1 + 2 + 2 + 2)); // per size: throughput, latency, loss, b2b
    const int64_t took = WithCommands(rig.clock.monotonicMs() - t0, r);
    EXPECT_NEAR(static_cast<double>(took), static_cast<double>(estimate.shortestMs),
                0.05 * static_cast<double>(estimate.shortestMs));
}

// A DUT that loses every frame: throughput 0 with a note, latency skipped, and the run ends.
TEST(BenchEngine, DutThatLosesEverything) {
    BenchRig rig;
    rig.dut.capacityPct = 0;
    Settings s = Short();
    s.loss = s.backToBack = false;
    s.frameSizes = {1518};
    ASSERT_TRUE(rig.engine.start(s, Config()));
    rig.runToIdle();
    EXPECT_EQ(rig.outcomes, std::vector<Outcome>{Outcome::Completed});
    const Result* tp = rig.engine.results().find(bench::Test::Throughput, Direction::AtoB, 1518);
    ASSERT_TRUE(tp);
    EXPECT_EQ(tp->throughputPct, 0);
    EXPECT_FALSE(tp->note.empty());
    const Result* lat = rig.engine.results().find(bench::Test::Latency, Direction::AtoB, 1518);
    ASSERT_TRUE(lat);
    EXPECT_EQ(lat->latencyCount, 0);
    EXPECT_FALSE(lat->note.empty());
}

TEST(BenchEngine, RefusesBadSettingsWithoutACall) {
    BenchRig rig;
    Settings s;
    s.frameSizes = {20};
    EXPECT_FALSE(rig.engine.start(s, Config()));
    EXPECT_EQ(rig.engine.lastError(), "frame size 20 is outside 64..1518");
    EXPECT_TRUE(rig.library.calls.isEmpty());
}
