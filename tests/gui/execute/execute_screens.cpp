// Shows the test panel, its progress window and the saved report viewer in the states a new user
// meets first, and saves the screen for scripts/screenshot-execute.sh (under Xvfb):
//   execute_screens refused  <out.png>                 start with nothing to measure
//   execute_screens progress <out.png> <cfg>           inside set-up's first fixed wait
//   execute_screens running  <out.png> <cfg>           a demo run 40 s into its test time
//   execute_screens viewer   <out.png> <report.csv>    rate axis fitted to the data, a hover label
// The runs go on a manual clock against a stand-in for the tester, so each picture shows the
// same moment every time.
#include "core/config/cfg_file.h"
#include "core/reports/chart_colors.h"
#include "core/shell/ap_info.h"
#include "ui/execute/execute_form.h"
#include "ui/execute/progress_form.h"
#include "ui/reports/open_saved_report.h"
#include "widgets/mdi_child.h"
#include "widgets/qt_message_box.h"
#include "widgets/rate_chart.h"
#include "widgets/results_panel.h"

#include "support/fake_tester.h"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QDir>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

using namespace qx::app;

namespace {

void saveScreen(const QString& path) {
    QApplication::processEvents();
    QGuiApplication::primaryScreen()->grabWindow(0).save(path);
}

// After `ms` of real time (the windows painted), the screen to `path`, then the end.
void shootAfter(int ms, const QString& path) {
    QTimer::singleShot(ms, [path] {
        saveScreen(path);
        QApplication::exit(0);
    });
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString mode = argv[1], out = QString::fromLocal8Bit(argv[2]);
    auto& info = APInfo();
    info.StartDir = QDir::currentPath().toStdString();
    chartColors() = DefaultChartColors();
    QtMessageBox box;
    setMessageBox(&box);
    // Before the windows, so that they go first at the end.
    qx::test::FakeTester tester;
    ManualRunClock clock(QDateTime::currentMSecsSinceEpoch());

    QMainWindow main;
    main.setWindowTitle("QX-250VT QoS");
    auto* area = new QMdiArea;
    main.setCentralWidget(area);
    main.resize(1100, 800);
    main.move(0, 0);
    main.show();

    if (mode == "viewer") {
        if (argc < 4 || !OpenSavedReport(area, QString::fromLocal8Bit(argv[3])))
            return 1;
        QTimer::singleShot(800, [area, out] {
            auto* panel = area->activeSubWindow()->widget()->findChild<ResultsPanel*>();
            panel->chkFitToData->click();
            RateChart* chart = panel->RptChart;
            chart->replot(QCustomPlot::rpImmediateRefresh);
            // The pointer on stream 8's curve, a third of the way across.
            QCPGraph* g = chart->curve(8);
            const double key =
                std::round(chart->xAxis->range().lower + chart->xAxis->range().size() / 3);
            const auto it = g->data()->findBegin(key, false);
            const QPoint at(static_cast<int>(chart->xAxis->coordToPixel(it->key)),
                            static_cast<int>(chart->yAxis->coordToPixel(it->value)));
            QCursor::setPos(chart->mapToGlobal(at));
            shootAfter(1500, out);
        });
        return QApplication::exec();
    }

    auto* progress = new TTorvoQoSProgressBarForm(
        area, [&main](bool blocked) { main.menuBar()->setEnabled(!blocked); });
    auto* panel = new TTorvoQoSExecuteForm;
    panel->setTesterApi(tester);
    panel->setRunClock(clock);
    panel->setProgressWindow(progress);
    QMdiSubWindow* sub = addLongLivedChild(area, panel);
    showChildAt(sub, {"Test Panel", 0, 0, 969, 650});

    info.Cfg = TestConfig{};
    if (argc >= 4)
        ReadCfgFile(argv[3], info.Cfg);
    if (mode == "running") {
        info.DemoMode = 1;
        info.Cfg.TestTime = 120;
    }
    // The message box of a refused start blocks: the picture is taken while it is shown.
    if (mode == "refused")
        shootAfter(1500, out);
    QTimer::singleShot(500, [&, panel] {
        panel->tbReadCtr->click();
        if (mode == "progress")
            clock.advance(1200);
        else if (mode == "running")
            clock.advance(40'000);
        if (mode != "refused")
            shootAfter(1000, out);
    });
    return QApplication::exec();
}
