// The verdict's arithmetic against figures worked out by hand from the frame and PAUSE timings,
// and its judgement of measured samples, bad configurations and reports of other runs; the test
// panel's line at the end of a run.
#include "core/verdict/qos_verdict.h"
#include "core/verdict/verdict_output.h"
#include "support/stream_configs.h"
#include "tests/unit/cli/report_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

using namespace qx;
using qx::app::TestConfig;

namespace {

using S = test::TestStream;

// Wraps the shared stream config with a fixed TestTime of 10. tx and rx are media settings passed
// through unchanged; 7 and 5 form the 100-into-10 Mb/s case below. rxUtil counts in 5 % steps (10
// is 50 %, 20 is 100 %), as the JSON test shows.
TestConfig config(const std::vector<S>& streams, int rxUtil, int tx = 7, int rx = 7) {
    TestConfig c = test::StreamsConfig(streams, rxUtil, tx, rx);
    c.TestTime = 10;
    return c;
}

// Per enabled stream (Mb/s): offered, expected, accepted low..high, and whether its priority is
// the one at the boundary.
struct Figures {
    // low..high is the accepted range before tolerance; expected lies inside it.
    double offered, expected, low, high;
    bool boundary = false;
};

// figures follows the enabled streams in stream order.
struct ExpectCase {
    const char* name;
    TestConfig cfg;
    std::vector<Figures> figures;
};

// PAUSE cycle at 50 %: free 66688 + 576 of 65536 + 66688 + 1152 bit times; a 64-byte frame
// takes 704 on the line. Eight streams of 12.5 Mb/s: CoS 4..7 fit, CoS 3 gets the rest.
const std::vector<Figures> kHalf = {
    {12.5, 0, 0, 0},          {12.5, 0, 0, 0},
    {12.5, 0, 0, 0},          {12.5, 0.6958, 0.4319, 0.9597, true},
    {12.5, 12.5, 12.5, 12.5}, {12.5, 12.5, 12.5, 12.5},
    {12.5, 12.5, 12.5, 12.5}, {12.5, 12.5, 12.5, 12.5},
};

// All eight streams offer the same rate, and expected, low and high all equal rx. No stream is at
// the boundary.
std::vector<Figures> all(double offered, double rx) {
    return std::vector<Figures>(8, {offered, rx, rx, rx});
}

class Expectation : public ::testing::TestWithParam<ExpectCase> {};

// Uses the default verdict options, whose profile is 8 queues, identity map, strict priority. The
// 5e-5 tolerance fits figures written to four decimals.
TEST_P(Expectation, MatchesTheHandWorkedFigures) {
    const auto r = cli::ExpectQos(GetParam().cfg);
    ASSERT_TRUE(std::holds_alternative<cli::QosExpectation>(r))
        << std::get<cli::VerdictError>(r).text;
    const auto& e = std::get<cli::QosExpectation>(r);
    const auto& want = GetParam().figures;
    ASSERT_EQ(e.streams.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("stream " + std::to_string(e.streams[i].stream));
        EXPECT_NEAR(e.streams[i].offered, want[i].offered, 5e-5);
        EXPECT_NEAR(e.streams[i].expected, want[i].expected, 5e-5);
        EXPECT_NEAR(e.streams[i].low, want[i].low, 5e-5);
        EXPECT_NEAR(e.streams[i].high, want[i].high, 5e-5);
        EXPECT_EQ(e.streams[i].boundary, want[i].boundary);
    }
}

// In the CoS 3 boundary case, the single stream's expected 0.6958 sits between low 0.4319 and high
// 0.9597. The other streams are either fully forwarded or get nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, Expectation,
    ::testing::Values(
        ExpectCase{"StrictPriorityAtHalf", config(test::EightStreams(), 10), kHalf},
        ExpectCase{"NothingAtZero", config(test::EightStreams(), 0), all(12.5, 0)},
        ExpectCase{"EverythingAtFull", config(test::EightStreams(), 20), all(12.5, 12.5)},
        // 25 %: free 22232 + 576 of 88920. CoS 7 fits; the two CoS 3 streams are expected to
        // share the rest in proportion to their offers, but only their total is held to
        // 20.5278..34.4009 (with the 1518-byte frame that may overhang each window).
        ExpectCase{"EqualCoSShareInProportion",
                   config({{7}, {3}, {3, 1518}}, 5),
                   {{5.1222, 5.1222, 5.1222, 5.1222},
                    {5.1222, 1.4827, 0, 5.1222, true},
                    {89.7555, 25.9816, 0, 34.4009, true}}},
        // Untagged counts at priority 0 whatever its CoS field says.
        ExpectCase{"UntaggedAtPriorityZero",
                   config({{7, 64, 96, false}, {1}}, 10),
                   {{50, 0.6958, 0.4319, 0.9597, true}, {50, 50, 50, 50}}},
        // 100 Mb/s into 10 Mb/s: the highest CoS takes the whole receive line.
        ExpectCase{"MixedLengthsIntoASlowerPort",
                   config({{1}, {6, 512}, {3, 1518}}, 20, 7, 5),
                   {{4.0628, 0, 0, 0}, {24.7461, 10, 10, 10, true}, {71.1911, 0, 0, 0}}},
        ExpectCase{"SlowSenderFitsUnderHalf", config(test::EightStreams(), 10, 5, 7),
                   all(1.25, 1.25)},
        // Gaps are sent in whole units of 4 bit times: 97 goes out as 100.
        ExpectCase{"GapsRoundedUpToFourBitTimes",
                   config({{7, 128, 1000}, {5, 256, 96}, {2, 1024, 4000}, {2, 64, 97}}, 15),
                   {{7.0062, 7.0062, 7.0062, 7.0062},
                    {12.9062, 12.9062, 12.9062, 12.9062},
                    {48.3061, 48.3061, 48.3061, 48.3061},
                    {4.0562, 4.0562, 4.0562, 4.0562}}}),
    [](const auto& i) { return std::string(i.param.name); });

struct BadConfig {
    const char* name;
    TestConfig cfg;
    const char* text;
};

class BadConfigs : public ::testing::TestWithParam<BadConfig> {};

// Any bad configuration gives exactly one reason text and no expectation.
TEST_P(BadConfigs, GiveAReasonAndNoExpectation) {
    const auto r = cli::ExpectQos(GetParam().cfg);
    ASSERT_TRUE(std::holds_alternative<cli::VerdictError>(r));
    EXPECT_EQ(std::get<cli::VerdictError>(r).text, GetParam().text);
}

// Takes the config by value, applies the change and returns the copy. Each case therefore differs
// from a valid config in one field only.
TestConfig with(TestConfig c, auto change) {
    change(c);
    return c;
}

// In the NegativeGap case, a gap of -1 is reported as 4294967295, so the gap is checked as an
// unsigned 32-bit value.
INSTANTIATE_TEST_SUITE_P(
    Table, BadConfigs,
    ::testing::Values(
        BadConfig{"NoStream", TestConfig{}, "the configuration enables no stream"},
        BadConfig{"CountDisagrees",
                  with(config(test::EightStreams(), 10), [](TestConfig& c) { c.NumOfStream = 7; }),
                  "NumOfStream is 7 but 8 streams are enabled"},
        BadConfig{"ShortTaggedFrame",
                  with(config(test::EightStreams(), 10), [](TestConfig& c) { c.PktLen[2] = 60; }),
                  "stream 3: frame length 60 is not within 64..1518"},
        BadConfig{
            "NegativeGap",
            with(config(test::EightStreams(), 10), [](TestConfig& c) { c.TxFrameGap[0] = -1; }),
            "stream 1: frame gap 4294967295 is not within 96..1324217727"},
        BadConfig{"CoSOutOfRange",
                  with(config(test::EightStreams(), 10), [](TestConfig& c) { c.CoS[7] = 8; }),
                  "stream 8: CoS 8 is not within 0..7"},
        BadConfig{"UtilisationOutOfRange", config(test::EightStreams(), 21),
                  "RxUtil 21 is not within 0..20"}),
    [](const auto& i) { return std::string(i.param.name); });

// Samples of a run where every enabled stream is sent as configured and received as given.
std::vector<cli::MeasuredSample> run(const TestConfig& cfg, const std::vector<double>& rx,
                                     size_t count = 5) {
    // e.streams holds the enabled streams only, so k walks it and rx while i walks all eight
    // slots. Disabled slots stay not present. Every sample is the same copy, and each stream sends
    // exactly its offered rate.
    const auto e = std::get<cli::QosExpectation>(cli::ExpectQos(cfg));
    cli::MeasuredSample s;
    size_t k = 0;
    for (int i = 0; i < 8; ++i) {
        if (!cfg.EnableStream[i])
            continue;
        s.present[i] = true;
        s.txLineRate[i] = e.streams[k].offered;
        s.rxLineRate[i] = rx[k++];
    }
    return std::vector<cli::MeasuredSample>(count, s);
}

// failing lists 1-based stream numbers.
struct JudgeCase {
    const char* name;
    std::vector<double> rx; // per stream of the demo configuration at 50 %
    bool honoured;
    std::vector<int> failing;
};

class Judge : public ::testing::TestWithParam<JudgeCase> {};

// Five samples minus the first and the last leave 3. The default tolerance is 1.0 Mb/s. A stream
// passes exactly when it has no note. A "forwarded" note must start with the absolute deviation to
// two decimals, as the table and JSON show it.
TEST_P(Judge, PassesOnlyWhatStrictPriorityForwards) {
    const TestConfig cfg = config(test::EightStreams(), 10);
    const auto r = cli::JudgeQos(cfg, run(cfg, GetParam().rx));
    ASSERT_TRUE(std::holds_alternative<cli::QosVerdict>(r)) << std::get<cli::VerdictError>(r).text;
    const auto& v = std::get<cli::QosVerdict>(r);
    EXPECT_EQ(v.honoured, GetParam().honoured);
    std::vector<int> failing;
    for (const auto& s : v.streams) {
        if (!s.pass)
            failing.push_back(s.expectation.stream);
        EXPECT_EQ(s.pass, s.note.empty());
        // The note's figure is the deviation the table and the JSON show.
        char figure[32];
        std::snprintf(figure, sizeof figure, "forwarded %.2f Mb/s", std::abs(s.deviation));
        if (!s.pass && s.note.rfind("forwarded", 0) == 0) {
            EXPECT_EQ(s.note.rfind(figure, 0), 0u) << s.note << " deviation " << s.deviation;
        }
    }
    EXPECT_EQ(failing, GetParam().failing);
    EXPECT_EQ(v.samplesUsed, 3u);
    EXPECT_DOUBLE_EQ(v.toleranceMbps, 1.0);
}

// Worked cases: 1.95 passes because it is within high 0.9597 + 1.0 = 1.9597, but 1.97 is beyond
// it. 12.4 is only 0.1 short, so stream 8 passes there. 11.4 is 1.1 short and fails. 0.9 over an
// expected 0 and 11.6 short by 0.9 both stay within the tolerance.
INSTANTIATE_TEST_SUITE_P(
    Table, Judge,
    ::testing::Values(
        JudgeCase{"AsExpected", {0, 0, 0, 0.67, 12.5, 12.5, 12.5, 12.5}, true, {}},
        // The boundary stream may get anything from its low to its high figure, plus tolerance.
        JudgeCase{"BoundaryAtItsHighEdge", {0, 0, 0, 1.95, 12.5, 12.5, 12.5, 12.5}, true, {}},
        JudgeCase{"BoundaryBeyond", {0, 0, 0, 1.97, 12.5, 12.5, 12.5, 12.4}, false, {4}},
        JudgeCase{"HighClassShort", {0, 0, 0, 0.67, 12.5, 12.5, 12.5, 11.4}, false, {8}},
        JudgeCase{"WithinTolerance", {0.9, 0, 0, 0.67, 12.5, 12.5, 12.5, 11.6}, true, {}},
        // A DUT that ignores CoS: every stream gets an eighth.
        JudgeCase{"Fifo", std::vector<double>(8, 6.34), false, {1, 2, 3, 4, 5, 6, 7, 8}},
        // Weighted round robin with weights 1..8.
        JudgeCase{"WeightedRoundRobin",
                  {1.41, 2.82, 4.23, 5.63, 7.04, 8.45, 9.86, 11.27},
                  false,
                  {1, 2, 3, 4, 5, 6, 7, 8}}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(JudgeSamples, FirstAndLastSamplesAreNotUsed) {
    const TestConfig cfg = config({{7}}, 20);
    auto samples = run(cfg, {100}, 4);
    samples.front().rxLineRate[0] = 3;
    samples.back().rxLineRate[0] = 0;
    samples[1].rxLineRate[0] = 99.5;
    const auto v = std::get<cli::QosVerdict>(cli::JudgeQos(cfg, samples));
    EXPECT_TRUE(v.honoured);
    EXPECT_DOUBLE_EQ(v.streams[0].measuredRx, 99.75);
    EXPECT_NEAR(v.streams[0].deviation, -0.25, 1e-9);
}

// Strict priority does not say how streams of one priority share what is left: only their total
// is held to the range.
TEST(JudgeSamples, StreamsSharingTheBoundaryAreJudgedByTheirTotal) {
    // The two CoS 3 streams are judged only by their sum against 20.5278..34.4009, so both pass or
    // fail together. 5.12+25 and 0.5+30 pass, even though 0.5 is under its own expected 1.4827.
    // 0+15 falls short and 5.12+31 = 36.12 is over.
    const TestConfig cfg = config({{7}, {3}, {3, 1518}}, 5);
    const auto e = std::get<cli::QosExpectation>(cli::ExpectQos(cfg));
    EXPECT_NEAR(e.streams[1].sharedLow, 20.5278, 5e-5);
    EXPECT_NEAR(e.streams[2].sharedHigh, 34.4009, 5e-5);
    struct Case {
        double rx2, rx3;
        bool honoured;
    };
    for (const Case& c :
         {Case{5.12, 25, true}, Case{0.5, 30, true}, Case{0, 15, false}, Case{5.12, 31, false}}) {
        SCOPED_TRACE(std::to_string(c.rx2) + " + " + std::to_string(c.rx3));
        const auto v =
            std::get<cli::QosVerdict>(cli::JudgeQos(cfg, run(cfg, {5.12, c.rx2, c.rx3})));
        EXPECT_EQ(v.honoured, c.honoured);
        EXPECT_TRUE(v.streams[0].pass);
        EXPECT_EQ(v.streams[1].pass, c.honoured);
        EXPECT_EQ(v.streams[2].pass, c.honoured);
    }
    // The note gives the total and the shared range to two decimals.
    const auto v = std::get<cli::QosVerdict>(cli::JudgeQos(cfg, run(cfg, {5.12, 0, 15})));
    EXPECT_EQ(v.streams[2].note,
              "priority 3 forwarded 15.00 Mb/s in all where 20.53..34.40 is left for it");
}

// Stream 2 sends 20 against its configured 50 and fails, even though it receives all it sends.
TEST(JudgeSamples, AStreamThatDidNotSendAsConfiguredFails) {
    const TestConfig cfg = config({{7}, {0}}, 20);
    auto samples = run(cfg, {50, 50});
    for (auto& s : samples)
        s.txLineRate[1] = 20, s.rxLineRate[1] = 20;
    const auto v = std::get<cli::QosVerdict>(cli::JudgeQos(cfg, samples));
    EXPECT_FALSE(v.honoured);
    EXPECT_EQ(v.streams[1].note, "sent 20.00 Mb/s where the configuration gives 50.00");
}

// Samples and streams are numbered from 1 in messages. nan[2] at index 5 is reported as sample 3,
// stream 6, and dropsOut[3] as sample 4.
TEST(JudgeSamples, CannotJudgeWhatDoesNotFit) {
    const TestConfig cfg = config(test::EightStreams(), 10);
    const std::vector<double> rx = {0, 0, 0, 0.67, 12.5, 12.5, 12.5, 12.5};
    struct Case {
        const char* name;
        std::vector<cli::MeasuredSample> samples;
        const char* text;
    };
    // Built from a three-stream config, so its samples do not match the eight-stream cfg.
    auto lessStreams = run(config({{0}, {1}, {2}}, 10), {0, 0, 0});
    auto nan = run(cfg, rx);
    nan[2].rxLineRate[5] = std::nan("");
    auto dropsOut = run(cfg, rx);
    dropsOut[3].present[7] = false;
    const Case cases[] = {
        {"too few", run(cfg, rx, 2),
         "the run has 2 samples; a verdict needs at least 3 (the first and the last are not "
         "used)"},
        {"another configuration", lessStreams,
         "sample 1 has streams 1,2,3 but the configuration enables streams 1,2,3,4,5,6,7,8"},
        {"stream missing in one sample", dropsOut,
         "sample 4 has streams 1,2,3,4,5,6,7 but the configuration enables streams "
         "1,2,3,4,5,6,7,8"},
        {"not a number", nan, "sample 3: stream 6 has no rate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = cli::JudgeQos(cfg, c.samples);
        ASSERT_TRUE(std::holds_alternative<cli::VerdictError>(r));
        EXPECT_EQ(std::get<cli::VerdictError>(r).text, c.text);
    }
}

// The untagged CoS 3 stream is shown as priority "0u" and judged with the 50 % boundary figures.
// Its -0.13 matches 0.30 less the low figure 0.4319, and it passes within the 1.0 tolerance.
TEST(VerdictOutput, TableAndJsonCarryTheFiguresAndTheVerdict) {
    TestConfig cfg = config({{7}, {3, 64, 96, false}}, 10);
    const auto v = std::get<cli::QosVerdict>(cli::JudgeQos(cfg, run(cfg, {50, 0.3})));
    const std::string table = cli::FormatVerdictTable(v);
    EXPECT_NE(table.find("     1    7    50.00     50.00    50.00      +0.00  PASS\n"),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("     2   0u    50.00      0.70     0.30      -0.13  PASS\n"),
              std::string::npos)
        << table;
    EXPECT_NE(table.find("Untagged streams (u) count at priority 0."), std::string::npos);
    EXPECT_TRUE(table.ends_with("Priorities honoured: PASS\n")) << table;

    // JSON rates are rounded to two decimals, so expectedMbps is exactly 0.70. The configuration
    // lists all eight stream slots, although only two are enabled.
    const QJsonObject o =
        QJsonDocument::fromJson(cli::VerdictJsonText(v, cfg, {"a.cfg", "Log/120000.csv", false}))
            .object();
    EXPECT_EQ(o["verdict"].toString(), "PASS");
    EXPECT_TRUE(o["prioritiesHonoured"].toBool());
    EXPECT_EQ(o["configuration"]["file"].toString(), "a.cfg");
    EXPECT_EQ(o["configuration"]["streams"].toArray().size(), 8);
    EXPECT_EQ(o["configuration"]["availableUtilizationPct"].toInt(), 50);
    EXPECT_EQ(o["report"].toString(), "Log/120000.csv");
    const QJsonArray streams = o["streams"].toArray();
    ASSERT_EQ(streams.size(), 2);
    EXPECT_EQ(streams[1]["priority"].toInt(), 0);
    EXPECT_FALSE(streams[1]["tagged"].toBool());
    EXPECT_DOUBLE_EQ(streams[1]["expectedMbps"].toDouble(), 0.70);
    EXPECT_DOUBLE_EQ(streams[1]["measuredRxMbps"].toDouble(), 0.30);
    EXPECT_EQ(streams[1]["result"].toString(), "PASS");
    EXPECT_EQ(o["samples"]["used"].toInt(), 3);
}

// The run's report lines with the given receive rates per stream (all send 12.5 Mb/s).
QStringList runLines(const std::vector<double>& rx, int rows = 6) {
    std::vector<std::string> out;
    for (int n = 0; n < rows; ++n) {
        std::array<std::optional<test::Rates>, 8> rates;
        for (size_t i = 0; i < rx.size(); ++i)
            rates[i] = test::Rates{12.5, rx[i], rx[i] > 0};
        out.push_back(test::ReportRow("0:0:" + std::to_string(n), rates));
    }
    return QString::fromStdString(test::ReportText(out)).split("\r\n", Qt::SkipEmptyParts);
}

// honoured is empty when no verdict is given.
struct EndCase {
    const char* name;
    std::vector<double> rx;
    int rows;
    const char* path;
    const char* profile;
    const char* text; // the line, or its start for a reason that is the verdict's own
    std::optional<bool> honoured;
    bool stopped = false;
};

class RunEnd : public ::testing::TestWithParam<EndCase> {};

// The home directory is /home/qx. A report under it is shown relative (Log/...); one elsewhere is
// shown in full; an empty path reads "Report not written".
TEST_P(RunEnd, SaysWhereTheReportWentAndTheVerdictInOneLine) {
    const EndCase& c = GetParam();
    const cli::RunEndLine line =
        cli::RunEndSummary(config(test::EightStreams(), 10), runLines(c.rx, c.rows), c.path,
                           "/home/qx", c.profile, c.stopped);
    EXPECT_TRUE(line.text.startsWith(c.text)) << line.text.toStdString();
    EXPECT_FALSE(line.text.contains('\n'));
    EXPECT_EQ(line.honoured, c.honoured);
}

// 0.67 lies in the CoS 3 boundary range of the 50 % case.
const std::vector<double> kStrictRx{0, 0, 0, 0.67, 12.5, 12.5, 12.5, 12.5};
// A four-queue strict switch at 50 %: CoS 0 shares the overhang with CoS 3.
const std::vector<double> kFourQueuesRx{0.4, 0, 0, 0.3, 12.5, 12.5, 12.5, 12.5};

// Two rows leave too few samples for a verdict. A stopped run gets no verdict even with six rows.
// An unknown profile gives no verdict and its own error. Equal shares of 6.33 fail under 4q-sp.
INSTANTIATE_TEST_SUITE_P(
    Table, RunEnd,
    ::testing::Values(
        EndCase{"DefaultProfilePass", kStrictRx, 6, "/home/qx/Log/104512.csv", "",
                "Report saved to Log/104512.csv; QoS verdict under 8 queues, identity map, "
                "strict priority: PASS",
                true},
        EndCase{"ChosenProfileFail", std::vector<double>(8, 6.33), 6, "/home/qx/Log/104512.csv",
                "4q-sp",
                "Report saved to Log/104512.csv; QoS verdict under 4 queues, standard map, strict "
                "priority: FAIL",
                false},
        EndCase{"ChosenProfilePass", kFourQueuesRx, 6, "/home/qx/Log/104512.csv", "4q-sp",
                "Report saved to Log/104512.csv; QoS verdict under 4 queues, standard map, strict "
                "priority: PASS",
                true},
        EndCase{"SavedElsewhere", kStrictRx, 6, "/mnt/runs/104512.csv", "",
                "Report saved to /mnt/runs/104512.csv; QoS verdict under", true},
        EndCase{"NotWritten", kStrictRx, 6, "", "", "Report not written; QoS verdict under", true},
        EndCase{"StoppedEarly", kStrictRx, 2, "/home/qx/Log/104512.csv", "",
                "Report saved to Log/104512.csv; no QoS verdict: ", std::nullopt},
        EndCase{"Stopped", kStrictRx, 6, "/home/qx/Log/104512.csv", "",
                "Report saved to Log/104512.csv; no QoS verdict: the run was stopped before its "
                "test time was over",
                std::nullopt, true},
        EndCase{"UnknownProfile", kStrictRx, 6, "/home/qx/Log/104512.csv", "9q-sp",
                "Report saved to Log/104512.csv; no QoS verdict: 9q-sp: no such DUT profile",
                std::nullopt}),
    [](const auto& i) { return std::string(i.param.name); });

} // namespace
