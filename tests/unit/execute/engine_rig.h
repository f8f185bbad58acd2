// The run engine on a manual clock with its library calls recorded on their way to a fake
// tester, a private start folder and a timer that puts one counter report a second into the
// statistics records, as the tester does.
#pragma once

#include "core/execute/execute_engine.h"
#include "core/shell/message_box.h"
#include "support/fake_tester.h"
#include "support/recording_tester.h"

#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

struct EngineRig {
    qx::stats::PortStatStore store;
    qx::stats::SharedDecoderInputs inputs;
    qx::test::FakeTester fake;
    qx::test::RecordingTester library{fake};
    qx::app::ManualRunClock clock;
    QTemporaryDir dir;
    qx::app::ScriptedMessageBox box;
    qx::app::ExecuteEngine engine{store, inputs, library, clock};
    std::vector<int64_t> callTimes; // clock time of each library call
    qx::app::RunClock::TimerId tester = 0;

    EngineRig() {
        setenv("TZ", "UTC", 1);
        tzset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        qx::app::setMessageBox(&box);
        engine.setStartDir(dir.path());
        engine.setReportIdentity({"02-51-58-32-35-30", "1.2", "1.0.0"});
        library.onCall = [this](const QString&) { callTimes.push_back(clock.monotonicMs()); };
    }
    ~EngineRig() { qx::app::setMessageBox(nullptr); }

    // From now on, a report every second at a quarter past: stream i sends 1000 * (i + 1) frames/s
    // at (i + 1) Mb/s and receives all but stream 1's.
    void reportEverySecond(int rxPort = 2) {
        const int txPort = 3 - rxPort;
        clock.advance((1250 - clock.monotonicMs() % 1000) % 1000);
        tester = clock.startTimer(1000, true, [this, txPort, rxPort] {
            const uint32_t now = clock.calendarSeconds();
            store.modify(txPort, [](qx::stats::PortStat& s) {
                for (int i = 0; i < 8; ++i) {
                    s.TxStreamPktRate[i] = 1000u * (i + 1);
                    s.TxStreamLineRate[i] = static_cast<float>(i + 1);
                }
            });
            store.modify(rxPort, [now](qx::stats::PortStat& s) {
                for (int i = 0; i < 8; ++i) {
                    s.RxStreamPktRate[i] = i == 0 ? 0 : 1000u * (i + 1);
                    s.RxStreamLineRate[i] = i == 0 ? 0.0f : static_cast<float>(i + 1);
                    s.RxStreamLatency[i] = 0.0125f * (i + 1);
                    s.RxStreamLatencyValid[i] = 1;
                }
                s.LastReportTime = now;
            });
        });
    }
    void stopReports() { clock.stopTimer(tester); }

    void runToIdle(int64_t limitMs = 10'000'000) {
        clock.runUntil([this] { return !engine.busy(); }, limitMs);
    }
    int64_t timeOf(const QString& call, int nth = 1) const {
        for (int i = 0, seen = 0; i < library.calls.size(); ++i)
            if (library.calls[i] == call && ++seen == nth)
                return callTimes[static_cast<size_t>(i)];
        return -1;
    }
};

// Streams 1 and 3 of 64 bytes, no VLAN; Port A sends at 100 Mb/s, Port B receives at 10 Mb/s.
inline qx::app::TestConfig TwoStreamConfig(int direction, int rxUtil, uint32_t testTime = 5) {
    qx::app::TestConfig c{};
    c.TestDirection = direction;
    c.TxMeditType = 7;
    c.RxMeditType = 5;
    c.RxUtil = rxUtil;
    c.PauseGap = 12345; // stale: the run computes its own
    c.TestTime = testTime;
    for (int i : {0, 2}) {
        c.EnableStream[i] = 1;
        c.PktLen[i] = 64;
        c.TxFrameGap[i] = 96;
    }
    c.NumOfStream = 2;
    c.DA = {0x00, 0x22, 0x22, 0x22, 0x22, 0x02};
    c.SA = {0x00, 0x22, 0x22, 0x22, 0x22, 0x01};
    return c;
}
