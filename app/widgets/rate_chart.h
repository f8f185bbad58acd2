// The receive line rate over time: eight line graphs "Rx 1 Rate".."Rx 8 Rate" (stream 1 dashed)
// over the sample index, each tick labelled with the time text of its sample; manual axes.
// Used by the test panel and the saved report viewer.
//
//   RateChart c;
//   c.addSample(0, "14:3:7", {12.5, ...}, {true, false, ...});   // x, label, Mb/s, which drawn
//   c.scrollTo(n); c.setValueMaximum(55); c.applyColors(colors, selected); c.replot();
#pragma once

#include "core/reports/chart_colors.h"

#include <qcustomplot.h>

#include <QString>
#include <QStringList>

#include <array>
#include <deque>
#include <memory>

namespace qx::app {

// Labels the bottom axis's ticks with the time texts of the samples at those indices.
class TimeLabelTicker : public QCPAxisTicker {
public:
    void clear();
    void append(int x, const QString& label); // x one past the last, or it starts again there
    void relabel(const QStringList& labels);  // labels of x = first(), first() + 1, ...
    void dropBefore(int x);
    int first() const { return first_; }
    int size() const { return static_cast<int>(labels_.size()); }
    QString labelAt(double x) const; // "" off the samples or between them

protected:
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar,
                         int precision) override;
    double getTickStep(const QCPRange& range) override;

private:
    int first_ = 0;
    std::deque<QString> labels_;
};

class RateChart : public QCustomPlot {
    Q_OBJECT
public:
    static constexpr int kStreams = 8;
    static constexpr int kWindow = 60;      // the bottom axis shows 0..60 until it scrolls
    static constexpr int kMaxPoints = 3800; // points kept per curve; older ones are dropped

    explicit RateChart(QWidget* parent = nullptr);

    // Removes every point and label; the bottom axis goes back to 0..60.
    void clearSamples();
    // One sample at x: a point on the curve of each stream whose `drawn` is set.
    void addSample(int x, const QString& label, const std::array<double, kStreams>& rate,
                   const std::array<bool, kStreams>& drawn);
    // Moving window: once x passes 60 the bottom axis shows x - 60..x.
    void scrollTo(int x);
    void setTimeTitle(const QString& title);
    void relabel(const QStringList& labels); // labels of the kept samples, oldest first
    int firstSample() const { return ticker_->first(); }
    int sampleCount() const { return ticker_->size(); }

    void setKeyRange(double lower, double upper);
    void setValueMaximum(double mbps); // left and right axes 0..mbps
    // Fit to data: the left and right axes follow the highest rate shown in the bottom axis's
    // range (0..a little above it) until setValueMaximum or setFitToData(false).
    void setFitToData(bool on);
    bool fitToData() const { return fit_; }
    // Horizontal panning by mouse (after a run); zoom stays off.
    void setPanning(bool on);

    // Background, axes, grid and legend from the settings; curve colours and widths with
    // `selected` (1..8) as the highlighted stream.
    void applyColors(const ChartColors& colors, int selected);

    QCPGraph* curve(int stream) const { return curves_[stream - 1]; } // 1..8
    // Time label of the newest sample ("" when none).
    QString lastLabel() const;
    // What hovering at `pixel` shows: the time of the nearest sample and the rate of each curve
    // that passes within the selection tolerance ("" when none does). Its tooltip shows it.
    QString hoverText(const QPointF& pixel) const;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void fitValueAxis();

    bool fit_ = false;
    std::array<QCPGraph*, kStreams> curves_{};
    QSharedPointer<TimeLabelTicker> ticker_;
};

} // namespace qx::app
