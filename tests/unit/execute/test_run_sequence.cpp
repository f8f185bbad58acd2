// The library calls of a run, their order, arguments and waits; stop, clear and the guards
// that keep a second run from starting inside the first.
#include "core/execute/run_templates.h"
#include "core/execute/start_check.h"
#include "engine_rig.h"

#include <QFile>

#include <functional>
#include <optional>

using qx::app::ExecuteEngine;
using qx::app::TestConfig;

namespace {

// direction 0 makes port 1 the sender and any other value port 2. rxUtil chooses how the receive
// port's pause frames are set up.
struct SequenceCase {
    int direction;
    int rxUtil;
};

class RunSequence : public ::testing::TestWithParam<SequenceCase> {};

// Builds the exact call list for a case: set-up, learning frames, stream and pause templates,
// counters and trailers, start, and stop.
QStringList Expected(const SequenceCase& c) {
    const int tx = c.direction == 0 ? 1 : 2, rx = 3 - tx;
    TestConfig cfg = TwoStreamConfig(c.direction, c.rxUtil);
    // CalcPauseGap replaces the stale 12345 in the config, so the expected gap matches the value
    // the engine computes.
    qx::app::CalcPauseGap(cfg);
    // The fold applies each argument in turn, so the first fills %1 and the second %2.
    const auto T = [](const char* f, auto... a) {
        QString s = QString::fromLatin1(f);
        ((s = s.arg(a)), ...);
        return s;
    };
    QStringList e{"PGMode",
                  T("SetMediaType %1 7 15", tx),
                  T("SetFlowControl %1 0", tx),
                  T("SetMediaType %1 5 3", rx),
                  T("SetFlowControl %1 1", rx),
                  T("FillTxPkt %1 #1 last len 60 gap 96 count 100 stream 0", tx),
                  T("FillTxPkt %1 #1 last len 60 gap 96 count 100 stream 0", rx),
                  "StartTx 1",
                  "StartTx 2",
                  "StopTx 1",
                  "StopTx 2",
                  "ClearCounter 1",
                  "ClearCounter 2",
                  "ClearStreamCounter 1",
                  "ClearStreamCounter 2",
                  T("FillTxPkt %1 #1 len 64 gap 96 count 0 stream 1", tx),
                  T("FillTxPkt %1 #2 last len 64 gap 96 count 0 stream 3", tx)};
    // rxUtil 0 gives one pause template with gap 96. Values from 1 to 19 give two: gap 65535
    // first, then the computed PauseGap marked last. 20 gives no pause template.
    if (c.rxUtil == 0)
        e << T("FillTxPkt %1 #1 last len 60 gap 96 count 0 stream 0", rx);
    else if (c.rxUtil < 20)
        e << T("FillTxPkt %1 #1 len 60 gap 65535 count 0 stream 0", rx)
          << T("FillTxPkt %1 #2 last len 60 gap %2 count 0 stream 0", rx, cfg.PauseGap);
    e << T("SetStreamCounter %1 1", tx) << T("SetStreamCounter %1 1", rx)
      << T("SetTxXTrailer %1 0 1 1 0", tx) << T("SetTxXTrailer %1 0 0 1 0", rx)
      << T("SetRxXTrailer %1 0 1 xtra", rx) << T("SetRxXTrailer %1 0 0 xtra", tx)
      << "ClearStreamCounter 1"
      << "ClearStreamCounter 2"
      << "ClearCounter 1"
      << "ClearCounter 2" << T("StartTx %1", tx);
    // At rxUtil 20 the receive port has no template and is never started.
    if (c.rxUtil != 20)
        e << T("StartTx %1", rx);
    e << "StartCounter 1"
      << "StartCounter 2"
      << "StopTx 1"
      << "StopTx 2"
      << "StopCounter 1"
      << "StopCounter 2";
    return e;
}

TEST_P(RunSequence, CallsInOrderWithTheirWaits) {
    const SequenceCase c = GetParam();
    EngineRig rig;
    ASSERT_TRUE(rig.engine.start(TwoStreamConfig(c.direction, c.rxUtil, 5)));
    rig.runToIdle();
    EXPECT_EQ(rig.library.calls, Expected(c));

    // WaitSeconds(3) from a whole second lasts 4 s, then 2 s of learning frames, the test time
    // plus one second, and 4 s for late reports.
    const int tx = c.direction == 0 ? 1 : 2;
    // Learning frames start 4 s after the run starts at 0, then last 2 s until 6000.
    EXPECT_EQ(rig.timeOf("StartTx 1"), 4000);
    EXPECT_EQ(rig.timeOf("StopTx 1"), 6000);
    // The tester port's second start comes at 6000 as well, because no wait separates learning
    // from the test start on the manual clock.
    EXPECT_EQ(rig.timeOf(QStringLiteral("StartTx %1").arg(tx), 2), 6000);
    // A 5 s test time plus one second ends at 12000; the 4 s drain then puts StopCounter at 16000.
    EXPECT_EQ(rig.timeOf("StopTx 1", 2), 6000 + 6000);
    EXPECT_EQ(rig.timeOf("StopCounter 1"), 12000 + 4000);
    EXPECT_EQ(rig.inputs.decoderInputs().TxPort, tx);
    EXPECT_EQ(rig.inputs.decoderInputs().RxPort, 3 - tx);
    // No timer may stay running once the run is idle.
    EXPECT_EQ(rig.clock.activeTimers(), 0u);
}

// Both directions, each with the three pause cases: none (0), two templates (10) and a silent
// receive port (20).
INSTANTIATE_TEST_SUITE_P(DirectionsAndUtilisations, RunSequence,
                         ::testing::Values(SequenceCase{0, 0}, SequenceCase{0, 10},
                                           SequenceCase{0, 20}, SequenceCase{1, 0},
                                           SequenceCase{1, 10}, SequenceCase{1, 20}));

TEST(RunTemplates, FrameBytesByKind) {
    // direction 1 makes port 2 the tester. Stream index 2 gets a VLAN tag with CoS 5 and VID 100.
    TestConfig cfg = TwoStreamConfig(1, 10);
    cfg.EnableVLAN[2] = 1;
    cfg.CoS[2] = 5;
    cfg.VID[2] = 100;
    qx::app::CalcPauseGap(cfg);
    using R = qx::test::RecordingTester;
    const auto learnTx = qx::app::LearningTemplate(2, cfg.SA);
    EXPECT_EQ(R::Hex(learnTx.Data, 14), "FF-FF-FF-FF-FF-FF-00-22-22-22-22-01-00-00");
    const auto streams = qx::app::StreamTemplates(cfg, 2);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(R::Hex(streams[0].Data, 16), "00-22-22-22-22-02-00-22-22-22-22-01-00-00-00-00");
    // The tag after the two MACs is 81-00, then the TCI: 5 << 13 | 100 = 0xA064, shown as A0-64.
    EXPECT_EQ(R::Hex(streams[1].Data, 17), "00-22-22-22-22-02-00-22-22-22-22-01-81-00-A0-64-00");
    EXPECT_EQ(std::memcmp(streams[1].TrailerTag, "xtra", 4), 0);
    EXPECT_EQ(streams[1].TrailerEnable, 1);
    EXPECT_EQ(streams[1].Flags, 0xA0);
    EXPECT_EQ(streams[1].Byte21Low, 8);
    EXPECT_EQ(streams[1].HeaderValue, 16);
    EXPECT_EQ(streams[1].MaskBits, 10u);
    const auto pause = qx::app::PauseTemplates(cfg, 1);
    ASSERT_EQ(pause.size(), 2u);
    // A MAC control pause frame: destination 01-80-C2-00-00-01, then the config DA as the source,
    // ethertype 88-08 and opcode 00-01. The quanta are FF-FF in the first template and 00-00 in
    // the second.
    EXPECT_EQ(R::Hex(pause[0].Data, 19),
              "01-80-C2-00-00-01-00-22-22-22-22-02-88-08-00-01-FF-FF-00");
    EXPECT_EQ(R::Hex(pause[1].Data, 19),
              "01-80-C2-00-00-01-00-22-22-22-22-02-88-08-00-01-00-00-00");
    // Everything past the filled bytes stays zero.
    for (const auto& t : {learnTx, streams[1], pause[1]})
        for (size_t i = 20; i < sizeof t.Data; ++i)
            ASSERT_EQ(t.Data[i], 0) << i;
}

TEST(RunEngine, StopEndsTheRunAtOnceAndStillWritesTheReport) {
    EngineRig rig;
    // A 120 s run that is stopped about 10 s into its test time.
    ASSERT_TRUE(rig.engine.start(TwoStreamConfig(0, 10, 120)));
    rig.clock.advance(6000); // set-up done
    ASSERT_EQ(rig.engine.state(), ExecuteEngine::State::Running);
    rig.reportEverySecond();
    rig.clock.advance(10'000);
    const int before = rig.library.calls.size();
    // stop() itself sends the four stop commands before returning.
    rig.engine.stop();
    // The stop commands go out at once, before the sequence resumes.
    EXPECT_EQ(rig.library.calls.mid(before),
              QStringList({"StopTx 1", "StopTx 2", "StopCounter 1", "StopCounter 2"}));
    EXPECT_FALSE(rig.engine.start(TwoStreamConfig(0, 10))); // not before the run has ended
    // Advancing by 0 runs the events already due without moving the clock, which lets the sequence
    // resume.
    rig.clock.advance(0);
    EXPECT_FALSE(rig.engine.busy());
    // Resumed: stop commands again, no 4 s drain.
    EXPECT_EQ(rig.library.calls.mid(before + 4),
              QStringList({"StopTx 1", "StopTx 2", "StopCounter 1", "StopCounter 2"}));
    // The last call happens at the same clock time as the first stop command, which shows the 4 s
    // drain was skipped.
    EXPECT_EQ(rig.callTimes.back(), rig.callTimes[static_cast<size_t>(before)]);
    QFile report(rig.engine.lastReportPath());
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    EXPECT_EQ(report.readAll().count("\r\n"), 2 + 9); // reports from 7.25 s, ticks 7.5..15.5 s
    EXPECT_EQ(rig.clock.activeTimers(), 1u);          // only the stand-in tester
}

TEST(RunEngine, StopDuringSetUpEndsTheRunWhenSetUpIsDone) {
    // A stop that arrives while the last set-up calls serve events must not be undone when the
    // test time begins.
    EngineRig rig;
    // Records call times like the rig's own callback, which timeOf needs. It stops the run inside
    // the second "StartTx 2": the first is learning, and the second starts port 2's pause frames.
    rig.library.onCall = [&rig](const QString& c) {
        rig.callTimes.push_back(rig.clock.monotonicMs());
        if (c == "StartTx 2" && rig.library.calls.count("StartTx 2") == 2)
            rig.engine.stop();
    };
    ASSERT_TRUE(rig.engine.start(TwoStreamConfig(0, 10, 60)));
    rig.clock.advance(6000);
    rig.clock.advance(0);
    EXPECT_FALSE(rig.engine.busy());
    // The run ends before the 60 s test time could have started counting.
    EXPECT_LT(rig.clock.monotonicMs(), 7000);
    // The stop's own commands went out inside the call, and the sequence stopped again after
    // its last set-up call instead of starting the test time.
    const QStringList stops{"StopTx 1", "StopTx 2", "StopCounter 1", "StopCounter 2"};
    const int pauseStart = rig.library.calls.lastIndexOf("StartTx 2");
    EXPECT_EQ(rig.library.calls.mid(pauseStart + 1, 4), stops);
    // After the last set-up call, StartCounter 2, only the stop commands follow.
    EXPECT_EQ(rig.library.calls.mid(rig.library.calls.lastIndexOf("StartCounter 2") + 1), stops);
    EXPECT_FALSE(rig.engine.lastReportPath().isEmpty());
}

TEST(RunEngine, StopInTheFirstWaitAbandonsSetUp) {
    EngineRig rig;
    ASSERT_TRUE(rig.engine.start(TwoStreamConfig(0, 10, 60)));
    // At 1 s the run is still inside its first wait, so the learning template is never filled.
    rig.clock.advance(1000);
    rig.engine.stop();
    rig.clock.advance(0);
    EXPECT_FALSE(rig.engine.busy());
    EXPECT_FALSE(
        rig.library.calls.contains("FillTxPkt 1 #1 last len 60 gap 96 count 100 stream 0"));
    // Only the two header lines remain: no row was taken.
    EXPECT_EQ(rig.engine.reportLines().size(), 2);
    EXPECT_EQ(rig.clock.activeTimers(), 0u);
}

TEST(RunEngine, ClearRestartsRowsWhileElapsedTimeKeepsCounting) {
    EngineRig rig;
    // rxUtil 20, so port 2 only receives.
    ASSERT_TRUE(rig.engine.start(TwoStreamConfig(0, 20, 30)));
    rig.clock.advance(6000);
    rig.reportEverySecond();
    rig.clock.advance(10'000);
    const int rowsBefore = rig.engine.reportLines().size() - 2;
    EXPECT_GE(rowsBefore, 9);
    const int before = rig.library.calls.size();
    // clear() sends the four clear calls at once, drops the rows back to the two header lines and
    // empties the store's samples.
    rig.engine.clear();
    EXPECT_EQ(rig.library.calls.mid(before),
              QStringList({"ClearStreamCounter 1", "ClearStreamCounter 2", "ClearCounter 1",
                           "ClearCounter 2"}));
    EXPECT_EQ(rig.engine.reportLines().size(), 2);
    EXPECT_EQ(rig.store.snapshot(2).SampleCount, 0u);
    rig.clock.advance(3000); // a report arrives half a second later, then the ticks take it
    ASSERT_GE(rig.engine.reportLines().size(), 3);
    const QStringList first = rig.engine.reportLines()[2].split(',');
    // Field 2 is the elapsed time as h:m:s; its seconds part is still at least the rows taken
    // before the clear, because clear does not reset elapsed time.
    EXPECT_GE(first[2].section(':', 2).toInt(), rowsBefore); // elapsed counts from the run's start
    rig.runToIdle();
    QFile report(rig.engine.lastReportPath());
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = report.readAll().split('\n');
    EXPECT_TRUE(lines[2].contains(",0:0:"));
    // The file ends in a newline, so the split leaves an empty last entry. The row before it shows
    // the full 30 s test time.
    EXPECT_EQ(lines.last(), "");
    EXPECT_EQ(lines[lines.size() - 2].split(',')[2], "0:0:30");
}

TEST(RunEngine, DemoRunMakesNoCallsAndWritesTestTimePlusOneRows) {
    EngineRig rig;
    rig.engine.setDemoMode(true);
    QList<QString> elapsed;
    QObject::connect(&rig.engine, &ExecuteEngine::sampleTaken,
                     [&](const qx::app::Sample& s) { elapsed << s.ElapsedTimeText; });
    ASSERT_TRUE(rig.engine.start(TwoStreamConfig(1, 10, 5)));
    EXPECT_EQ(rig.engine.state(), ExecuteEngine::State::Running);
    rig.runToIdle();
    EXPECT_TRUE(rig.library.calls.isEmpty());
    // A 5 s demo run takes six samples, at 0 through 5 s.
    EXPECT_EQ(elapsed, QStringList({"0:0:0", "0:0:1", "0:0:2", "0:0:3", "0:0:4", "0:0:5"}));
    QFile report(rig.engine.lastReportPath());
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = report.readAll().split('\n');
    // Two header lines, six rows, and the empty entry after the final newline.
    ASSERT_EQ(lines.size(), 2 + 6 + 1);
    const QList<QByteArray> row = lines[2].trimmed().split(',');
    ASSERT_EQ(row.size(), 51);
    EXPECT_EQ(row[3], "18601");
    // Field 4 is stream 2's TxPacketRate; TwoStreamConfig leaves stream index 1 off, so it reads
    // "N/A".
    EXPECT_EQ(row[4], "N/A");
    EXPECT_EQ(row[11], "12.50");
    EXPECT_EQ(rig.engine.txPort(), 1);
}

TEST(RunEngine, ReportsStopArrivingTwoMoreRowsThenNone) {
    EngineRig rig;
    rig.engine.setDemoMode(false);
    ASSERT_TRUE(rig.engine.start(TwoStreamConfig(0, 20, 60)));
    rig.clock.advance(6000);
    rig.clock.advance(3000);
    // Without any counter report from the tester, no row is added.
    EXPECT_EQ(rig.engine.reportLines().size(), 2); // no report yet: no sample
    rig.reportEverySecond();
    rig.clock.advance(4800);
    const int rows = rig.engine.reportLines().size();
    rig.stopReports();
    rig.clock.advance(10'000);
    // Once the reports stop, exactly two more rows are added, then none for the remaining 10 s.
    EXPECT_EQ(rig.engine.reportLines().size(), rows + 2);
    rig.engine.stop();
    // Stopping and running to idle ends the 60 s run within the test.
    rig.runToIdle();
}

} // namespace

// Nothing to measure: what is missing and what to set, for the panel's question and the
// runner's reason.
TEST(StartCheck, NamesWhatIsMissingAndWhatToSet) {
    using Kind = qx::app::NothingToMeasure::Kind;
    // An empty kind means the config can be measured, and problem is then empty.
    struct Case {
        const char* name;
        std::function<void(TestConfig&)> change;
        std::optional<Kind> kind;
        const char* problem;
    };
    // With no stream and no test time, the no-stream reason is the one reported. Stream 8 alone
    // with the 5 s minimum passes.
    const Case cases[] = {
        {"no stream", [](TestConfig& c) { c.EnableStream.fill(0); }, Kind::NoStream,
         "the configuration enables no stream"},
        {"no stream, no test time",
         [](TestConfig& c) {
             c.EnableStream.fill(0);
             c.TestTime = 0;
         },
         Kind::NoStream, "the configuration enables no stream"},
        {"test time 4", [](TestConfig& c) { c.TestTime = 4; }, Kind::ShortTestTime,
         "the test time is 4 s, shorter than the shortest test of 5 s"},
        {"one stream, 5 s", [](TestConfig& c) { c.EnableStream = {0, 0, 0, 0, 0, 0, 0, 1}; },
         std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestConfig cfg = TwoStreamConfig(0, 10, 5);
        c.change(cfg);
        const auto why = qx::app::CheckMeasurable(cfg);
        ASSERT_EQ(why.has_value(), c.kind.has_value());
        if (!why)
            continue;
        EXPECT_EQ(why->kind, *c.kind);
        EXPECT_EQ(why->problem, c.problem);
        const std::string question = qx::app::RefusedStartText(*why);
        // Everything in the remedy after its first character must appear in the question, so that
        // first character may differ.
        EXPECT_NE(question.find(why->remedy.substr(1)), std::string::npos) << question;
        EXPECT_TRUE(question.ends_with("Do you want to open the test configuration?"));
    }
}

// Each fixed wait counts its seconds down from its start, so no set-up step looks stuck, and the
// test time counts down from TestTime to 0.
TEST(RunEngine, WaitsAndTestTimeCountDown) {
    EngineRig rig;
    QString step;
    QStringList waits; // "step: seconds left"
    std::vector<int> runLeft;
    std::vector<int64_t> runLeftAt;
    QObject::connect(&rig.engine, &ExecuteEngine::setupStep,
                     [&](int, const QString& text) { step = text; });
    // Labels the waits after the run starts as the drain; the test time itself counts through
    // runSecondsLeft, not waitSecondsLeft.
    QObject::connect(&rig.engine, &ExecuteEngine::runStarted, [&] { step = "drain"; });
    QObject::connect(&rig.engine, &ExecuteEngine::waitSecondsLeft,
                     [&](int s) { waits << QStringLiteral("%1: %2").arg(step).arg(s); });
    QObject::connect(&rig.engine, &ExecuteEngine::runSecondsLeft, [&](int s) {
        runLeft.push_back(s);
        runLeftAt.push_back(rig.clock.monotonicMs());
    });
    // Starting 0.25 s past a whole second makes WaitSeconds(3) last 3.75 s, which counts down as
    // 4, 3, 2, 1.
    rig.clock.advance(250); // 3.75 s to the end of WaitSeconds(3)
    ASSERT_TRUE(rig.engine.start(TwoStreamConfig(0, 10, 5)));
    rig.runToIdle();
    EXPECT_EQ(
        waits,
        QStringList({"Change media type of receive port: 4", "Change media type of receive port: 3",
                     "Change media type of receive port: 2", "Change media type of receive port: 1",
                     "Send learning packet: 2", "Send learning packet: 1", "drain: 4", "drain: 3",
                     "drain: 2", "drain: 1"}));
    ASSERT_FALSE(runLeft.empty());
    EXPECT_EQ(runLeft.front(), 5);
    EXPECT_EQ(runLeft.back(), 0);
    // Each value is 5 minus the whole seconds since the first report, never below 0.
    for (size_t i = 1; i < runLeft.size(); ++i) // a second less for every second gone
        EXPECT_EQ(runLeft[0] - runLeft[i],
                  std::min<int64_t>(5, (runLeftAt[i] - runLeftAt[0]) / 1000))
            << i;
    EXPECT_EQ(rig.clock.activeTimers(), 0u);
}
