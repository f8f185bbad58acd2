// The charts of the benchmark window, drawn from a run's results: throughput against frame size
// (frames/s or % of line, beside the line rate), latency at the throughput rate against frame
// size (average with min..max bars) and the frame loss curve (loss % against offered %, a curve
// per frame size). Frame sizes stand evenly spaced, labelled in bytes. Coloured from the chart
// colour settings as the test panel's charts are.
//
//   BenchChart c(BenchChart::Kind::Throughput);
//   c.showResults(engine.results()); c.applyColors(chartColors()); c.replot();
#pragma once

#include "core/benchmark/bench_settings.h"
#include "core/reports/chart_colors.h"

#include <qcustomplot.h>

namespace qx::app {

class BenchChart : public QCustomPlot {
    Q_OBJECT
public:
    enum class Kind { Throughput, Latency, Loss };

    explicit BenchChart(Kind kind, QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    // Every curve drawn again from `r` (only the results it holds so far).
    void showResults(const bench::Results& r);
    // Throughput in % of line instead of frames/s (the line rate is then 100 %).
    void setPercentOfLine(bool on);
    bool percentOfLine() const { return percent_; }
    // Background, axes, grid and legend from the settings; curve n in SelStreamColor of n.
    void applyColors(const ChartColors& colors);

    // The points of the measured curves (the line rate not counted).
    int measuredPoints() const;
    // A measured curve by its legend name ("a-b", "b-a 64 B"), or null.
    QCPGraph* measured(const QString& name) const;
    QCPGraph* lineRate() const { return lineRate_; }

private:
    void clearCurves();
    QCPGraph* addCurve(const QString& name);
    void drawThroughput(const bench::Results& r, bench::Direction d, bool named);
    void drawLatency(const bench::Results& r, bench::Direction d, bool named);
    void drawLoss(const bench::Results& r, bench::Direction d, bool named);
    void setSizeAxis(const std::vector<int>& sizes);
    void fitValueAxis();
    void colourCurves();

    Kind kind_;
    bool percent_ = false;
    bench::Results shown_;
    ChartColors colors_;
    QCPTextElement* title_ = nullptr;
    QCPGraph* lineRate_ = nullptr;
    std::vector<QCPGraph*> curves_;
    std::vector<QCPErrorBars*> bars_;
};

} // namespace qx::app
