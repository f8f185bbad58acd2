// qx250vt-qos rfc2544 against the emulator as a DUT with a capacity, a buffer and a delay: the
// benchmarks find the answers the DUT model gives, and Ctrl+C in the middle stops cleanly with
// the results so far. Short trials, one frame size and test per case and a coarse resolution
// keep it quick.
#include "e2e_env.h"
#include "emulator/dut_limits.h"
#include "unit/cli/child_process.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <csignal>

using namespace qx;

namespace {

const QString kExample = QStringLiteral(QX_SOURCE_DIR "/examples/qos-8-streams.cfg");

struct Result {
    int code = -1;
    std::string out, err;
};

class Rfc2544 : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // 80 % of line, 20 frames of buffer, 50 us of delay.
        emu::Options o;
        o.sim.dut.capacity = {emu::DutCapacity::Unit::PercentOfLine, 8000};
        o.sim.dut.bufferFrames = 20;
        o.sim.dut.latencyNs = 50'000;
        emulator = e2e::startEmulator(o);
        ASSERT_TRUE(emulator);
    }
    void TearDown() override { emulator.reset(); }

    // With `interruptAt`, SIGINT once the output holds that text.
    Result run(const std::vector<std::string>& args, const std::string& interruptAt = {}) {
        test::ChildProcess p(QX_RUNNER, args, dir.path().toStdString());
        bool sent = false;
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (p.pump(200) && std::chrono::steady_clock::now() < limit) {
            if (!interruptAt.empty() && !sent && p.out.find(interruptAt) != std::string::npos) {
                ::kill(p.pid(), SIGINT);
                sent = true;
            }
        }
        const int code = p.wait(std::chrono::seconds(30));
        if (code == -1 && p.running())
            ADD_FAILURE() << "the runner did not end";
        return {code, p.out, p.err};
    }

    QJsonObject json() const {
        QFile f(dir.filePath("r.json"));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(f.readAll()).object();
    }
    static QJsonObject resultOf(const QJsonObject& j, const char* test) {
        for (const auto& v : j["results"].toArray())
            if (v.toObject()["test"].toString() == QLatin1String(test))
                return v.toObject();
        return {};
    }
    void expectNeutral() {
        for (const auto& port : emulator->state().ports) {
            EXPECT_FALSE(port.run.txRunning);
            EXPECT_FALSE(port.run.countersRunning);
        }
    }

    QTemporaryDir dir;
    std::unique_ptr<emu::Emulator> emulator;
};

// Each case runs its own runner against its own emulator; the cases wait on real time, so they
// run as shards side by side.
std::vector<std::string> Args(std::vector<std::string> more) {
    std::vector<std::string> args = {"rfc2544", "--config", kExample.toStdString(),
                                     "--trial", "1",        "--wait-after-stop",
                                     "1100",    "--json",   "r.json"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// 512-byte frames on 100 Mb/s: throughput 80 % within the resolution (a 1 s trial passes up to
// the 21 frames the buffer and the wire hold more: 0.09 % of line) and the latency at that rate
// the delay plus a frame time; then Ctrl+C in the second latency trial: exit 2 as a stopped run,
// the tester left neutral, every trial so far in the JSON with the cut one marked, and the
// figures found kept.
TEST_F(Rfc2544, FindsTheCapacityAndTheLatencyThenCtrlCKeepsThem) {
    const Result r = run(Args({"--sizes", "512", "--tests", "throughput,latency", "--resolution",
                               "10", "--latency-trials", "2"}),
                         "latency a-b 512 B trial 1:");
    std::printf("%s%s", r.out.c_str(), r.err.c_str());
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("stopped before the benchmarks ended"), std::string::npos) << r.err;
    const QJsonObject j = json();
    EXPECT_EQ(j["outcome"].toString(), "stopped");
    const double lineFps = 23496.2;
    const QJsonObject tp = resultOf(j, "throughput");
    EXPECT_TRUE(tp["complete"].toBool());
    EXPECT_GE(tp["throughput_pct"].toDouble(), 80 - 10);
    EXPECT_LE(tp["throughput_pct"].toDouble(), 80 + 21.0 / lineFps * 100);
    EXPECT_NEAR(tp["throughput_fps"].toDouble(), tp["throughput_pct"].toDouble() / 100 * lineFps,
                1);
    const QJsonObject lat = resultOf(j, "latency");
    EXPECT_FALSE(lat["complete"].toBool());
    EXPECT_EQ(lat["latency_trials"].toInt(), 1);
    const double expectedUs = static_cast<double>(emu::answers::latencyNs(50'000, 100, 512)) / 1000;
    EXPECT_NEAR(lat["latency_avg_us"].toDouble(), expectedUs, 1.0);
    const QJsonArray trials = j["trials"].toArray();
    ASSERT_GE(trials.size(), 3);
    for (qsizetype i = 0; i + 1 < trials.size(); ++i)
        EXPECT_FALSE(trials[i].toObject().contains("stopped")) << i;
    EXPECT_EQ(trials.last().toObject()["test"].toString(), "latency");
    EXPECT_TRUE(trials.last().toObject()["stopped"].toBool());
    expectNeutral();
}

// 1518-byte bursts at line rate: the longest without loss is exactly the model's answer,
// floor(20 * 100 / 20) + 1 = 101 frames; a completed run prints its estimate and table and writes
// its JSON and CSV.
TEST_F(Rfc2544, FindsTheLongestBurst) {
    const Result r = run(Args({"--sizes", "1518", "--tests", "b2b", "--b2b-trial", "1",
                               "--b2b-repeats", "1", "--no-learning", "--csv", "r.csv"}));
    std::printf("%s%s", r.out.c_str(), r.err.c_str());
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Estimated duration: at most "), std::string::npos);
    EXPECT_NE(r.out.find("Back-to-back frames, Port A -> Port B"), std::string::npos);
    const QJsonObject j = json();
    EXPECT_EQ(j["outcome"].toString(), "completed");
    const emu::DutCapacity c{emu::DutCapacity::Unit::PercentOfLine, 8000};
    const QJsonObject b2b = resultOf(j, "b2b");
    EXPECT_TRUE(b2b["complete"].toBool());
    EXPECT_EQ(b2b["burst_max"].toInteger(),
              static_cast<qint64>(*emu::answers::backToBack(c, 20, 100, 1518)));
    EXPECT_GT(j["trials"].toArray().size(), 3);
    QFile csv(dir.filePath("r.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_TRUE(csv.readLine().startsWith("direction,test,frame_size,"));
    EXPECT_TRUE(csv.readLine().startsWith("a-b,b2b,1518,1,"));
    expectNeutral();
}

} // namespace
