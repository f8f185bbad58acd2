// Shows one report window in an MDI frame for screenshots (scripts/screenshot-reports.sh):
//   reports_screens viewer <report.csv> [<report.csv> ...]   saved report viewers
//   reports_screens counter [demo]                            the counter window, fed once a
//                                                             second by demo mode's values
//   reports_screens colors                                    the chart colour dialog
// Runs until killed, or for the seconds in QX_SCREENS_SECONDS.
#include "core/execute/sample.h"
#include "core/shell/ap_info.h"
#include "ui/reports/chart_color_form.h"
#include "ui/reports/counter_panel.h"
#include "ui/reports/open_saved_report.h"
#include "widgets/mdi_child.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QMdiArea>
#include <QTimer>

#include <ctime>

using namespace qx::app;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    APInfo().StartDir = QDir::currentPath().toStdString();
    QMainWindow main;
    main.setWindowTitle("QX-250VT-QoS");
    auto* area = new QMdiArea;
    main.setCentralWidget(area);
    main.resize(1280, 960);
    main.move(0, 0);
    main.show();

    const QString mode = argv[1];
    QTimer feed;
    if (mode == "viewer") {
        for (int i = 2; i < argc; ++i)
            OpenSavedReport(area, QString::fromLocal8Bit(argv[i]));
    } else if (mode == "counter") {
        auto* panel = new TfrmCounterPanel;
        QMdiSubWindow* sub = addLongLivedChild(area, panel);
        showChildAt(sub, {"Counter Panel", 15, 22, 696, 650});
        APInfo().Device.setMediaType(1, 7);
        APInfo().Device.setMediaType(2, 7);
        QObject::connect(&feed, &QTimer::timeout, [] {
            GenerateDemoSample(APInfo().PortStats, static_cast<uint32_t>(std::time(nullptr)));
        });
        feed.start(1000);
        GenerateDemoSample(APInfo().PortStats, static_cast<uint32_t>(std::time(nullptr)));
    } else if (mode == "colors") {
        auto* form = new TTorvoQoSSetChartColorForm;
        QMdiSubWindow* sub = addOnDemandChild(area, form);
        showChildAt(sub, {"Set Chart Color", 130, 175, 750, 441});
    }
    if (const int s = qEnvironmentVariableIntValue("QX_SCREENS_SECONDS"); s > 0)
        QTimer::singleShot(s * 1000, &app, &QApplication::quit);
    return QApplication::exec();
}
