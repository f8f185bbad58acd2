// Shows the benchmark window after a finished run and saves the screen, for
// scripts/screenshot-benchmark.sh (under Xvfb):
//   benchmark_screens <ready-file>
// Once the run has ended and the window is painted it writes <ready-file> and stays for 30 s,
// for the script to take the screen.
// The run is RFC 2544's default sizes and all four tests on 2 s trials, on a manual clock against
// a switch that forwards 80 % of line with a buffer of 200 frames and a delay of 50 us, so the
// picture shows the same results every time.
#include "core/reports/chart_colors.h"
#include "core/shell/ap_info.h"
#include "ui/benchmark/benchmark_form.h"
#include "widgets/mdi_child.h"
#include "widgets/qt_message_box.h"

#include "support/bench_dut.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

using namespace qx::app;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QString ready = QString::fromLocal8Bit(argv[1]);
    auto& info = APInfo();
    info.StartDir = QDir::currentPath().toStdString();
    info.Cfg = TestConfig{};
    ApplyDemoDefaults(info.Cfg);
    info.Cfg.EnableVLAN[0] = 0;
    QtMessageBox box;
    setMessageBox(&box);
    ManualRunClock clock(QDateTime::currentMSecsSinceEpoch());
    qx::test::BenchDut dut(info.PortStats, clock);
    dut.capacityPct = 80;
    dut.bufferFrames = 200;
    dut.delayUs = 50;

    QMainWindow main;
    main.setWindowTitle("QX-250VT QoS");
    for (const char* menu : {"&File", "&Configuration", "&Test", "&Help"})
        main.menuBar()->addMenu(menu);
    auto* area = new QMdiArea;
    main.setCentralWidget(area);
    main.resize(1010, 730);
    main.move(0, 0);
    main.show();

    auto* form = new TQoSBenchmarkForm;
    form->setTesterApi(dut);
    form->setRunClock(clock);
    QMdiSubWindow* sub = addLongLivedChild(area, form);
    showChildAt(sub, kPlaceBenchmark);
    form->edtTrial->setValue(2);
    form->edtWait->setValue(1100);
    form->edtLatencyTrials->setValue(3);
    form->edtBurstLength->setValue(1);
    form->edtBurstRepeats->setValue(2);

    QTimer::singleShot(500, [&] {
        form->btnStart->click();
        clock.runUntil([&] { return !form->runInProgress(); }, 24 * 3600'000, 500);
        QTimer::singleShot(1500, [ready] {
            QFile f(ready);
            f.open(QIODevice::WriteOnly);
        });
        QTimer::singleShot(30'000, [] { QApplication::exit(0); });
    });
    const int status = QApplication::exec();
    delete sub;
    return status;
}
