// Latency per stream: eight horizontal bars "Stream 1".."Stream 8" (stream 1 on top) on a
// logarithmic axis 0.0005..10000 ms, each marked with its value. Used by the test panel and the
// saved report viewer.
//
//   LatencyChart c;  c.setLatency(3, 0.25);  c.applyColors(colors);  c.replot();
#pragma once

#include "core/reports/chart_colors.h"

#include <qcustomplot.h>

#include <array>
#include <functional>

namespace qx::app {

class LatencyChart : public QCustomPlot {
    Q_OBJECT
public:
    static constexpr int kStreams = 8;
    static constexpr double kMinMs = 0.0005;
    static constexpr double kMaxMs = 10000;

    explicit LatencyChart(QWidget* parent = nullptr);

    // Bar length of stream 1..8 in ms; 0 (or anything not above 0) shows no bar and no mark.
    void setLatency(int stream, double ms);
    double latency(int stream) const { return latency_[stream - 1]; }
    void clearLatencies();
    // Background, axes and grid from the settings; bar n in SelStreamColor of stream n.
    void applyColors(const ChartColors& colors);

    QCPBars* bar(int stream) const { return bars_[stream - 1]; }

    // The time of the sample the bars show, for the hover label.
    void setTimeSource(std::function<QString()> source) { timeOf_ = std::move(source); }
    // What hovering at `pixel` shows: the stream of the bar there, the time and its latency ("" off
    // the bars). Its tooltip shows it.
    QString hoverText(const QPointF& pixel) const;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    std::function<QString()> timeOf_;
    std::array<QCPBars*, kStreams> bars_{};
    std::array<QCPItemText*, kStreams> marks_{};
    std::array<double, kStreams> latency_{};
};

} // namespace qx::app
