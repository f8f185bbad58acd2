// The results panel of the test panel and the saved report viewer: the Tx, Rx and latency
// tables, the rate and latency charts, and the axis controls (rotary switch for the rate scale,
// real or elapsed time, full range) with their handlers. The window places the controls from
// its own table (they carry the names below) and says where the times and the sample count
// come from.
#pragma once

#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>

class QCheckBox;
class QRadioButton;

namespace qx::app {

class LatencyChart;
class RateChart;
class ResultGrid;
class RotarySwitch;

class ResultsPanel : public QWidget {
    Q_OBJECT
public:
    // Where the axis controls read what the window shows.
    struct Sources {
        // Bottom-axis labels of the kept samples, oldest first, in real or elapsed time.
        std::function<QStringList(bool elapsed)> timeLabels;
        // Samples shown so far: the full range reaches the last of them.
        std::function<int()> sampleCount;
    };

    // Object names: ASGTx, ASGRx, ASGLatency, GroupBox1 with VRotary (and chkFitToData, which
    // the panel places in the group's corner itself), GroupBox2 with
    // rbRealTime and rbElapsedTime, GroupBox3 with chkFullRange, RptChart, LChart.
    explicit ResultsPanel(QWidget* window);

    void setSources(Sources sources) { sources_ = std::move(sources); }
    void setColumnWidths(const QList<int>& tx, const QList<int>& rx, const QList<int>& latency);
    // Once the window placed the controls: the rows share each table's height, and the panel,
    // spanning the window from its corner, takes the mouse only over its own controls.
    void fitToPlaces();

    // One row (1..9) of the tables: the cells after the row header.
    void setRow(int row, const std::array<QString, 2>& tx, const std::array<QString, 3>& rx,
                const QString& latency);

    // A click on a table row: the row highlighted in all three tables; a stream's row (1..8)
    // also becomes the chart's highlighted curve.
    void SelectStream(int row);
    int selectedStream() const { return selected_; }
    // New colour settings: the selected stream's row highlighted again, the charts coloured.
    void ApplyChartColors();
    // The charts in the current colour settings, the selected stream's curve highlighted.
    void colourCharts();

    // Handlers of the axis controls.
    void VRotaryChange();
    // Fit to data: the rate axis follows the rates shown; unticked, the switch's scale again.
    void chkFitToDataClick();
    void rbRealTimeClick();
    void rbElapsedTimeClick();
    void chkFullRangeClick();

    ResultGrid *ASGTx, *ASGRx, *ASGLatency;
    RotarySwitch* VRotary;
    QRadioButton *rbRealTime, *rbElapsedTime;
    QCheckBox* chkFullRange;
    QCheckBox* chkFitToData;
    RateChart* RptChart;
    LatencyChart* LChart;

signals:
    void streamSelected(int stream);
    // The charts took the colour settings and are about to be redrawn: the window's own
    // touches go here.
    void chartsColoured();

private:
    void relabel(bool elapsed, const QString& title);

    Sources sources_;
    int selected_ = 1;
};

} // namespace qx::app
