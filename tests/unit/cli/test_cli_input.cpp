// What the runner takes in: its command line, and saved reports turned into samples.
#include "cli/cli_options.h"
#include "core/verdict/report_samples.h"
#include "report_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

using namespace qx;

namespace {

// A command line that must parse, with every value the options must hold afterwards. An empty time
// means no --time was given, and the rows show that a tolerance of 1 and an untagged priority of 0
// are what a line without those options gives.
struct GoodLine {
    std::vector<std::string> args;
    cli::Command command;
    std::string config, report, json, judged;
    bool demo;
    std::optional<uint32_t> time;
    double tolerance;
    int untagged;
};

// Parameterized, so each GoodLine in the table below runs and reports as its own case.
class CommandLine : public ::testing::TestWithParam<GoodLine> {};

TEST_P(CommandLine, Parses) {
    const GoodLine& g = GetParam();
    const auto r = cli::ParseCommandLine(g.args);
    // The streamed message is built only when the check fails, so std::get of the error text runs
    // only when the parse returned one.
    ASSERT_TRUE(std::holds_alternative<cli::CliOptions>(r)) << std::get<std::string>(r);
    const auto& o = std::get<cli::CliOptions>(r);
    EXPECT_EQ(o.command, g.command);
    EXPECT_EQ(o.config, g.config);
    EXPECT_EQ(o.report, g.report);
    EXPECT_EQ(o.json, g.json);
    EXPECT_EQ(o.reportToJudge, g.judged);
    EXPECT_EQ(o.demo, g.demo);
    EXPECT_EQ(o.testTime, g.time);
    EXPECT_DOUBLE_EQ(o.verdict.tolerancePct, g.tolerance);
    EXPECT_EQ(o.verdict.untaggedPriority, g.untagged);
}

using C = cli::Command;
// The rows show options before the command (--time=3600 run), values given either as a separate
// argument or after '=', "-" accepted as a --json value, "--" ending the options so "-odd.csv" is
// taken as the report, and --help winning over an unknown option. Rows have no names, so the
// generator numbers them caseN.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLine,
    ::testing::Values(GoodLine{{"run"}, C::Run, "", "", "", "", false, {}, 1, 0},
                      GoodLine{{"run", "--config", "a.cfg", "--demo", "--report=r.csv", "--json",
                                "-", "--time", "5", "--tolerance", "2.5", "--untagged-cos=3"},
                               C::Run,
                               "a.cfg",
                               "r.csv",
                               "-",
                               "",
                               true,
                               5u,
                               2.5,
                               3},
                      GoodLine{{"--time=3600", "run"}, C::Run, "", "", "", "", false, 3600u, 1, 0},
                      GoodLine{{"verdict", "r.csv", "--config", "a.cfg", "--json", "v.json"},
                               C::Verdict,
                               "a.cfg",
                               "",
                               "v.json",
                               "r.csv",
                               false,
                               {},
                               1,
                               0},
                      GoodLine{{"verdict", "--config", "a.cfg", "--", "-odd.csv"},
                               C::Verdict,
                               "a.cfg",
                               "",
                               "",
                               "-odd.csv",
                               false,
                               {},
                               1,
                               0},
                      GoodLine{
                          {"run", "--bogus", "--help"}, C::Help, "", "", "", "", false, {}, 1, 0},
                      GoodLine{{"--version"}, C::Version, "", "", "", "", false, {}, 1, 0}),
    [](const auto& i) { return "case" + std::to_string(i.index); });

// Each bad line must give exactly this one message instead of options. The messages quote the
// offending argument and, where a range applies, name it.
TEST(CommandLine, BadLinesGiveOneClearLine) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "no command: give run, verdict or rfc2544 (see qx250vt-qos --help)"},
        {{"jump"}, "unknown command 'jump': give run, verdict or rfc2544"},
        {{"run", "--bogus"}, "unknown option '--bogus'"},
        {{"run", "-x"}, "unknown option '-x'"},
        {{"run", "--config"}, "option --config needs a value"},
        {{"run", "--config="}, "option --config needs a value"},
        {{"run", "--demo=yes"}, "option --demo takes no value"},
        {{"run", "--time", "4"}, "--time '4' is not a whole number of seconds in 5..3600"},
        {{"run", "--time", "10s"}, "--time '10s' is not a whole number of seconds in 5..3600"},
        {{"run", "--tolerance", "0"}, "--tolerance '0' is not a percentage above 0 and up to 100"},
        {{"run", "--tolerance", "-1"},
         "--tolerance '-1' is not a percentage above 0 and up to 100"},
        {{"run", "--untagged-cos", "8"}, "--untagged-cos '8' is not a priority in 0..7"},
        {{"run", "extra"}, "unexpected argument 'extra'"},
        {{"verdict", "--config", "a.cfg"}, "verdict needs a report file"},
        {{"verdict", "r.csv"},
         "verdict needs --config FILE, the configuration the report was run with"},
        {{"verdict", "r.csv", "--config", "a.cfg", "--demo"},
         "option --demo applies to run, not to verdict"},
        {{"verdict", "r.csv", "s.csv", "--config", "a.cfg"}, "unexpected argument 's.csv'"},
        {{"rfc2544", "--sizes", "64,-128"}, "--sizes: '-128' is not a frame size in bytes"},
        {{"rfc2544", "--sizes", "64,1e3"}, "--sizes: '1e3' is not a frame size in bytes"},
        {{"rfc2544", "--tests", "throughput,jitter"},
         "--tests: 'jitter' is not throughput, latency, loss or b2b"},
        {{"rfc2544", "--trial", "0"}, "--trial '0' is not a whole number of seconds in 1..3600"},
        {{"rfc2544", "--resolution", "0"},
         "--resolution '0' is not a percentage above 0 and up to 100"},
        {{"rfc2544", "--direction", "a-c"}, "--direction 'a-c' is not a-b, b-a or both"},
        {{"rfc2544", "--wait-after-stop", "500"},
         "--wait-after-stop '500' is not a whole number of milliseconds in 1100..60000"},
        {{"rfc2544", "--time", "10"}, "option --time does not apply to rfc2544"},
        {{"rfc2544", "extra"}, "unexpected argument 'extra'"},
        {{"run", "--sizes", "64"}, "option --sizes applies to rfc2544 only"},
        {{"run", "--config", "a\nb.cfg", "--bogus\n"}, "unknown option '--bogus\\x0A'"},
    };
    for (const auto& [args, text] : cases) {
        const auto r = cli::ParseCommandLine(args);
        ASSERT_TRUE(std::holds_alternative<std::string>(r)) << text;
        EXPECT_EQ(std::get<std::string>(r), text);
        // The expected text itself must have no newline. This holds even for the last case, whose
        // option contains one and comes back escaped as \x0A.
        EXPECT_EQ(text.find('\n'), std::string::npos);
    }
}

// Every benchmark option lands in the settings; what is not given keeps RFC 2544's default.
TEST(CommandLine, Rfc2544OptionsFillTheSettings) {
    // Repeated sizes collapse in first-given order (64,1518,64 gives 64,1518). The --tests list
    // sets only the tests it names, in any order, and --no-learning clears learning.
    const auto r = cli::ParseCommandLine(
        {"rfc2544",          "--config",  "a.cfg",        "--sizes", "64,1518,64",        "--tests",
         "b2b,throughput",   "--trial=2", "--resolution", "0.25",    "--direction",       "both",
         "--json",           "r.json",    "--csv",        "r.csv",   "--wait-after-stop", "1500",
         "--latency-trials", "3",         "--loss-step",  "5",       "--b2b-trial",       "1",
         "--b2b-repeats",    "4",         "--no-learning"});
    ASSERT_TRUE(std::holds_alternative<cli::CliOptions>(r)) << std::get<std::string>(r);
    const auto& o = std::get<cli::CliOptions>(r);
    const app::bench::Settings& b = o.bench;
    EXPECT_EQ(o.command, cli::Command::Rfc2544);
    EXPECT_EQ(o.config, "a.cfg");
    EXPECT_EQ(o.json, "r.json");
    EXPECT_EQ(o.csv, "r.csv");
    EXPECT_EQ(b.frameSizes, (std::vector<int>{64, 1518}));
    EXPECT_TRUE(b.throughput && b.backToBack && !b.latency && !b.loss);
    EXPECT_EQ(b.trialSeconds, 2);
    EXPECT_DOUBLE_EQ(b.resolutionPct, 0.25);
    EXPECT_EQ(b.directions, app::bench::Directions::Both);
    EXPECT_EQ(b.waitAfterStopMs, 1500);
    EXPECT_EQ(b.latencyTrials, 3);
    EXPECT_DOUBLE_EQ(b.lossStepPct, 5);
    EXPECT_EQ(b.backToBackSeconds, 1);
    EXPECT_EQ(b.backToBackRepeats, 4);
    EXPECT_FALSE(b.learning);

    // With no options, sizes stay empty, which Settings::sizes then fills with the defaults for
    // tagged or untagged frames. The other values shown are the defaults asserted here.
    const auto d = cli::ParseCommandLine({"rfc2544"});
    ASSERT_TRUE(std::holds_alternative<cli::CliOptions>(d));
    const app::bench::Settings& def = std::get<cli::CliOptions>(d).bench;
    EXPECT_TRUE(def.frameSizes.empty());
    EXPECT_EQ(def.trialSeconds, 60);
    EXPECT_DOUBLE_EQ(def.resolutionPct, 0.5);
    EXPECT_EQ(def.backToBackRepeats, 50);
    EXPECT_TRUE(def.learning);
}

// Streams 1 and 3 enabled; tx/rx line rates given.
std::string row(const std::string& elapsed, double tx1, double rx1, double tx3, double rx3) {
    // Index 0 is stream 1 and index 2 is stream 3. Stream 3 is marked latency-invalid, so its
    // latency field is written as N/A.
    std::array<std::optional<test::Rates>, 8> rates;
    rates[0] = test::Rates{tx1, rx1, true};
    rates[2] = test::Rates{tx3, rx3, false};
    return test::ReportRow(elapsed, rates);
}

std::string report(const std::vector<std::string>& rows) {
    return test::ReportText(rows);
}

// Binary mode keeps the report's \r\n line ends as written. The ofstream temporary is flushed and
// closed at the end of its statement, before ReadReportSamples opens the same path.
std::variant<std::vector<cli::MeasuredSample>, cli::VerdictError> fromText(const std::string& t) {
    const std::string path = ::testing::TempDir() + "/report_samples.csv";
    std::ofstream(path, std::ios::binary) << t;
    return cli::ReadReportSamples(path);
}

// Two data rows give two samples. Only streams whose fields hold values rather than N/A are marked
// present, and the line rates come back as written in Mb/s.
TEST(ReportSamples, RowsBecomeSamplesOfTheStreamsTheyName) {
    const auto r =
        fromText(report({row("0:0:0", 12.5, 1, 50, 3), row("0:0:1", 12.5, 2.25, 50, 4)}));
    ASSERT_TRUE((std::holds_alternative<std::vector<cli::MeasuredSample>>(r)))
        << std::get<cli::VerdictError>(r).text;
    const auto& s = std::get<std::vector<cli::MeasuredSample>>(r);
    ASSERT_EQ(s.size(), 2u);
    const std::array<bool, 8> present{true, false, true, false, false, false, false, false};
    EXPECT_EQ(s[1].present, present);
    EXPECT_DOUBLE_EQ(s[1].txLineRate[0], 12.5);
    EXPECT_DOUBLE_EQ(s[1].rxLineRate[0], 2.25);
    EXPECT_DOUBLE_EQ(s[1].rxLineRate[2], 4);
}

// Each refusal starts with the report's path. The cases are a header that is not a report, binary
// bytes, a row split into extra fields by a decimal comma, and a word where a number belongs.
TEST(ReportSamples, BadReportsAreRefusedWithTheReason) {
    const std::string path = ::testing::TempDir() + "/report_samples.csv";
    std::string shifted = row("0:0:1", 12.5, 2, 50, 4);
    // "12,50" turns one field into two, giving the row 52 fields, so exactly one row is counted as
    // too long.
    shifted.replace(shifted.find("12.50"), 5, "12,50");
    std::string halfRow = row("0:0:1", 12.5, 2, 50, 4);
    // Stream 3's receive line rate missing while its transmit rate is there.
    const std::string rx3 = ",4.00,";
    halfRow.replace(halfRow.find(rx3), rx3.size(), ",N/A,");
    std::string word = row("0:0:1", 12.5, 2, 50, 4);
    // The first "2.00" in the row is stream 1's receive line rate. It becomes "lots", of the same
    // length, so the field count stays 51 and the error names the value and data row 1.
    word.replace(word.find("2.00"), 4, "lots");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Date, Time\r\nnot,a,report\r\n", path + " is not a test report"},
        {std::string("\x7f"
                     "ELF\x02\x01\x01\0\0\0",
                     10),
         path + " is not a test report"},
        {report({row("0:0:0", 1, 1, 1, 1), shifted}),
         path + " has 1 rows of more than 51 fields (numbers with a decimal comma?)"},
        {report({word}), path + ", data row 1: 'lots' is not a valid floating point value"},
    };
    for (const auto& [text, message] : cases) {
        const auto r = fromText(text);
        ASSERT_TRUE(std::holds_alternative<cli::VerdictError>(r)) << message;
        EXPECT_EQ(std::get<cli::VerdictError>(r).text, message);
    }
    // A path that cannot be opened gets its own message rather than "is not a test report".
    const auto missing = cli::ReadReportSamples(::testing::TempDir() + "/no such report.csv");
    EXPECT_EQ(std::get<cli::VerdictError>(missing).text,
              ::testing::TempDir() + "/no such report.csv" + " does not exist or is not readable");

    // A row with only one of a stream's two rates gives a sample the verdict refuses.
    const auto half = fromText(report({halfRow}));
    // std::get throws here if the half row were refused, which fails the test. The sample must
    // instead be present for stream 3, with its missing receive rate read as NaN.
    const auto& s = std::get<std::vector<cli::MeasuredSample>>(half);
    EXPECT_TRUE(s[0].present[2]);
    EXPECT_TRUE(std::isnan(s[0].rxLineRate[2]));
}

} // namespace
