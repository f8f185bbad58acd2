// The main window: the MDI frame with the menus and tool buttons that open every other window,
// the demo panel, and the close handler that runs the shutdown sequence.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include <cstdint>
#include <functional>

#include "core/shell/tester_api.h"

class QAction;
class QFrame;
class QMdiArea;
class QMdiSubWindow;
class QToolBar;
class QToolButton;

class TQoSBenchmarkForm;
class TTorvoQoSAboutForm;
class TTorvoQoSAlarmForm;
class TTorvoQoSCfgForm;
class TTorvoQoSExecuteForm;
class TTorvoQoSInfoForm;
class TTorvoQoSProgressBarForm;
class TTorvoQoSSetChartColorForm;
class TTorvsQoSDebugForm;
class TfrmCounterPanel;

// The long-lived windows, created after the main window in this order.
struct ProgramWindows {
    TTorvsQoSDebugForm* debug = nullptr;
    TTorvoQoSInfoForm* info = nullptr;
    TTorvoQoSAlarmForm* alarm = nullptr;
    TTorvoQoSProgressBarForm* progress = nullptr;
    TTorvoQoSExecuteForm* execute = nullptr;
    TTorvoQoSCfgForm* cfg = nullptr;
    TfrmCounterPanel* counter = nullptr;
};

class TTorvoQoSMainForm : public QMainWindow {
    Q_OBJECT
public:
    // lib: the library the window calls (the real one in the program).
    explicit TTorvoQoSMainForm(qx::app::TesterApi& lib, QWidget* parent = nullptr);
    ~TTorvoQoSMainForm() override;

    // The one main window while it exists, else null.
    static TTorvoQoSMainForm* instance();

    QMdiArea* mdiArea() const { return MdiArea; }
    const ProgramWindows& windows() const { return Windows; }
    QMdiSubWindow* subWindowOf(QWidget* form) const;

    // Creates the long-lived windows 2 to 8 of the start, in order.
    void CreateProgramWindows();

    // Show handler: demo defaults, or the default configuration and the first tester queries.
    void FormShow();
    void LoadDemoDefaults();

    // Commands (menu items and tool buttons).
    void LoadReport1Click();
    void Exit1Click();
    void TestCfgClick();
    void SetChartColor1Click();
    void LogWindow1Click();
    void TestPanel1Click();
    void AlarmReport1Click();
    void DetailedCounter1Click();
    // The benchmark window: made on first use, then shown and hidden.
    void Benchmark1Click();
    TQoSBenchmarkForm* benchmarkForm() const;
    void About1Click();

    // While the progress window is shown the window takes no commands and no close.
    void setCommandsBlocked(bool blocked);
    bool commandsBlocked() const { return CommandsBlocked; }
    // "Set Test Configuration" is off while a test runs.
    void setTestCfgEnabled(bool enabled);

    QAction* action(const QString& objectName) const;
    QFrame* demoPanel() const { return pnlDemo; }
    TTorvoQoSAboutForm* aboutForm() const;
    QWidget* chartColorForm() const;
    bool closing() const { return CloseInProgress != 0; }
    // A close the user did not ask for at the window (SIGTERM, SIGHUP): one that comes while
    // commands are blocked is kept and carried out when they are usable again.
    void requestClose();

    // Folder the "Load Report" dialog opens in, and the dialog itself (a test replaces it).
    QString reportFolder() const;
    using FileChooser = std::function<QString(QWidget* parent, const QString& folder)>;
    void setFileChooser(FileChooser chooser) { ChooseFile = std::move(chooser); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void createMenus();
    void createToolBar();
    void FormResize();
    void FormClose();
    void continueShutdown();

    qx::app::TesterApi& Lib;
    QMdiArea* MdiArea;
    QToolBar* ToolBar1;
    QFrame* pnlDemo;
    ProgramWindows Windows;
    QPointer<QWidget> AboutForm;
    QPointer<QWidget> ChartColorForm;
    QPointer<QWidget> BenchmarkForm;
    int16_t CloseInProgress = 0;
    bool CommandsBlocked = false;
    bool CloseRequested = false;
    FileChooser ChooseFile;
};
