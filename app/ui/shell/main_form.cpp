/*
 * Builds the program's main window: an MDI area with menus and a tool bar, whose commands open
 * child windows at their fixed places. CreateProgramWindows builds the long-lived windows,
 * connects the test panel to the menu commands and starts routing reports into the windows;
 * FormShow then reads the configuration or loads the demo defaults. While the progress window
 * blocks commands, the menus, tool bar and every other child are disabled and closes wait. A close
 * always goes through FormClose and continueShutdown, which stop the runs, wait for the test panel
 * to finish and run the shutdown steps before the event loop ends.
 */
#include "ui/shell/main_form.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "core/shell/ap_info.h"
#include "core/shell/child_places.h"
#include "core/shell/gui_settings.h"
#include "core/shell/message_box.h"
#include "core/shell/report_bridge.h"
#include "core/shell/shutdown.h"
#include "core/shell/startup.h"
#include "ui/benchmark/benchmark_form.h"
#include "ui/config/cfg_form.h"
#include "ui/execute/execute_form.h"
#include "ui/execute/progress_form.h"
#include "ui/reports/alarm_form.h"
#include "ui/reports/chart_color_form.h"
#include "ui/reports/counter_panel.h"
#include "ui/reports/open_saved_report.h"
#include "ui/shell/about_form.h"
#include "ui/stats/debug_form.h"
#include "ui/stats/info_form.h"
#include "ui/verdict/verdict_form.h"
#include "widgets/mdi_child.h"

using namespace qx::app;

namespace {

// Set by the constructor and cleared by the destructor, so instance() returns null before the
// window exists and after it is gone.
TTorvoQoSMainForm* g_mainForm = nullptr;

// Passes the shutdown progress on to the progress window; with a null window each call does
// nothing.
class ProgressWindowSteps final : public ShutdownProgress {
public:
    explicit ProgressWindowSteps(TTorvoQoSProgressBarForm* form) : form_(form) {}
    void show(int left, int top, int width, int height, int maximum) override {
        if (form_)
            form_->ShowProgress(left, top, width, height, maximum);
    }
    void step(int position, const std::string& text) override {
        if (form_)
            form_->StepProgress(position, QString::fromStdString(text));
    }

private:
    TTorvoQoSProgressBarForm* form_;
};

// The "QoS Verdict" command of the Test menu: opens the verdict window as a child (one window,
// hidden on close), with the test panel's run, the open saved reports and the test
// configuration as its sources.
void AddQosVerdictCommand(QMenu* menu, TTorvoQoSMainForm* main) {
    using qx::cli::TQoSVerdictForm;
    using qx::cli::VerdictSources;
    QAction* action = menu->addAction("QoS Verdict");
    action->setObjectName("QosVerdict1");
    QObject::connect(action, &QAction::triggered, main, [main] {
        // Shared by every trigger; the QPointer turns null when the sub-window is destroyed, and
        // the next trigger then builds a new one.
        static QPointer<QMdiSubWindow> sub;
        if (!sub) {
            VerdictSources sources;
            sources.currentRun = [main]() -> std::optional<VerdictSources::Run> {
                TTorvoQoSExecuteForm* panel = main->windows().execute;
                // No run to judge when there is no test panel or its engine has no report lines
                // yet.
                if (!panel || panel->engine().reportLines().isEmpty())
                    return std::nullopt;
                return VerdictSources::Run{panel->engine().config(), panel->engine().reportLines()};
            };
            sources.openReports = [] {
                QStringList files;
                // Empty entries are skipped, so only names actually filled in are offered.
                for (const std::string& f : qx::app::APInfo().ReportFileName)
                    if (!f.empty())
                        files << QString::fromStdString(f);
                return files;
            };
            sources.currentConfig = [] { return qx::app::APInfo().Cfg; };
            sources.chooseReport = [main](QWidget* parent) {
                return QFileDialog::getOpenFileName(parent, "Report to judge", main->reportFolder(),
                                                    "log file (*.csv)");
            };
            sources.savedProfile = [] {
                return QString::fromStdString(qx::app::APInfo().DutProfile);
            };
            sources.saveProfile = [](const QString& profile) {
                qx::app::APInfo().DutProfile = profile.toStdString();
                // Saved at once, so the profile is still there at the next start.
                qx::app::SaveDutProfileSetting();
            };
            sources.chooseProfile = [](QWidget* parent) {
                return QFileDialog::getOpenFileName(
                    parent, "DUT profile", QString::fromStdString(qx::app::APInfo().StartDir),
                    "DUT profile (*.dut);;All files (*)");
            };
            auto* form = new TQoSVerdictForm(std::move(sources));
            sub = qx::app::addLongLivedChild(main->mdiArea(), form);
        }
        if (auto* form = qobject_cast<TQoSVerdictForm*>(sub->widget()))
            form->refreshSources();
        qx::app::showChildAt(sub, kPlaceVerdict);
    });
}

} // namespace

TTorvoQoSMainForm::TTorvoQoSMainForm(TesterApi& lib, QWidget* parent)
    : QMainWindow(parent), Lib(lib) {
    g_mainForm = this;
    setObjectName("TTorvoQoSMainForm");
    setWindowTitle("QX-250VT QoS");
    QApplication::setApplicationDisplayName(QString());
    MdiArea = new QMdiArea(this);
    MdiArea->setObjectName("MdiArea");
    MdiArea->setBackground(palette().color(QPalette::Dark));
    setCentralWidget(MdiArea);
    createMenus();
    createToolBar();

    // A child of the tool bar, so its position is in tool-bar coordinates; it stays hidden outside
    // demo mode.
    pnlDemo = new QFrame(ToolBar1);
    pnlDemo->setObjectName("pnlDemo");
    pnlDemo->setFrameStyle(QFrame::NoFrame);
    pnlDemo->resize(kDemoPanelWidth, kDemoPanelHeight);
    auto* lblDemoMode = new QLabel(" Demo Mode ", pnlDemo);
    lblDemoMode->setObjectName("lblDemoMode");
    QFont f("Arial");
    f.setPixelSize(19);
    f.setBold(true);
    lblDemoMode->setFont(f);
    lblDemoMode->setStyleSheet("color: red");
    lblDemoMode->setGeometry(0, 0, kDemoPanelWidth, kDemoPanelHeight);
    lblDemoMode->setAlignment(Qt::AlignCenter);
    pnlDemo->hide();

    // The default file chooser; when it is null, LoadReport1Click opens nothing.
    ChooseFile = [](QWidget* parent, const QString& folder) {
        return QFileDialog::getOpenFileName(parent, "Open", folder, "log file (*.csv)");
    };
}

TTorvoQoSMainForm::~TTorvoQoSMainForm() {
    // The report handlers exist only once CreateProgramWindows has run; they are cleared here
    // because they hold pointers to this window's children.
    if (Windows.info) {
        GuiReportBridge& bridge = InstallReportDispatch();
        bridge.setMediaHandler(nullptr);
        bridge.setDebugLogHandler(nullptr);
    }
    if (g_mainForm == this)
        g_mainForm = nullptr;
}

TTorvoQoSMainForm* TTorvoQoSMainForm::instance() {
    return g_mainForm;
}

void TTorvoQoSMainForm::createMenus() {
    auto add = [this](QMenu* menu, const char* name, const char* caption,
                      void (TTorvoQoSMainForm::*handler)()) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(name);
        // A null handler leaves the item unconnected, as for the disabled Help item.
        if (handler)
            connect(a, &QAction::triggered, this, handler);
        return a;
    };
    QMenu* file = menuBar()->addMenu("&File");
    add(file, "LoadReport1", "Load Report", &TTorvoQoSMainForm::LoadReport1Click);
    file->addSeparator()->setObjectName("N1");
    add(file, "Exit1", "Exit", &TTorvoQoSMainForm::Exit1Click);

    QMenu* cfg = menuBar()->addMenu("&Configuration");
    add(cfg, "TestCfg", "Set Test Configuration", &TTorvoQoSMainForm::TestCfgClick);
    add(cfg, "SetChartColor1", "Set Chart Color", &TTorvoQoSMainForm::SetChartColor1Click);
    QAction* log = add(cfg, "LogWindow1", "Log Window", &TTorvoQoSMainForm::LogWindow1Click);
    log->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_J));
    log->setVisible(false);
    // A hidden menu item keeps its shortcut.
    auto* logKey = new QShortcut(log->shortcut(), this);
    logKey->setObjectName("LogWindowShortcut");
    connect(logKey, &QShortcut::activated, this, [this] {
        if (!CommandsBlocked)
            LogWindow1Click();
    });

    QMenu* test = menuBar()->addMenu("&Test");
    add(test, "TestPanel1", "Test Panel", &TTorvoQoSMainForm::TestPanel1Click);
    // Kept but hidden; AlarmReport1Click is still reachable by calling it directly.
    add(test, "AlarmReport1", "Alarm Report", &TTorvoQoSMainForm::AlarmReport1Click)
        ->setVisible(false);
    add(test, "DetailedCounter1", "Detailed Counter", &TTorvoQoSMainForm::DetailedCounter1Click);
    AddQosVerdictCommand(test, this);
    add(test, "Benchmark1", "RFC 2544 Benchmarks", &TTorvoQoSMainForm::Benchmark1Click);

    QMenu* help = menuBar()->addMenu("&Help");
    add(help, "Help2", "Help", nullptr)->setEnabled(false);
    add(help, "About1", "About", &TTorvoQoSMainForm::About1Click);
}

void TTorvoQoSMainForm::createToolBar() {
    ToolBar1 = addToolBar("ToolBar1");
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
    struct Button {
        const char* name;
        QStyle::StandardPixmap icon;
        const char* hint;
        void (TTorvoQoSMainForm::*handler)();
    };
    const Button buttons[] = {
        {"tbOpen", QStyle::SP_DialogOpenButton, "open log file",
         &TTorvoQoSMainForm::LoadReport1Click},
        {"tbShowCfgPanel", QStyle::SP_FileDialogDetailedView, "show configuration panel",
         &TTorvoQoSMainForm::TestCfgClick},
        {"tbShowDataLog", QStyle::SP_MediaPlay, "show test panel",
         &TTorvoQoSMainForm::TestPanel1Click},
        {"tbShowCtr", QStyle::SP_FileDialogListView, "show detailed counter",
         &TTorvoQoSMainForm::DetailedCounter1Click},
    };
    for (const Button& b : buttons) {
        // The buttons call the same handlers as the matching menu items.
        QAction* a = ToolBar1->addAction(style()->standardIcon(b.icon), b.hint);
        a->setObjectName(b.name);
        a->setToolTip(b.hint);
        connect(a, &QAction::triggered, this, b.handler);
        // The button widget takes its action's name, so it can be found under the same name.
        if (QWidget* w = ToolBar1->widgetForAction(a))
            w->setObjectName(b.name);
    }
}

QAction* TTorvoQoSMainForm::action(const QString& objectName) const {
    // Searches all descendants and returns the first match, or null when none has that name.
    return findChild<QAction*>(objectName);
}

QMdiSubWindow* TTorvoQoSMainForm::subWindowOf(QWidget* form) const {
    // Walks up the parents until it reaches a sub-window; a form outside any sub-window gives
    // null.
    for (QWidget* w = form; w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
            return sub;
    return nullptr;
}

TTorvoQoSAboutForm* TTorvoQoSMainForm::aboutForm() const {
    return static_cast<TTorvoQoSAboutForm*>(AboutForm.data());
}

QWidget* TTorvoQoSMainForm::chartColorForm() const {
    return ChartColorForm.data();
}

void TTorvoQoSMainForm::CreateProgramWindows() {
    Windows.debug = new TTorvsQoSDebugForm(MdiArea);
    Windows.info = new TTorvoQoSInfoForm(MdiArea);
    Windows.alarm = new TTorvoQoSAlarmForm;
    addLongLivedChild(MdiArea, Windows.alarm);
    // Built before the test panel, which receives it next; the callback is how a running progress
    // window blocks and unblocks the commands.
    Windows.progress = new TTorvoQoSProgressBarForm(
        MdiArea, [this](bool blocked) { setCommandsBlocked(blocked); });
    Windows.execute = new TTorvoQoSExecuteForm;
    Windows.execute->setTesterApi(Lib);
    Windows.execute->setProgressWindow(Windows.progress);
    connect(Windows.execute, &TTorvoQoSExecuteForm::testCfgCommandEnabled, this,
            &TTorvoQoSMainForm::setTestCfgEnabled);
    connect(Windows.execute, &TTorvoQoSExecuteForm::testCfgRequested, this,
            &TTorvoQoSMainForm::TestCfgClick);
    connect(Windows.execute, &TTorvoQoSExecuteForm::openReportRequested, this,
            &TTorvoQoSMainForm::LoadReport1Click);
    connect(Windows.execute, &TTorvoQoSExecuteForm::verdictRequested, this, [this] {
        // Goes through the menu action, so the verdict window is built or reused exactly as from
        // the Test menu.
        if (QAction* verdict = action("QosVerdict1"))
            verdict->trigger();
    });
    addLongLivedChild(MdiArea, Windows.execute);
    Windows.cfg = new TTorvoQoSCfgForm;
    addLongLivedChild(MdiArea, Windows.cfg);
    Windows.counter = new TfrmCounterPanel;
    addLongLivedChild(MdiArea, Windows.counter);

    // Reports reach the windows from now on; a media report that came earlier is in APInfo.
    GuiReportBridge& bridge = InstallReportDispatch();
    bridge.setMediaHandler([info = Windows.info](int port) { info->ShowPortMedia(port); });
    bridge.setDebugLogHandler([debug = Windows.debug] { debug->appendPendingLines(); });
    // Picks up lines logged before the handler was installed.
    Windows.debug->appendPendingLines();
}

void TTorvoQoSMainForm::FormShow() {
    auto& info = APInfo();
    // The verdict's DUT profile counts from the start: the test panel judges each run by it.
    LoadDutProfileSetting();
    if (info.DemoMode) {
        LoadDemoDefaults();
        LoadGuiSettings();
        // Demo mode stops here: no tester search, no configuration file, no tester queries.
        return;
    }
    FindTesterMAC();
    // A configuration that cannot be read is reported, and the start goes on.
    if (auto error = ReadDefaultCfgFile())
        showMessage(*error);
    if (Windows.cfg)
        Windows.cfg->CfgToForm();
    InitialTesterQueries(Lib);
}

void TTorvoQoSMainForm::LoadDemoDefaults() {
    LoadDemoDefaultsCore();
    if (Windows.cfg)
        Windows.cfg->setRxBandwidthText("50Mb/sec");
    if (Windows.info) {
        Windows.info->ShowPortMedia(1);
        Windows.info->ShowPortMedia(2);
    }
    setWindowTitle("QX-250VT-QoS [Demo Mode]");
    pnlDemo->show();
    pnlDemo->raise();
    // Places the demo panel now that it is shown.
    FormResize();
}

void TTorvoQoSMainForm::LoadReport1Click() {
    const QString folder = reportFolder();
    // Created before the chooser so that the dialog can start in it.
    QDir().mkpath(folder);
    const QString path = ChooseFile ? ChooseFile(this, folder) : QString();
    if (!path.isEmpty())
        OpenSavedReport(MdiArea, path);
}

QString TTorvoQoSMainForm::reportFolder() const {
    return QString::fromStdString(StartPath("/Log/"));
}

void TTorvoQoSMainForm::Exit1Click() {
    close();
}

void TTorvoQoSMainForm::TestCfgClick() {
    if (Windows.cfg)
        showChildAt(subWindowOf(Windows.cfg), kPlaceTestCfg);
}

void TTorvoQoSMainForm::SetChartColor1Click() {
    if (!ChartColorForm) {
        auto* form = new TTorvoQoSSetChartColorForm;
        // Deleted on close, which turns ChartColorForm null, so the next click builds a new form.
        form->setAttribute(Qt::WA_DeleteOnClose);
        ChartColorForm = form;
        addOnDemandChild(MdiArea, form);
    }
    showChildAt(subWindowOf(ChartColorForm), kPlaceChartColor);
}

void TTorvoQoSMainForm::LogWindow1Click() {
    if (Windows.debug)
        showChildAt(Windows.debug->subWindow(), kPlaceLogWindow);
}

void TTorvoQoSMainForm::TestPanel1Click() {
    if (Windows.execute)
        showChildAt(subWindowOf(Windows.execute), kPlaceTestPanel);
}

void TTorvoQoSMainForm::AlarmReport1Click() {
    if (Windows.alarm)
        showChildAt(subWindowOf(Windows.alarm), kPlaceAlarm);
}

void TTorvoQoSMainForm::DetailedCounter1Click() {
    if (Windows.counter)
        showChildAt(subWindowOf(Windows.counter), kPlaceCounter);
}

void TTorvoQoSMainForm::Benchmark1Click() {
    if (!BenchmarkForm) {
        auto* form = new TQoSBenchmarkForm;
        form->setTesterApi(Lib);
        BenchmarkForm = form;
        addLongLivedChild(MdiArea, form);
        // One run at a time: the test panel's and the benchmarks' wait for each other, and the
        // configuration stays as it is while either runs.
        if (Windows.execute) {
            // Starts from the test panel's current state; afterwards the signal keeps it current,
            // where true means the panel is idle.
            form->setTestPanelRunning(Windows.execute->runInProgress());
            connect(Windows.execute, &TTorvoQoSExecuteForm::testCfgCommandEnabled, form,
                    [form](bool idle) { form->setTestPanelRunning(!idle); });
        }
        connect(form, &TQoSBenchmarkForm::benchmarkRunning, this, [this](bool running) {
            // While a benchmark runs, neither the configuration command nor the test panel's
            // counter reading can be used.
            setTestCfgEnabled(!running);
            if (Windows.execute)
                Windows.execute->tbReadCtr->setEnabled(!running);
        });
    }
    showChildAt(subWindowOf(BenchmarkForm), kPlaceBenchmark);
}

TQoSBenchmarkForm* TTorvoQoSMainForm::benchmarkForm() const {
    return static_cast<TQoSBenchmarkForm*>(BenchmarkForm.data());
}

void TTorvoQoSMainForm::About1Click() {
    if (!AboutForm) {
        auto* form = new TTorvoQoSAboutForm;
        AboutForm = form;
        auto* sub = addOnDemandChild(MdiArea, form);
        // Without a maximize button.
        sub->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowMinimizeButtonHint);
    }
    showChildAt(subWindowOf(AboutForm), kPlaceAbout);
    // Focus on the form so that the "v" key reaches it.
    AboutForm->setFocus();
}

void TTorvoQoSMainForm::setCommandsBlocked(bool blocked) {
    CommandsBlocked = blocked;
    menuBar()->setEnabled(!blocked);
    ToolBar1->setEnabled(!blocked);
    const QMdiSubWindow* progress = Windows.progress ? Windows.progress->subWindow() : nullptr;
    // The progress window's own sub-window stays enabled so it can still be operated.
    for (QMdiSubWindow* sub : MdiArea->subWindowList())
        if (sub != progress)
            sub->setEnabled(!blocked);
    // Queued: the progress window that unblocks is still inside its own step here.
    if (!blocked && CloseRequested)
        QTimer::singleShot(0, this, &QWidget::close);
}

void TTorvoQoSMainForm::requestClose() {
    CloseRequested = true;
    // While commands are blocked the close waits; setCommandsBlocked carries it out on unblocking.
    if (!CommandsBlocked)
        close();
}

void TTorvoQoSMainForm::setTestCfgEnabled(bool enabled) {
    if (QAction* a = action("TestCfg"))
        a->setEnabled(enabled);
}

void TTorvoQoSMainForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TTorvoQoSMainForm::FormResize() {
    // Top right of the window's outer width, over the tool bar.
    const int outerWidth = frameGeometry().width();
    // The panel is a child of the tool bar, so the tool bar's x is subtracted. For a 1000-pixel
    // window and a 150-pixel panel with the tool bar at x 0, the panel's left edge is 1000 - 150 -
    // 16 = 834.
    pnlDemo->move(outerWidth - kDemoPanelWidth - 16 - ToolBar1->x(), 2);
}

void TTorvoQoSMainForm::closeEvent(QCloseEvent* event) {
    // The window stays until the sequence has ended; the process ends from there.
    event->ignore();
    // A second close during the sequence, or any close while commands are blocked, does nothing;
    // requestClose is the path that remembers a close for later.
    if (CloseInProgress || CommandsBlocked)
        return;
    CloseInProgress = 1;
    FormClose();
}

void TTorvoQoSMainForm::FormClose() {
    // Both kinds of run are stopped first; continueShutdown then waits for the test panel to
    // finish.
    if (Windows.execute)
        Windows.execute->FormClose();
    if (TQoSBenchmarkForm* bench = benchmarkForm())
        bench->FormClose();
    continueShutdown();
}

void TTorvoQoSMainForm::continueShutdown() {
    // A run stopped above still writes its report on its way out: wait for it.
    if (Windows.execute && Windows.execute->runInProgress()) {
        // Checks again every 20 ms until the run has ended.
        QTimer::singleShot(20, this, &TTorvoQoSMainForm::continueShutdown);
        return;
    }
    ProgressWindowSteps progress(Windows.progress);
    // In demo mode no tester library is passed, so the steps do not use it.
    RunShutdownSteps(APInfo().DemoMode ? nullptr : &Lib, progress);
    // Demo mode (or a library stand-in that returned): end the event loop, exit status 0.
    QCoreApplication::exit(0);
    QCoreApplication::processEvents();
}
