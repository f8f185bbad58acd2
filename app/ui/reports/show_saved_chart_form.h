// A saved report viewer: one report file as charts and tables.
#pragma once

#include "core/reports/chart_colors.h"
#include "core/reports/report_file.h"
#include "core/reports/viewer_model.h"

#include <QString>
#include <QWidget>

#include <functional>

class QCheckBox;
class QCPTextElement;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qx::app {
class LatencyChart;
class RateChart;
class ResultGrid;
class ResultsPanel;
class RotarySwitch;
} // namespace qx::app

class TTorvoQoSShowSavedChartForm : public QWidget {
    Q_OBJECT
public:
    explicit TTorvoQoSShowSavedChartForm(const QString& fileName, QWidget* parent = nullptr);
    ~TTorvoQoSShowSavedChartForm() override;

    // Fills the log grid from the file; false when it does not exist (the grid stays).
    qx::app::ReportReadResult ReadReportFile(const QString& path);
    // The log grid read elsewhere (tests, benchmarks).
    qx::app::ReportLog& log() { return Log; }

    void btnRefreshAllClick();
    void RebuildViewer();
    void FillViewerTables();
    void SelectViewerStream(int row);
    void ApplyViewerColors();
    void btnSetTitleClick();
    void btnSaveChartClick();
    // The picture of the line chart: ".jpg"/".jpeg" as JPEG with quality 100, ".png" as PNG,
    // anything else as BMP. Creates the folder when missing. Returns an error text, or empty.
    QString SaveChart(const QString& fileName, bool jpeg);

    int ReportSlot = -1;
    int RowTotal = 0;
    int SelectedStream = 1; // the results panel's selection, kept for the tests

    // For tests and the screenshot script.
    qx::app::RateChart* savedChart() const { return SavedChart; }
    qx::app::LatencyChart* latencyChart() const { return LChart; }
    qx::app::ResultGrid* table(int which) const; // 0 ASGTx, 1 ASGRx, 2 ASGLatency
    qx::app::RotarySwitch* rotary() const;
    QCheckBox* fullRange() const;
    QRadioButton* realTime() const;
    QRadioButton* elapsedTime() const;
    QLineEdit* title() const { return edtTitle; }
    QLineEdit* startTime() const { return edtStartTime; }
    QLineEdit* endTime() const { return edtEndTime; }
    const qx::app::ViewerData& data() const { return Data; }

    // Asks for the picture's name; a test replaces it. Returns the name and whether the jpg
    // filter was chosen; an empty name saves nothing.
    using SaveChooser = std::function<QString(QWidget*, const QString& folder, bool& jpeg)>;
    static void setSaveChooser(SaveChooser chooser);

private:
    void FormCreate();
    void showViewerData();
    void decorateCharts();

    qx::app::ReportLog Log;
    qx::app::ViewerData Data;
    qx::app::RateChart* SavedChart = nullptr;
    qx::app::LatencyChart* LChart = nullptr;
    QCPTextElement* ChartTitle = nullptr;
    qx::app::ResultsPanel* results_ = nullptr;
    QLineEdit* edtStartTime = nullptr;
    QLineEdit* edtEndTime = nullptr;
    QLineEdit* edtTitle = nullptr;
    QPushButton* btnSetTitle = nullptr;
    QPushButton* btnRefreshAll = nullptr;
    QPushButton* btnSaveChart = nullptr;
    int colorToken = -1;
};
