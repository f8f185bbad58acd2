// The two charts of a saved report viewer on QCustomPlot: the receive line rate of each stream
// over the run, and the latency of each stream as a horizontal bar on a logarithmic axis.
#pragma once

#include "reports/chart_colors.h"
#include "reports/time_label_ticker.h"

#include <qcustomplot.h>

#include <QSharedPointer>

#include <array>
#include <optional>

namespace qx::app {

class ViewerRateChart {
public:
    explicit ViewerRateChart(QCustomPlot* plot);

    QCustomPlot* plot() const { return plot_; }
    QCPGraph* series(int stream) const { return graphs_[static_cast<size_t>(stream - 1)]; }
    TimeLabelTicker& ticker() { return *ticker_; }

    void clear();
    void setBottomTitle(const QString& title);
    void setLeftMaximum(double max);
    void setBottomRange(double lower, double upper);
    void setTitle(const QString& title);
    QString title() const;
    // Legend, axes, grids and title box from the settings; the plot's own background stays.
    void applyColors(const ChartColors& c);
    // Selected stream: its curve in its selected colour and width, the others unselected.
    void selectStream(int stream, const ChartColors& c);

private:
    QCustomPlot* plot_;
    std::array<QCPGraph*, 8> graphs_{};
    QSharedPointer<TimeLabelTicker> ticker_;
    QCPTextElement* title_ = nullptr;
};

class ViewerLatencyChart {
public:
    explicit ViewerLatencyChart(QCustomPlot* plot, double minimumMs);

    QCustomPlot* plot() const { return plot_; }
    // Length of stream's bar; empty gives no bar and no mark.
    void setBar(int stream, std::optional<double> ms);
    std::optional<double> bar(int stream) const { return values_[static_cast<size_t>(stream - 1)]; }
    void applyColors(const ChartColors& c);

private:
    QCustomPlot* plot_;
    double minimum_;
    std::array<QCPBars*, 8> bars_{};
    std::array<QCPItemText*, 8> marks_{};
    std::array<std::optional<double>, 8> values_{};
};

QColor ToQColor(uint32_t colorRef);

} // namespace qx::app
