// qx250vt-qos as a user runs it, without a tester: help, bad options, and verdicts of saved
// reports with their exit codes (0 PASS, 1 FAIL, 2 no verdict) and JSON summary.
#include "child_process.h"
#include "core/config/cfg_file.h"
#include "report_fixture.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace qx;

namespace {

// Holds the exit code and the captured standard output and error of one run. The code starts at
// -1.
struct Result {
    int code = -1;
    std::string out, err;
};

// Runs the built runner (QX_RUNNER) as a child process with the Qt arguments converted to
// std::string, and waits up to 30 s for it to exit.
Result runner(const QStringList& args) {
    std::vector<std::string> a;
    for (const QString& s : args)
        a.push_back(s.toStdString());
    test::ChildProcess p(QX_RUNNER, a);
    const int code = p.wait(std::chrono::seconds(30));
    return {code, p.out, p.err};
}

class RunnerProgram : public ::testing::Test {
protected:
    // Runs once for the whole suite and builds every input file in one temp folder shared by all
    // tests. It writes the example configuration, an empty one, a 3-second one, one without MAC
    // addresses, and the saved reports.
    static void SetUpTestSuite() {
        dir_ = ::testing::TempDir() + "/runner_program";
        std::filesystem::create_directories(dir_);
        std::filesystem::copy_file(QX_SOURCE_DIR "/examples/qos-8-streams.cfg", dir_ + "/8.cfg",
                                   std::filesystem::copy_options::overwrite_existing);
        app::TestConfig none;
        // WriteCfgFile returns 1 on success. A default TestConfig enables no stream, which the
        // "none" cases rely on.
        ASSERT_EQ(app::WriteCfgFile(dir_ + "/none.cfg", none), 1);
        app::TestConfig shortRun;
        // The short run starts from the example, so only TestTime differs and the run is refused
        // for its length alone.
        ASSERT_FALSE(app::ReadCfgFile(dir_ + "/8.cfg", shortRun).error);
        shortRun.TestTime = 3;
        ASSERT_EQ(app::WriteCfgFile(dir_ + "/short.cfg", shortRun), 1);
        app::TestConfig noMac = shortRun;
        // With both addresses zeroed, rfc2544 refuses them as unusable.
        noMac.SA = {};
        noMac.DA = {};
        ASSERT_EQ(app::WriteCfgFile(dir_ + "/nomac.cfg", noMac), 1);
        // What a strict-priority DUT forwards of the example, and what a FIFO one does.
        write("sp.csv", rows({0, 0, 0, 0.67, 12.5, 12.5, 12.5, 12.5}, 8));
        // Under FIFO forwarding, every stream forwards the same 6.33 of its 12.5, so priorities
        // are not honoured and the verdict is FAIL.
        write("fifo.csv", rows({6.33, 6.33, 6.33, 6.33, 6.33, 6.33, 6.33, 6.33}, 8));
        // Only three streams against a configuration that enables eight gives the stream-mismatch
        // error.
        write("three.csv", rows({0, 0, 12.5}, 3));
        // Two samples are too few, because a verdict drops the first and last samples.
        write("short.csv", rows({0, 0, 0, 0.67, 12.5, 12.5, 12.5, 12.5}, 8, 2));
        // The literal is split after "\x7f" because a hex escape would otherwise also swallow the
        // following hex digits. The explicit length 6 keeps the embedded NUL and the byte after
        // it.
        std::ofstream(dir_ + "/binary.csv", std::ios::binary) << std::string("\x7f"
                                                                             "ELF\0\1",
                                                                             6);
    }

    // Builds `count` samples named 0:0:n. In each, the first `streams` streams send 12.5 and
    // receive rx[i], with the flag set only when something was received. The remaining streams
    // stay empty optionals.
    static std::string rows(const std::vector<double>& rx, size_t streams, int count = 6) {
        std::vector<std::string> r;
        for (int n = 0; n < count; ++n) {
            std::array<std::optional<test::Rates>, 8> rates;
            for (size_t i = 0; i < streams; ++i)
                rates[i] = test::Rates{12.5, rx[i], rx[i] > 0};
            r.push_back(test::ReportRow("0:0:" + std::to_string(n), rates));
        }
        return test::ReportText(r);
    }
    static void write(const std::string& name, const std::string& text) {
        // Binary mode keeps the CR LF line ends of the report text unchanged.
        std::ofstream(dir_ + "/" + name, std::ios::binary) << text;
    }
    static QString at(const std::string& name) { return QString::fromStdString(dir_ + "/" + name); }

    // Static, so the paths built in SetUpTestSuite are shared by every test of the suite.
    static std::string dir_;
};
std::string RunnerProgram::dir_;

TEST_F(RunnerProgram, HelpAndVersion) {
    const Result help = runner({"--help"});
    EXPECT_EQ(help.code, 0);
    // rfind(..., 0) == 0 checks that the output starts with the usage line.
    EXPECT_EQ(help.out.rfind("Usage: qx250vt-qos run [--config FILE]", 0), 0u) << help.out;
    // Each phrase must appear somewhere in the help text.
    for (const char* word :
         {"verdict REPORT.csv --config FILE", "--tolerance PCT", "Exit status", "SIGTERM",
          "sudo adduser $USER qx250vt", "also write a copy of the report",
          "rfc2544 [--config FILE]", "--b2b-repeats N", "rfc2544: 0 when the benchmarks completed"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    const Result version = runner({"--version"});
    EXPECT_EQ(version.code, 0);
    // The version line is the program name, the build's QX_VERSION and a newline, nothing more.
    EXPECT_EQ(version.out, "qx250vt-qos " QX_VERSION "\n");
}

TEST_F(RunnerProgram, VerdictsOfSavedReports) {
    struct Case {
        QStringList args;
        int code;
        std::string outEnd; // end of standard output
        std::string err;    // standard error, exactly
    };
    // Exit codes are 0 for PASS, 1 for FAIL, and 2 when there is no verdict or the arguments or
    // files are refused. In the refused cases standard output stays empty and the whole message
    // goes to standard error.
    const Case cases[] = {
        {{"verdict", at("sp.csv"), "--config", at("8.cfg")}, 0, "Priorities honoured: PASS\n", ""},
        {{"verdict", at("fifo.csv"), "--config", at("8.cfg")},
         1,
         "Priorities honoured: FAIL\n",
         ""},
        {{"verdict", at("three.csv"), "--config", at("8.cfg")},
         2,
         "",
         "qx250vt-qos: " + dir_ +
             "/three.csv: sample 1 has streams 1,2,3 but the configuration enables streams "
             "1,2,3,4,5,6,7,8\n"},
        {{"verdict", at("short.csv"), "--config", at("8.cfg")},
         2,
         "",
         "qx250vt-qos: " + dir_ +
             "/short.csv: the run has 2 samples; a verdict needs at least 3 (the first and the "
             "last are not used)\n"},
        {{"verdict", at("binary.csv"), "--config", at("8.cfg")},
         2,
         "",
         "qx250vt-qos: " + dir_ + "/binary.csv is not a test report\n"},
        {{"verdict", at("8.cfg"), "--config", at("8.cfg")},
         2,
         "",
         "qx250vt-qos: " + dir_ + "/8.cfg is not a test report\n"},
        {{"verdict", at("sp.csv"), "--config", at("none.cfg")},
         2,
         "",
         "qx250vt-qos: " + dir_ + "/sp.csv: the configuration enables no stream\n"},
        {{"verdict", at("sp.csv"), "--config", at("missing.cfg")},
         2,
         "",
         "qx250vt-qos: " + dir_ + "/missing.cfg does not exist or is not a file\n"},
        {{"verdict", at("sp.csv"), "--config", at("8.cfg"), "--tolerance", "0.1"},
         0,
         "Priorities honoured: PASS\n",
         ""},
        {{"run", "--colour"}, 2, "", "qx250vt-qos: unknown option '--colour'\n"},
        // Nothing to measure: refused before the tester is looked for.
        {{"run", "--config", at("none.cfg")},
         2,
         "",
         "qx250vt-qos: " + dir_ + "/none.cfg: the configuration enables no stream\n"},
        {{"run", "--config", at("short.cfg")},
         2,
         "",
         "qx250vt-qos: " + dir_ +
             "/short.cfg: the test time is 3 s, shorter than the shortest test of 5 s (set "
             "TestTime, or give --time 5..3600)\n"},
        {{"run", "--time", "2"},
         2,
         "",
         "qx250vt-qos: --time '2' is not a whole number of seconds in 5..3600\n"},
        // Benchmarks that cannot run: refused before the tester is looked for.
        {{"rfc2544", "--config", at("8.cfg"), "--sizes", "64,2000"},
         2,
         "",
         "qx250vt-qos: " + dir_ + "/8.cfg: frame size 2000 is outside 64..1522 (tagged frames)\n"},
        {{"rfc2544", "--config", at("8.cfg"), "--resolution", "0.001"},
         2,
         "",
         "qx250vt-qos: " + dir_ + "/8.cfg: resolution 0.001 % is outside 0.01..100 % of line\n"},
        {{"rfc2544", "--config", at("8.cfg"), "--resolution", "0"},
         2,
         "",
         "qx250vt-qos: --resolution '0' is not a percentage above 0 and up to 100\n"},
        {{"rfc2544", "--config", at("8.cfg"), "--trial", "0"},
         2,
         "",
         "qx250vt-qos: --trial '0' is not a whole number of seconds in 1..3600\n"},
        {{"rfc2544", "--config", at("nomac.cfg")},
         2,
         "",
         "qx250vt-qos: " + dir_ +
             "/nomac.cfg: no usable MAC addresses: source 00-00-00-00-00-00 and destination "
             "00-00-00-00-00-00 must be two different unicast addresses\n"},
    };
    for (const Case& c : cases) {
        // Labels any failure inside this iteration with the command line that caused it.
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Result r = runner(c.args);
        EXPECT_EQ(r.code, c.code) << r.out << r.err;
        // Only the end of standard output is compared, because the table printed before the
        // verdict line is not checked here.
        EXPECT_TRUE(r.out.ends_with(c.outEnd)) << r.out;
        EXPECT_EQ(r.err, c.err);
    }
}

TEST_F(RunnerProgram, JsonSummaryToAFileOrStandardOutput) {
    // The FIFO report gives FAIL, so the exit code is 1 even though the JSON file is written.
    const Result toFile =
        runner({"verdict", at("fifo.csv"), "--config", at("8.cfg"), "--json", at("v.json")});
    EXPECT_EQ(toFile.code, 1);
    std::ifstream f(dir_ + "/v.json");
    // Reads the whole JSON file into a string.
    const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
    EXPECT_EQ(o["verdict"].toString(), "FAIL");
    EXPECT_EQ(o["report"].toString(), at("fifo.csv"));
    // The summary records both input paths as given on the command line.
    EXPECT_EQ(o["configuration"]["file"].toString(), at("8.cfg"));

    // The table moves to standard error so that standard output is the JSON alone.
    const Result toStdout =
        runner({"verdict", at("sp.csv"), "--config", at("8.cfg"), "--json", "-"});
    EXPECT_EQ(toStdout.code, 0);
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(toStdout.out))
                  .object()["verdict"]
                  .toString(),
              "PASS");
    EXPECT_TRUE(toStdout.err.ends_with("Priorities honoured: PASS\n"));

    // The folder does not exist, so the JSON cannot be written. The run ends with code 2 and an
    // error that starts with the path.
    const Result unwritable = runner(
        {"verdict", at("sp.csv"), "--config", at("8.cfg"), "--json", at("no/such/folder/v.json")});
    EXPECT_EQ(unwritable.code, 2);
    EXPECT_EQ(
        unwritable.err.rfind("qx250vt-qos: cannot write " + dir_ + "/no/such/folder/v.json", 0), 0u)
        << unwritable.err;
}

// From the first moment the runner says what it does: in a pipe a line per step, here the search
// for a tester that is not there, before the reason it cannot run.
TEST_F(RunnerProgram, FirstLinesSayWhatItDoes) {
    // No tester is attached, so the run fails with code 2 after its first step.
    const Result r = runner({"run", "--config", at("8.cfg")});
    EXPECT_EQ(r.code, 2);
    // Standard output is a pipe here, so the status step comes as a plain line with a newline and
    // no escape sequences.
    EXPECT_EQ(r.out, "Finding the QX-250VT tester\n");
    EXPECT_EQ(r.err.rfind("qx250vt-qos: ", 0), 0u) << r.err;
}

} // namespace
