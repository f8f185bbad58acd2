// qx250vt-qos against the emulator, as a user runs it: the verdict on the emulator's three DUT
// schedulers, switches of other profiles judged under their own profile and diagnosed, Ctrl+C and
// SIGTERM in the middle of a run, exit codes without a tester or with a configuration that cannot
// be judged, and the same call sequence as the run engine driven the way the test panel drives it.
#include "core/config/cfg_file.h"
#include "core/execute/execute_engine.h"
#include "core/shell/message_box.h"
#include "core/shell/tester_api.h"
#include "core/stats/report_dispatcher.h"
#include "e2e_env.h"
#include "unit/cli/child_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <filesystem>

using namespace qx;

namespace {

using emu::sim::Scheduler;

struct Result {
    int code = -1;
    std::string out, err;
};

class Runner : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "e2e_runner";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }

    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override { emulator.reset(); }

    void startEmulator(Scheduler s = Scheduler::StrictPriority) {
        emu::Options o;
        o.sim.dut.scheduler = s;
        emulator = e2e::startEmulator(o);
        ASSERT_TRUE(emulator);
    }
    void startEmulator(const proto::EgressQueues& profile) {
        emu::Options o;
        o.sim.dut.queues = profile;
        emulator = e2e::startEmulator(o);
        ASSERT_TRUE(emulator);
    }

    // A file in the test's folder.
    QString write(const QString& name, const QByteArray& text) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return f.fileName();
    }

    // Runs the runner in the test's folder; with `interrupt`, sends it that signal once the
    // live output shows the sample of elapsed time 0:0:2.
    Result run(const QStringList& args, int interrupt = 0) {
        std::vector<std::string> a;
        for (const QString& s : args)
            a.push_back(s.toStdString());
        test::ChildProcess p(QX_RUNNER, a, dir.path().toStdString());
        bool sent = false;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (p.pump(200) && std::chrono::steady_clock::now() < limit) {
            if (interrupt && !sent && p.out.find("\n0:0:2 ") != std::string::npos) {
                ::kill(p.pid(), interrupt);
                sent = true;
            }
        }
        const int code = p.wait(std::chrono::seconds(30));
        if (code == -1 && p.running())
            ADD_FAILURE() << "the runner did not end";
        return {code, p.out, p.err};
    }

    std::string reportOf(const Result& r) const {
        const auto at = r.out.find("Report: ");
        if (at == std::string::npos)
            return {};
        return r.out.substr(at + 8, r.out.find('\n', at) - at - 8);
    }

    QTemporaryDir dir;
    std::unique_ptr<emu::Emulator> emulator;
};

const QString kExample = QStringLiteral(QX_SOURCE_DIR "/examples/qos-8-streams.cfg");

struct SchedulerCase {
    const char* name;
    Scheduler scheduler;
    int code;
    const char* last;
};

class RunnerOnScheduler : public Runner, public ::testing::WithParamInterface<SchedulerCase> {};

// The shipped example on each of the emulator's DUTs: only strict priority passes. The saved
// report gives the same verdict.
TEST_P(RunnerOnScheduler, VerdictOfTheExample) {
    const SchedulerCase& c = GetParam();
    startEmulator(c.scheduler);
    const Result r = run({"run", "--config", kExample, "--time", "5"});
    const size_t table = r.out.find("Stream  CoS  Tx");
    std::printf("%s:\n%s%s\n", c.name, table == std::string::npos ? "" : r.out.c_str() + table,
                r.err.c_str());
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_TRUE(r.out.ends_with(c.last)) << r.out;
    EXPECT_EQ(r.err, "");
    const std::string report = reportOf(r);
    ASSERT_FALSE(report.empty()) << r.out;
    EXPECT_TRUE(std::filesystem::is_regular_file(report));
    EXPECT_EQ(std::filesystem::path(report).parent_path(),
              std::filesystem::path(dir.path().toStdString()) / "Log");
    EXPECT_EQ(std::filesystem::path(report).filename().string().size(), 10u); // hhmmss.csv

    const Result again = run({"verdict", QString::fromStdString(report), "--config", kExample});
    EXPECT_EQ(again.code, c.code);
    EXPECT_TRUE(again.out.ends_with(c.last));

    // Left neutral: transmission and counters stopped, stream counters off, TAP mode.
    const auto state = emulator->state();
    EXPECT_EQ(state.mode.mode, 1);
    for (const auto& port : state.ports) {
        EXPECT_FALSE(port.run.txRunning);
        EXPECT_FALSE(port.run.countersRunning);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Schedulers, RunnerOnScheduler,
    ::testing::Values(SchedulerCase{"StrictPriority", Scheduler::StrictPriority, 0,
                                    "Priorities honoured: PASS\n"},
                      SchedulerCase{"Fifo", Scheduler::Fifo, 1, "Priorities honoured: FAIL\n"},
                      SchedulerCase{"WeightedRoundRobin", Scheduler::WeightedRoundRobin, 1,
                                    "Priorities honoured: FAIL\n"}),
    [](const auto& i) { return std::string(i.param.name); });

// The shipped example at 75 % available (RxUtil 15), where a switch's queueing shows.
QByteArray example75() {
    QFile f(kExample);
    f.open(QIODevice::ReadOnly);
    QByteArray text = f.readAll();
    text.replace("RxUtil=10", "RxUtil=15");
    return text;
}

// A four-queue strict switch with the standard map: CoS 0 and 3 share a queue above CoS 1 and
// 2, so CoS 0 gets what today's eight strict queues would give CoS 3. PASS under its profile;
// the default profile's verdict on the same report is FAIL, and its diagnosis names the switch.
TEST_F(Runner, FourQueueStrictSwitchPassesUnderItsProfile) {
    proto::EgressQueues four;
    four.queues = 4;
    four.map = proto::StandardPriorityMap(4);
    four.strict = 4;
    startEmulator(four);
    const QString cfg = write("q75.cfg", example75());
    const Result r = run({"run", "--config", cfg, "--time", "5", "--dut", "4q-sp"});
    std::printf("%s%s\n", r.out.c_str(), r.err.c_str());
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Stream  CoS  Queue  Offered"), std::string::npos);
    EXPECT_NE(r.out.find("\nDUT profile: 4 queues, standard map, strict priority\n"),
              std::string::npos);
    EXPECT_TRUE(r.out.ends_with("Priorities honoured: PASS\n"));
    const std::string report = reportOf(r);
    ASSERT_FALSE(report.empty()) << r.out;

    const Result byDefault = run({"verdict", QString::fromStdString(report), "--config", cfg});
    std::printf("%s\n", byDefault.out.c_str());
    EXPECT_EQ(byDefault.code, 1) << byDefault.err;
    EXPECT_TRUE(byDefault.out.ends_with("Priorities honoured: FAIL\n"));
    const size_t diagnosis = byDefault.out.find("\nDiagnosis: behaves like ");
    ASSERT_NE(diagnosis, std::string::npos) << byDefault.out;
    const std::string line =
        byDefault.out.substr(diagnosis, byDefault.out.find('\n', diagnosis + 1) - diagnosis);
    EXPECT_NE(line.find("4 queues, standard map, strict priority"), std::string::npos) << line;

    // The same profile from a file a user wrote.
    const QString file = write("four.dut", "# our access switch\nQueues=4\nScheduler=sp\n");
    const Result byFile =
        run({"verdict", QString::fromStdString(report), "--config", cfg, "--dut", file});
    EXPECT_EQ(byFile.code, 0) << byFile.out << byFile.err;
}

// Top queue strict over WRR 1:2:4, given by the five options: the JSON carries the profile and
// each stream's queue, and the verdict is PASS.
TEST_F(Runner, TopStrictOverWrrPassesByOptionsInJson) {
    proto::EgressQueues mixed;
    mixed.queues = 4;
    mixed.map = proto::StandardPriorityMap(4);
    mixed.strict = 1;
    mixed.weights = {1, 2, 4, 1, 1, 1, 1, 1};
    startEmulator(mixed);
    const QString cfg = write("q75.cfg", example75());
    const Result r = run({"run", "--config", cfg, "--time", "5", "--json", "-", "--dut-queues", "4",
                          "--dut-scheduler", "wrr", "--dut-weights", "1,2,4", "--dut-strict", "1"});
    std::printf("%s\n", r.err.c_str());
    EXPECT_EQ(r.code, 0);
    const QJsonObject json = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
    EXPECT_EQ(json["verdict"].toString(), "PASS");
    EXPECT_EQ(json["dut"]["description"].toString(),
              "4 queues, standard map, top queue strict, WRR 1:2:4 below");
    const QJsonArray streams = json["streams"].toArray();
    ASSERT_EQ(streams.size(), 8);
    const int queueOfCos[] = {1, 0, 0, 1, 2, 2, 3, 3};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(streams[i]["queue"].toInt(), queueOfCos[i]) << "stream " << i + 1;
}

class RunnerStopped : public Runner, public ::testing::WithParamInterface<int> {};

// A signal in the middle stops the run as the stop button does: the tester is left neutral and
// the report keeps the rows taken so far; no verdict.
TEST_P(RunnerStopped, ReportWrittenTesterNeutralNoVerdict) {
    startEmulator();
    const Result r = run({"run", "--config", kExample, "--time", "60"}, GetParam());
    EXPECT_EQ(r.code, 2) << r.out << r.err;
    EXPECT_NE(r.err.find("stopping"), std::string::npos) << r.err;
    EXPECT_TRUE(r.err.ends_with(
        "qx250vt-qos: the run was stopped before its test time was over: no verdict\n"))
        << r.err;
    const std::string report = reportOf(r);
    ASSERT_FALSE(report.empty()) << r.out;
    QFile f(QString::fromStdString(report));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    EXPECT_GE(lines.size(), 2 + 3 + 1); // two header lines, rows 0:0:0..0:0:2 at least
    EXPECT_LT(lines.size(), 2 + 20);
    const auto state = emulator->state();
    EXPECT_EQ(state.mode.mode, 1);
    EXPECT_FALSE(state.mode.streamCounter1);
    EXPECT_FALSE(state.mode.streamCounter2);
    for (const auto& port : state.ports) {
        EXPECT_FALSE(port.run.txRunning);
        EXPECT_FALSE(port.run.countersRunning);
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, RunnerStopped, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& i) { return i.param == SIGINT ? "SIGINT" : "SIGTERM"; });

TEST_F(Runner, CannotRunGivesExitTwoAndTouchesNoTester) {
    // No tester at all.
    const Result none = run({"run", "--config", kExample, "--time", "5"});
    EXPECT_EQ(none.code, 2);
    EXPECT_EQ(none.err.rfind("qx250vt-qos: no QX-250VT tester found", 0), 0u) << none.err;
    EXPECT_EQ(std::count(none.err.begin(), none.err.end(), '\n'), 1);

    startEmulator();
    emulator->clearReceived();
    ASSERT_TRUE(QDir(dir.path()).mkpath("cfg"));
    QFile empty(dir.path() + "/cfg/testcfg.cfg");
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.write("TestTime=5\r\n##end##\r\n");
    empty.close();
    const Result noStream = run({"run"});
    EXPECT_EQ(noStream.code, 2);
    EXPECT_EQ(noStream.err, "qx250vt-qos: cfg/testcfg.cfg: the configuration enables no stream\n");
    const Result missing = run({"run", "--config", "nothing.cfg"});
    EXPECT_EQ(missing.code, 2);
    EXPECT_EQ(missing.err, "qx250vt-qos: nothing.cfg does not exist or is not a file\n");
    EXPECT_EQ(emulator->receivedCount(), 0u);
}

TEST_F(Runner, DemoRunsWithoutTester) {
    const Result r = run({"run", "--demo", "--time", "5", "--json", "-"});
    EXPECT_TRUE(r.code == 0 || r.code == 1) << r.err;
    EXPECT_NE(r.err.find("Demo mode"), std::string::npos);
    EXPECT_NE(r.out.find("\"demo\": true"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Stream  CoS"), std::string::npos) << "JSON alone on standard output";
    EXPECT_EQ(QDir(dir.path() + "/Log").entryList(QDir::Files).size(), 1);
}

TEST_F(Runner, ReportThatCannotBeWrittenIsSaidOnce) {
    // A file where the Log folder would be: the report cannot be written there.
    QFile blocker(dir.path() + "/Log");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const Result r = run({"run", "--demo", "--time", "5"});
    EXPECT_EQ(r.code, 2) << r.err;
    size_t said = 0;
    for (size_t at = r.err.find("could not be written"); at != std::string::npos;
         at = r.err.find("could not be written", at + 1))
        ++said;
    EXPECT_EQ(said, 1u) << r.err;
    EXPECT_NE(r.err.find("qx250vt-qos: no report file: "), std::string::npos) << r.err;
}

// The runner drives the same engine as the test panel: the frames of its run equal, one for one,
// those of the engine started the way the panel starts it with the same configuration.
TEST_F(Runner, SameCallSequenceAsTheTestPanel) {
    startEmulator();
    const Result r = run({"run", "--config", kExample, "--time", "5"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::vector<emu::ReceivedFrame> runnerFrames = emulator->received();

    // The panel's way, in this process: the library connected, the first queries made, then the
    // engine over the statistics with the library's calls and Qt's timers.
    stats::DeviceState device;
    stats::PortStatStore store;
    stats::SharedDecoderInputs inputs;
    stats::DebugLogQueue log;
    stats::SystemHostClock hostClock;
    stats::ReportDispatcher dispatcher(device, store, inputs, log, hostClock);
    stats::installReportDispatcher(&dispatcher);
    char desc[1024];
    ASSERT_EQ(Torvo_SYS_DetectTorvoDevice(desc), 1);
    ASSERT_EQ(Torvo_SYS_ConnectToTorvoDevice(), 1);
    Torvo_SYS_Init(&stats::RxPktCallback);
    Torvo_SYS_SetMessagePump([] { QCoreApplication::processEvents(); });
    // The library keeps each port's flow-control setting for the life of the process, and a
    // media change advertises it. After an earlier run in this process (a repeated test), the
    // ports get back the setting a fresh process, such as the runner's, starts with.
    static bool earlierRun = false;
    if (std::exchange(earlierRun, true)) {
        ASSERT_EQ(Torvo_SYS_ChangeToPGMode(), 1);
        for (uint8_t port = 1; port <= 2; ++port)
            ASSERT_EQ(Torvo_LC_SetFlowControl(FlowControlArgs{port, 0, 0}), 1);
    }
    app::TestConfig cfg;
    ASSERT_EQ(app::ReadCfgFile(kExample.toStdString(), cfg).status, 1);
    app::DeriveStreamPktRate(cfg);
    cfg.TestTime = 5;
    // Frames sent without waiting for an answer (before Init) may still be on their way: start
    // the record once the emulator has seen nothing new for a while.
    for (size_t seen = SIZE_MAX; seen != emulator->receivedCount();) {
        seen = emulator->receivedCount();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    emulator->clearReceived();
    {
        app::QtRunClock clock;
        app::ExecuteEngine engine(store, inputs, app::realTesterApi(), clock);
        engine.setStartDir(dir.path());
        QEventLoop loop;
        QObject::connect(&engine, &app::ExecuteEngine::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(std::chrono::seconds(60), &loop, &QEventLoop::quit);
        ASSERT_TRUE(engine.start(cfg));
        loop.exec();
        ASSERT_FALSE(engine.busy());
    }
    Torvo_SYS_SetMessagePump(nullptr);
    stats::installReportDispatcher(nullptr);

    // A command the library sent again after a lost or late acknowledgement (a busy machine)
    // is one call: the same frame twice in a row counts once.
    auto calls = [](std::vector<emu::ReceivedFrame> frames) {
        frames.erase(std::unique(frames.begin(), frames.end(),
                                 [](const auto& a, const auto& b) { return a.bytes == b.bytes; }),
                     frames.end());
        return frames;
    };
    const auto runnerCalls = calls(runnerFrames);
    const auto panelFrames = calls(emulator->received());

    // The panel's run must appear whole, in order, inside the runner's frames.
    ASSERT_GT(panelFrames.size(), 30u);
    auto same = [](const emu::ReceivedFrame& a, const emu::ReceivedFrame& b) {
        return a.code == b.code && a.bytes.size() == b.bytes.size() &&
               std::equal(a.bytes.begin() + 12, a.bytes.end(), b.bytes.begin() + 12);
    };
    const auto at = std::search(runnerCalls.begin(), runnerCalls.end(), panelFrames.begin(),
                                panelFrames.end(), same);
    auto codes = [](const std::vector<emu::ReceivedFrame>& frames) {
        std::string s;
        for (const auto& f : frames) {
            char b[8];
            std::snprintf(b, sizeof b, " %04X", f.code);
            s += b;
        }
        return s;
    };
    auto hex = [](const std::vector<uint8_t>& bytes) {
        std::string s;
        for (const uint8_t b : bytes) {
            char t[4];
            std::snprintf(t, sizeof t, "%02X ", b);
            s += t;
        }
        return s;
    };
    // Where the codes line up but a frame's bytes do not, name the first such frame.
    auto firstDifference = [&]() -> std::string {
        for (size_t i = 0; i + panelFrames.size() <= runnerCalls.size(); ++i) {
            size_t k = 0;
            while (k < panelFrames.size() && runnerCalls[i + k].code == panelFrames[k].code)
                ++k;
            if (k < panelFrames.size())
                continue;
            for (k = 0; k < panelFrames.size(); ++k)
                if (!same(runnerCalls[i + k], panelFrames[k]))
                    return "\nframe " + std::to_string(k) + " differs:\n runner " +
                           hex(runnerCalls[i + k].bytes) + "\n panel  " + hex(panelFrames[k].bytes);
        }
        return {};
    };
    EXPECT_NE(at, runnerCalls.end())
        << "runner:" << codes(runnerCalls) << "\npanel:" << codes(panelFrames) << firstDifference();
}

} // namespace
