// Latency per stream: eight horizontal bars "Stream 1".."Stream 8" (stream 1 on top) on a
// logarithmic axis 0.0005..10000 ms, each marked with its value. Used by the test panel and the
// saved report viewer.
//
//   LatencyChart c;  c.setLatency(3, 0.25);  c.applyColors(colors);  c.replot();
#pragma once

#include "core/reports/chart_colors.h"

#include <qcustomplot.h>

#include <array>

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

private:
    std::array<QCPBars*, kStreams> bars_{};
    std::array<QCPItemText*, kStreams> marks_{};
    std::array<double, kStreams> latency_{};
};

} // namespace qx::app
