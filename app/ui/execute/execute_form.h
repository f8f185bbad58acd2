// The test panel: runs a QoS test through the run engine and shows its live results in three
// tables, the rate chart and the latency chart. The form only wires controls to the engine and
// to the core's result texts.
#pragma once

#include "core/execute/execute_engine.h"
#include "core/execute/result_tables.h"
#include "core/execute/start_check.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QCloseEvent;
class QLabel;
class QLineEdit;
class QRadioButton;
class QStatusBar;
class QToolBar;
class QToolButton;
class TTorvoQoSProgressBarForm;

namespace qx::app {
class LatencyChart;
class RateChart;
class ResultGrid;
class ResultsPanel;
class RotarySwitch;
class TesterApi;
} // namespace qx::app

class TTorvoQoSExecuteForm : public QWidget {
    Q_OBJECT
public:
    // Library calls go to the real library until setTesterApi gives another one.
    explicit TTorvoQoSExecuteForm(QWidget* parent = nullptr);
    ~TTorvoQoSExecuteForm() override;

    void setTesterApi(qx::app::TesterApi& api);
    // The clock of the engine's waits and ticks (tests: a manual clock). Only while idle.
    void setRunClock(qx::app::RunClock& clock);

    // The close handler: stops any run (tbStopCtrClick) and hides the panel. The main window's
    // shutdown calls it too.
    void FormClose();

    // True while a run has not yet written its report file, stopped or not.
    bool runInProgress() const { return engine_ && engine_->busy(); }

    // Handlers of the tool bar and the tables; the axis controls' are the results panel's.
    void tbReadCtrClick();
    void tbStopCtrClick();
    void tbClearCtrClick();
    void tbOpenClick();
    void tbSaveClick();
    void FormShow();
    void SelectStream(int row);
    void ApplyChartColors();

    // The save dialog (a test replaces it): the chosen file, or "" for cancel.
    using FileChooser = std::function<QString(QWidget* parent, const QString& folder)>;
    void setSaveChooser(FileChooser chooser) { chooseSaveFile_ = std::move(chooser); }

    qx::app::ExecuteEngine& engine() { return *engine_; }
    int selectedStream() const;

    // The window that shows a run's set-up steps (none: the steps are not shown).
    void setProgressWindow(TTorvoQoSProgressBarForm* progress);

signals:
    // The main window's Test Configuration command is usable only while no run is set up.
    void testCfgCommandEnabled(bool enabled);
    // The panel's Open button asks the main window for its Load Report command.
    void openReportRequested();
    // A refused start's Yes asks the main window for its Test Configuration command.
    void testCfgRequested();
    // The end-of-run line was clicked: the main window opens the QoS Verdict window.
    void verdictRequested();

public:
    // Controls, for the main window's tests and for screenshots (the tables, charts and axis
    // controls are the results panel's).
    QToolButton *tbReadCtr, *tbStopCtr, *tbClearCtr, *tbOpen, *tbSave, *ToolButton3;
    QLabel *lblTxPort, *lblRxPort;
    QLineEdit *edtStartTime, *edtElapsedTime;
    QLineEdit* edtRemainingTime; // the test time still to come, above the elapsed time
    qx::app::ResultGrid *ASGTx, *ASGRx, *ASGLatency;
    qx::app::RotarySwitch* VRotary;
    QRadioButton *rbRealTime, *rbElapsedTime;
    QCheckBox* chkFullRange;
    qx::app::RateChart* RptChart;
    qx::app::LatencyChart* LChart;
    QLabel* lblRunEnd = nullptr; // in the status bar: the report and the verdict of the last run

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void createControls();
    void connectEngine();
    void makeEngine();
    void resetResults();
    void ClearResultTables();
    void PlotSample(const qx::app::Sample& s);
    void FillResultTables(const qx::app::Sample& s);
    void showTables(const qx::app::ResultTableTexts& t);
    QStringList timeLabels(bool elapsed) const;
    void afterRun();
    void refuseStart(const qx::app::NothingToMeasure& why);
    void createRunEndLine();
    void connectRunEnd(qx::app::ExecuteEngine* e);
    void showRunEnd();

    QPointer<TTorvoQoSProgressBarForm> progress_;
    qx::app::TesterApi* tester_ = nullptr;
    std::unique_ptr<qx::app::RunClock> ownClock_;
    qx::app::RunClock* clock_ = nullptr;
    std::unique_ptr<qx::app::ExecuteEngine> engine_;
    qx::app::ResultsPanel* results_ = nullptr;
    int colorToken_ = -1;
    QStatusBar* StatusBar1 = nullptr;
    QToolBar* ToolBar1 = nullptr;
    FileChooser chooseSaveFile_;
    bool runStopped_ = false;
};
