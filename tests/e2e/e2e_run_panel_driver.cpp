// A whole QoS test as a user runs it from the test panel, with a script in place of the user:
// the program starts against the tester (the emulator), gets eight VLAN streams of 64-byte
// frames with CoS 0..7 at 50 % available utilisation, the panel's start button is clicked, a
// picture of the window is taken mid-run, and at the end the report's rows are summed up.
//
//   e2e_run_panel_driver LOCK_DIR TEST_TIME [PICTURE.png [SAMPLE]]
//
// Prints "report: PATH", "rows: N", one "stream N cos C tx T rx R" line per stream (mean packet
// rates over the rows after the first two) and "shot: FILE"; then closes the program.
#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QToolButton>

#include <cstdio>
#include <cstdlib>

#include "core/shell/ap_info.h"
#include "core/shell/message_box.h"
#include "core/shell/tester_api.h"
#include "core/shell/waits.h"
#include "printing_box.h"
#include "ui/execute/execute_form.h"
#include "ui/shell/main_form.h"
#include "ui/shell/program.h"

using namespace qx::app;

namespace {

void ConfigureQosTest(TestConfig& c, uint32_t testTime) {
    ApplyDemoDefaults(c); // eight VLAN streams, CoS 0..7, 64 bytes, gap 96, 100 Mb/s, 50 %
    c.TestTime = testTime;
    c.RxUtil = 10;
    c.DA = {0x00, 0x22, 0x22, 0x22, 0x22, 0x02};
    c.SA = {0x00, 0x22, 0x22, 0x22, 0x22, 0x01};
}

void Summarise(const QStringList& lines) {
    std::printf("rows: %lld\n", static_cast<long long>(lines.size()) - 2);
    for (int i = 0; i < 8; ++i) {
        double tx = 0, rx = 0;
        int n = 0;
        for (int r = 4; r < lines.size(); ++r) {
            const QStringList f = lines[r].split(',');
            if (f.size() != 51)
                continue;
            tx += f[3 + i].toDouble();
            rx += f[19 + i].toDouble();
            ++n;
        }
        std::printf("stream %d cos %d tx %.0f rx %.0f\n", i + 1, i, n ? tx / n : 0.0,
                    n ? rx / n : 0.0);
    }
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s LOCK_DIR TEST_TIME [PICTURE.png [SAMPLE]]\n", argv[0]);
        return 2;
    }
    const uint32_t testTime = static_cast<uint32_t>(std::atoi(argv[2]));
    const QString picture = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    const uint32_t shotAt = argc > 4 ? static_cast<uint32_t>(std::atoi(argv[4])) : testTime / 2;
    qx::e2e::PrintingBox box;
    setMessageBox(&box);

    StartOptions options;
    options.lockDir = argv[1];
    StartedProgram program = StartProgram(realTesterApi(), options);
    if (program.exitStatus >= 0) {
        std::printf("start ended: %d\n", program.exitStatus);
        return 2;
    }
    TTorvoQoSMainForm* main = program.mainForm.get();
    if (APInfo().DemoMode) {
        std::printf("no tester: demo mode\n");
        return 2;
    }
    WaitMilliseconds(500);
    ConfigureQosTest(APInfo().Cfg, testTime);
    main->TestPanel1Click();
    TTorvoQoSExecuteForm* panel = main->windows().execute;
    ExecuteEngine& engine = panel->engine();

    QObject::connect(&engine, &ExecuteEngine::sampleTaken, [&](const Sample& s) {
        if (picture.isEmpty() || s.index != shotAt)
            return;
        // After this tick's repaint: the queued replot and the table updates come first.
        QTimer::singleShot(300, [&] {
            const bool onX = !qEnvironmentVariableIsEmpty("DISPLAY") &&
                             QGuiApplication::platformName() == QLatin1String("xcb");
            const int rc =
                onX ? QProcess::execute(QStringLiteral("import"), {"-window", "root", picture})
                    : (main->grab().save(picture) ? 0 : 1);
            std::printf("shot: %s (%s, %d)\n", qPrintable(picture), onX ? "import" : "grab", rc);
            std::fflush(stdout);
        });
    });
    QObject::connect(&engine, &ExecuteEngine::finished, [&] {
        std::printf("report: %s\n", qPrintable(engine.lastReportPath()));
        Summarise(engine.reportLines());
        std::printf("closing\n");
        std::fflush(stdout);
        QTimer::singleShot(0, main, [main] { main->close(); });
    });
    panel->tbReadCtr->click();
    return app.exec();
}
