// The set-up of a test run against the emulator on a TAP: time from the start click to the
// test time's start, split into the fixed waits (WaitSeconds(3), the 2 s of learning frames and
// the library's own delays of 2 x 1000 ms in each of the two flow-control calls) and the rest.
// Prints figures.
// Run it inside a private network namespace (scripts/qx-netns-run -- bench_run_setup).
#include "core/execute/execute_engine.h"
#include "core/stats/report_dispatcher.h"
#include "emulator/emulator.h"
#include "support/timed_tester.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <string>

using namespace qx;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    emu::Emulator emulator;
    std::string err;
    if (!emulator.start(&err)) {
        std::fprintf(stderr, "emulator: %s (run in a private network namespace as root)\n",
                     err.c_str());
        return 77;
    }
    char desc[1024];
    if (Torvo_SYS_DetectTorvoDevice(desc) != 1 || Torvo_SYS_ConnectToTorvoDevice() != 1) {
        std::fprintf(stderr, "no tester found\n");
        return 1;
    }
    stats::DeviceState device;
    stats::PortStatStore store;
    stats::SharedDecoderInputs inputs;
    stats::DebugLogQueue log;
    stats::SystemHostClock hostClock;
    stats::ReportDispatcher dispatcher(device, store, inputs, log, hostClock);
    stats::installReportDispatcher(&dispatcher);
    Torvo_SYS_Init(&stats::RxPktCallback);
    Torvo_SYS_SetMessagePump([] { QCoreApplication::processEvents(); });

    app::TestConfig cfg{};
    app::ApplyDemoDefaults(cfg); // eight VLAN streams, CoS 0..7, 64 bytes, 50 %
    cfg.TestTime = 5;
    QTemporaryDir dir;
    std::printf("%-6s %12s %12s %12s %10s %8s\n", "run", "set-up ms", "fixed ms", "calls ms",
                "over ms", "calls");
    for (int run = 1; run <= 3; ++run) {
        test::TimedTester library(app::realTesterApi());
        app::QtRunClock clock;
        app::ExecuteEngine engine(store, inputs, library, clock);
        engine.setStartDir(dir.path());
        QElapsedTimer total;
        double setupMs = 0, fixedMs = 0, setupCallsMs = 0;
        int setupCalls = 0;
        QEventLoop loop;
        QObject::connect(&engine, &app::ExecuteEngine::runStarted, [&] {
            setupMs = static_cast<double>(total.nsecsElapsed()) / 1e6;
            setupCallsMs = library.totalMs;
            setupCalls = library.calls;
            engine.stop();
        });
        QObject::connect(&engine, &app::ExecuteEngine::finished, &loop, &QEventLoop::quit);
        // WaitSeconds(3) ends when the calendar second is past the start's plus 3.
        const qint64 startMs = QDateTime::currentMSecsSinceEpoch();
        fixedMs = static_cast<double>((startMs / 1000 + 4) * 1000 - startMs) + 2000 + 4000;
        total.start();
        engine.start(cfg);
        loop.exec();
        std::printf("%-6d %12.1f %12.1f %12.1f %10.1f %8d\n", run, setupMs, fixedMs, setupCallsMs,
                    setupMs - fixedMs, setupCalls);
        if (run == 1)
            for (const auto& [name, ms] : library.msByName)
                std::printf("    %-30s %8.1f ms\n", name.c_str(), ms);
    }
    Torvo_SYS_SetMessagePump(nullptr);
    stats::installReportDispatcher(nullptr);
    emulator.stop();
    return 0;
}
