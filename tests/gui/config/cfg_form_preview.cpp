// Shows the configuration window with the demo configuration in an MDI frame, at its place and
// size, for a look or a screenshot: cfg_form_preview [--screenshot FILE].
#include "ui/config/cfg_form.h"

#include "core/shell/ap_info.h"
#include "core/shell/child_places.h"
#include "widgets/mdi_child.h"

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QMdiArea>
#include <QScreen>
#include <QTimer>

#include <cstdio>

using namespace qx::app;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int shotArg = static_cast<int>(args.indexOf("--screenshot"));
    const QString shot = shotArg > 0 ? args.value(shotArg + 1) : QString();

    // Demo mode: the block holds the demo configuration and no file is read or written.
    auto& info = APInfo();
    info.DemoMode = 1;
    info.StartDir = QDir::tempPath().toStdString();
    ApplyDemoDefaults(info.Cfg);

    QMainWindow main;
    main.setWindowTitle("QX-250VT-QoS [Demo Mode]");
    auto* area = new QMdiArea;
    main.setCentralWidget(area);
    main.setGeometry(0, 0, 1000, 700);
    auto* form = new TTorvoQoSCfgForm;
    QMdiSubWindow* sub = addLongLivedChild(area, form);
    form->setRxBandwidthText("50Mb/sec");
    main.show();
    showChildAt(sub, kPlaceTestCfg);

    if (!shot.isEmpty()) {
        QTimer::singleShot(1500, &app, [&] {
            const QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
            const bool saved = screen.save(shot);
            std::fprintf(saved ? stdout : stderr, "%s %s\n", saved ? "wrote" : "cannot write",
                         qPrintable(shot));
            app.exit(saved ? 0 : 1);
        });
    }
    return app.exec();
}
