// Whole test runs against the emulator: the program's run engine programs the tester through the
// library, the emulator sends the streams through its DUT, and the program's report dispatch,
// counter decoder and sampling turn the reports into the rows of the test report.
#include "api/proto/codes.h"
#include "core/execute/execute_engine.h"
#include "core/shell/message_box.h"
#include "core/stats/report_dispatcher.h"
#include "e2e_env.h"
#include "support/recording_tester.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

using namespace qx;
using app::ExecuteEngine;
using app::TestConfig;

namespace {

std::unique_ptr<emu::Emulator> gEmu;

void PumpEvents() {
    QCoreApplication::processEvents();
}

// The command code each recorded call puts on the wire first (its port in the high byte).
std::optional<uint16_t> WireCode(const QString& call) {
    static const std::map<QString, uint8_t> fn = {
        {"StartTx", proto::kFnStartTx},
        {"StopTx", proto::kFnStopTx},
        {"ClearCounter", proto::kFnClearCounters},
        {"ClearStreamCounter", proto::kFnClearStreamCounters},
        {"StartCounter", proto::kFnStartCounters},
        {"StopCounter", proto::kFnStopCounters},
        {"SetTxXTrailer", proto::kFnTxXTrailer},
        {"SetRxXTrailer", proto::kFnRxXTrailer},
        {"FillTxPkt", proto::kFnTemplateHeader}};
    const QStringList w = call.split(' ');
    const auto it = fn.find(w[0]);
    if (it == fn.end() || w.size() < 2)
        return std::nullopt;
    return proto::commandCode(it->second, w[1].toUInt());
}

std::set<uint16_t> Watched() {
    std::set<uint16_t> codes;
    for (uint8_t f :
         {proto::kFnStartTx, proto::kFnStopTx, proto::kFnClearCounters,
          proto::kFnClearStreamCounters, proto::kFnStartCounters, proto::kFnStopCounters,
          proto::kFnTxXTrailer, proto::kFnRxXTrailer, proto::kFnTemplateHeader})
        for (unsigned p : {1u, 2u})
            codes.insert(proto::commandCode(f, p));
    return codes;
}

class Traffic : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "e2e_traffic";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        gEmu = e2e::startEmulator();
        ASSERT_TRUE(gEmu);
        char desc[1024];
        ASSERT_EQ(Torvo_SYS_DetectTorvoDevice(desc), 1);
        ASSERT_EQ(Torvo_SYS_ConnectToTorvoDevice(), 1);
        Torvo_SYS_Init(&stats::RxPktCallback);
        Torvo_SYS_SetMessagePump(&PumpEvents); // as the program: events are served in waits
    }
    static void TearDownTestSuite() {
        Torvo_SYS_SetMessagePump(nullptr);
        gEmu.reset();
    }

    stats::DeviceState device;
    stats::PortStatStore store;
    stats::SharedDecoderInputs inputs;
    stats::DebugLogQueue log;
    stats::SystemHostClock hostClock;
    std::unique_ptr<stats::ReportDispatcher> dispatcher;
    test::RecordingTester library{app::realTesterApi()}; // on its way to the tester
    app::ScriptedMessageBox box;
    QTemporaryDir dir;

    void SetUp() override {
        if (!gEmu)
            GTEST_SKIP();
        dispatcher =
            std::make_unique<stats::ReportDispatcher>(device, store, inputs, log, hostClock);
        stats::installReportDispatcher(dispatcher.get());
        app::setMessageBox(&box);
        gEmu->clearReceived();
    }
    void TearDown() override {
        app::setMessageBox(nullptr);
        stats::installReportDispatcher(nullptr);
    }

    // Runs a test to its end on the real event loop; the clock's speed shortens every wait.
    void run(const TestConfig& cfg, double speed, std::chrono::seconds limit) {
        app::QtRunClock clock(speed);
        ExecuteEngine engine(store, inputs, library, clock);
        engine.setStartDir(dir.path());
        engine.setReportIdentity({"02-51-58-32-35-30", "1.2", "e2e"});
        QEventLoop loop;
        QObject::connect(&engine, &ExecuteEngine::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(limit, &loop, &QEventLoop::quit);
        ASSERT_TRUE(engine.start(cfg));
        if (engine.busy())
            loop.exec();
        ASSERT_FALSE(engine.busy()) << "the run did not end in time";
        reportPath = engine.lastReportPath();
        lines = engine.reportLines();
    }

    QString reportPath;
    QStringList lines;
};

TestConfig StreamsConfig(int direction, int rxUtil, uint32_t testTime,
                         std::initializer_list<int> streams) {
    TestConfig c{};
    c.TestDirection = direction;
    c.TxMeditType = 7;
    c.RxMeditType = 7;
    c.RxUtil = rxUtil;
    c.TestTime = testTime;
    for (int n : streams) {
        const int i = n - 1;
        c.EnableStream[i] = 1;
        c.EnableVLAN[i] = 1;
        c.VID[i] = 100 + n;
        c.CoS[i] = i;
        c.PktLen[i] = 64;
        c.TxFrameGap[i] = 96;
        ++c.NumOfStream;
    }
    c.DA = {0x00, 0x22, 0x22, 0x22, 0x22, 0x02};
    c.SA = {0x00, 0x22, 0x22, 0x22, 0x22, 0x01};
    return c;
}

struct SequenceCase {
    int direction;
    int rxUtil;
};

class TrafficSequence : public Traffic, public ::testing::WithParamInterface<SequenceCase> {};

// What the tester was sent, in order, is what the run called, in order.
TEST_P(TrafficSequence, WireCarriesTheRunsCallsInOrder) {
    const auto [direction, rxUtil] = GetParam();
    run(StreamsConfig(direction, rxUtil, 2, {1, 3}), 16.0, std::chrono::seconds(30));
    std::vector<uint16_t> expected, wire;
    for (const QString& c : library.calls)
        if (auto code = WireCode(c))
            expected.push_back(*code);
    const std::set<uint16_t> watched = Watched();
    for (const auto& f : gEmu->received())
        if (watched.count(f.code))
            wire.push_back(f.code);
    EXPECT_EQ(wire, expected);

    const int tx = direction == 0 ? 1 : 2, rx = 3 - tx;
    const auto txTemplates = gEmu->templates(tx);
    ASSERT_TRUE(txTemplates.count(1) && txTemplates.count(2));
    EXPECT_EQ(txTemplates.at(1).streamId, 1);
    EXPECT_EQ(txTemplates.at(2).streamId, 3);
    EXPECT_TRUE(txTemplates.at(2).last);
    EXPECT_TRUE(txTemplates.at(2).trailerFound);
    const auto rxTemplates = gEmu->templates(rx);
    ASSERT_TRUE(rxTemplates.count(1));
    // Template 1 of the receiving port: the learning frame is left when no PAUSE is sent.
    EXPECT_EQ(rxTemplates.at(1).frameCount, rxUtil == 20 ? 100u : 0u);
    EXPECT_EQ(rxTemplates.at(1).last, rxUtil != 10);
    if (rxUtil == 10) {
        EXPECT_GE(rxTemplates.at(1).gapBits, 65535u);
        ASSERT_TRUE(rxTemplates.count(2));
        EXPECT_TRUE(rxTemplates.at(2).last);
        EXPECT_EQ(rxTemplates.at(2).frameCount, 0u);
    }
    EXPECT_FALSE(reportPath.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(DirectionsAndUtilisations, TrafficSequence,
                         ::testing::Values(SequenceCase{0, 0}, SequenceCase{0, 10},
                                           SequenceCase{0, 20}, SequenceCase{1, 0},
                                           SequenceCase{1, 10}, SequenceCase{1, 20}));

// Eight VLAN streams of 64-byte frames with CoS 0..7 through a strict-priority DUT that may use
// half the line: the four highest classes get through whole, the lowest are dropped.
TEST_F(Traffic, StrictPriorityDutUnderHalfTheBandwidthKeepsTheHighClasses) {
    run(StreamsConfig(0, 10, 30, {1, 2, 3, 4, 5, 6, 7, 8}), 1.0, std::chrono::seconds(60));
    ASSERT_EQ(lines.size(), 2 + 31);
    QFile file(reportPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count("\r\n"), 2 + 31);
    const double perStream = 100000000.0 / 704 / 8;
    for (int r = 4; r < lines.size(); ++r) { // the first two rows may cover a partial second
        const QStringList f = lines[r].split(',');
        ASSERT_EQ(f.size(), 51);
        SCOPED_TRACE(lines[r].toStdString());
        for (int i = 0; i < 8; ++i) {
            EXPECT_NEAR(f[3 + i].toDouble(), perStream, perStream * 0.02); // Tx packet rate
            const double received = f[19 + i].toDouble();
            if (i >= 4) {
                EXPECT_NEAR(received, perStream, perStream * 0.05);
            } else if (i <= 2) {
                EXPECT_LT(received, perStream * 0.05);
            }
        }
    }
    EXPECT_EQ(lines.last().split(',')[2], "0:0:30");
}

TEST_F(Traffic, StopAfterAFewSecondsEndsTheRunAndKeepsItsRows) {
    app::QtRunClock clock;
    ExecuteEngine engine(store, inputs, library, clock);
    engine.setStartDir(dir.path());
    QEventLoop loop;
    QObject::connect(&engine, &ExecuteEngine::finished, &loop, &QEventLoop::quit);
    // Stop once the third row is in, as a user would between two ticks.
    int samples = 0;
    QObject::connect(&engine, &ExecuteEngine::sampleTaken, [&] {
        if (++samples == 3)
            QTimer::singleShot(0, &engine, &ExecuteEngine::stop);
    });
    QTimer::singleShot(std::chrono::seconds(30), &loop, &QEventLoop::quit);
    ASSERT_TRUE(engine.start(StreamsConfig(1, 20, 120, {2, 5})));
    loop.exec();
    ASSERT_FALSE(engine.busy());
    EXPECT_EQ(engine.reportLines().size(), 2 + 3);
    QFile file(engine.lastReportPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count("\r\n"), engine.reportLines().size());
    // The ports are quiet: the tester's counters are off, and no counter report came after the
    // stop. Frames are handled in order: once a command's acknowledgement is in, every report
    // the tester sent before it is too.
    const auto before = store.snapshot(1).LastTimeStamp;
    for (const auto& port : gEmu->state().ports)
        EXPECT_FALSE(port.run.countersRunning);
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(Torvo_SYS_ChangeToPGMode(), 1);
    ASSERT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(900))
        << "acknowledgement lost";
    PumpEvents();
    EXPECT_EQ(store.snapshot(1).LastTimeStamp, before);
}

} // namespace
