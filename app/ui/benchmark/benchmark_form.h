// The benchmark window: sets up and runs the RFC 2544 benchmarks (throughput, latency, frame loss
// rate, back-to-back frames) on the benchmark engine, lists the trials as they finish and draws
// the results: throughput and latency against frame size and the loss curve, with "Save Chart"
// and the runner's CSV. It runs the program's test configuration (APInfo().Cfg) through the
// library seam; the main window tells it when the test panel's run is going, and hears from it
// when a benchmark is.
#pragma once

#include "core/benchmark/bench_engine.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace qx::app {
class BenchChart;
class RunClock;
class TesterApi;
} // namespace qx::app

class TQoSBenchmarkForm : public QWidget {
    Q_OBJECT
public:
    // Library calls go to the real library until setTesterApi gives another one.
    explicit TQoSBenchmarkForm(QWidget* parent = nullptr);
    ~TQoSBenchmarkForm() override;

    // Only while idle.
    void setTesterApi(qx::app::TesterApi& api);
    // The clock of the engine's waits (tests: a manual clock). Only while idle.
    void setRunClock(qx::app::RunClock& clock);

    // The test panel's run is going: no benchmark starts until it has ended.
    void setTestPanelRunning(bool running);
    bool runInProgress() const { return engine_ && engine_->busy(); }
    qx::app::bench::Engine& engine() { return *engine_; }

    // The settings the controls give, or why they give none (a frame size list that does not
    // read). Range checks are Settings::validate's.
    std::optional<qx::app::bench::Settings> settingsFromControls(std::string& error) const;

    // Handlers.
    void btnStartClick();
    void btnStopClick();
    void btnSaveChartClick();
    void btnExportCsvClick();
    // Stops a benchmark and hides the window; the main window's shutdown calls it too.
    void FormClose();
    // The expected duration of the run the controls describe, shown before the start.
    void updateEstimate();

    // The three charts side by side, as "Save Chart" saves them.
    QImage chartPicture() const;

    // The dialogs (a test replaces them): the chosen file, "" for cancel.
    using SaveChooser = std::function<QString(QWidget*, const QString& folder, bool& jpeg)>;
    void setSaveChooser(SaveChooser chooser) { chooseChart_ = std::move(chooser); }
    using FileChooser = std::function<QString(QWidget*, const QString& folder)>;
    void setCsvChooser(FileChooser chooser) { chooseCsv_ = std::move(chooser); }

signals:
    // A benchmark starts (true) or has ended (false): the test panel's start and the test
    // configuration command wait for its end.
    void benchmarkRunning(bool running);

public:
    // Controls, for tests and screenshots.
    QCheckBox *chkThroughput, *chkLatency, *chkLoss, *chkBackToBack, *chkLearning;
    QLineEdit* edtSizes;
    QComboBox* cbDirection;
    QSpinBox *edtTrial, *edtWait, *edtLatencyTrials, *edtBurstLength, *edtBurstRepeats;
    QDoubleSpinBox *edtResolution, *edtLossStep;
    QLabel* lblEstimate;
    QPushButton *btnStart, *btnStop, *btnSaveChart, *btnExportCsv;
    QTableWidget* grdTrials;
    QCheckBox* chkPercent;
    qx::app::BenchChart *ThroughputChart, *LatencyChart, *LossChart;
    QLabel* lblStatus;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void makeEngine();
    void connectEngine();
    void updateControls();
    void addTrialRow(const qx::app::bench::Trial& t);
    void showResults();
    void applyChartColors();
    void refuse(const std::string& why);
    void showDefaultSizes();
    QString progressText() const;

    qx::app::TesterApi* tester_ = nullptr;
    std::unique_ptr<qx::app::RunClock> ownClock_;
    qx::app::RunClock* clock_ = nullptr;
    std::unique_ptr<qx::app::bench::Engine> engine_;
    bool testPanelRunning_ = false;
    bool running_ = false; // as last told through benchmarkRunning
    QString trialText_;    // the status of the trial in hand
    int colorToken_ = -1;
    SaveChooser chooseChart_;
    FileChooser chooseCsv_;
};
