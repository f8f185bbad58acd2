// The latency chart.
#include "widgets/latency_chart.h"

#include "widgets/hover_tip.h"

#include <cmath>

namespace qx::app {

namespace {

// Draws one horizontal bar per stream on a logarithmic latency axis, with a text mark giving the
// value beside each bar. The constructor creates every bar and mark once; applyColors only
// repaints them. setLatency stores the value and rebuilds that stream's bar and mark. hoverText
// reads the stored values back, so a stream stored as 0 is neither drawn nor reported on hover.
QColor FromColorRef(uint32_t c) {
    return QColor::fromRgb(ColorRefToRgb(c));
}

QString MarkText(double ms) {
    // Three decimals in ms, so 0.25 shows as "0.250".
    return QString::number(ms, 'f', 3);
}

} // namespace

LatencyChart::LatencyChart(QWidget* parent) : QCustomPlot(parent) {
    setObjectName(QStringLiteral("LChart"));
    xAxis->setScaleType(QCPAxis::stLogarithmic);
    QSharedPointer<QCPAxisTickerLog> log(new QCPAxisTickerLog);
    xAxis->setTicker(log);
    // General notation, with powers of ten drawn in QCustomPlot's superscript form.
    xAxis->setNumberFormat(QStringLiteral("gb"));
    xAxis->setRange(kMinMs, kMaxMs);
    xAxis->setLabel(QStringLiteral("Latency (ms)"));
    // Stream 1 on top; a little room so the outer bars are drawn whole.
    yAxis->setRange(-0.6, kStreams - 0.4);
    yAxis->setRangeReversed(true);
    QSharedPointer<QCPAxisTickerFixed> one(new QCPAxisTickerFixed);
    one->setTickStep(1);
    yAxis->setTicker(one);
    yAxis->setTickLabels(false);
    yAxis->setLabel(QStringLiteral("Streams"));
    yAxis2->setVisible(true);
    yAxis2->setTickLabels(false);
    yAxis2->setRange(-10, 230);
    yAxis2->grid()->setVisible(false);
    legend->setVisible(false);
    setInteractions(QCP::Interactions());
    for (int n = 1; n <= kStreams; ++n) {
        // Keyed on the y axis and valued on the x axis, the bars run horizontally; stream n sits
        // at key n-1 on the reversed axis.
        auto* b = new QCPBars(yAxis, xAxis);
        b->setName(QStringLiteral("Stream %1").arg(n));
        b->setWidth(0.7);
        // A log axis cannot show 0, so every bar starts at kMinMs, the axis's left edge.
        b->setBaseValue(kMinMs);
        bars_[n - 1] = b;
        auto* mark = new QCPItemText(this);
        mark->position->setAxes(xAxis, yAxis);
        mark->setPositionAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        mark->setClipToAxisRect(true);
        mark->setPadding(QMargins(3, 0, 3, 0));
        mark->setVisible(false);
        marks_[n - 1] = mark;
    }
    // Starts with every bar empty and every mark hidden.
    clearLatencies();
    applyColors(ChartColors{});
    setMouseTracking(true); // hover labels without a button held
}

void LatencyChart::setLatency(int stream, double ms) {
    // Streams outside 1..8 are ignored.
    if (stream < 1 || stream > kStreams)
        return;
    const int i = stream - 1;
    // Zero, negative, NaN and infinite values all count as no latency and are stored as 0.
    const bool shown = ms > 0 && std::isfinite(ms);
    latency_[i] = shown ? ms : 0;
    bars_[i]->data()->clear();
    if (shown)
        bars_[i]->addData(i, std::max(ms, kMinMs));
    marks_[i]->setVisible(shown);
    if (shown) {
        // The mark stands right of the bar's end, inside the chart.
        marks_[i]->position->setCoords(std::min(std::max(ms, kMinMs), kMaxMs / 30), i);
        marks_[i]->setText(MarkText(ms));
    }
}

void LatencyChart::clearLatencies() {
    for (int n = 1; n <= kStreams; ++n)
        setLatency(n, 0);
}

void LatencyChart::applyColors(const ChartColors& c) {
    const QColor panel = FromColorRef(c.PanelColor), axis = FromColorRef(c.AxisColor),
                 grid = FromColorRef(c.GridColor);
    setBackground(panel);
    for (QCPAxis* a : {xAxis, yAxis, yAxis2}) {
        a->setBasePen(QPen(axis));
        a->setTickPen(QPen(axis));
        a->setSubTickPen(QPen(axis));
        a->setTickLabelColor(axis);
        a->setLabelColor(axis);
    }
    for (QCPAxis* a : {xAxis, yAxis})
        a->grid()->setPen(QPen(grid, 0, Qt::SolidLine));
    xAxis->grid()->setSubGridVisible(false);
    for (int n = 1; n <= kStreams; ++n) {
        const QColor col = FromColorRef(c.SelStreamColor[n - 1]);
        bars_[n - 1]->setBrush(col);
        bars_[n - 1]->setPen(QPen(col.darker(130)));
        // Marks are white when the axis colour's lightness is below 60; otherwise they use the
        // axis colour.
        marks_[n - 1]->setColor(axis.lightness() < 60 ? QColor(Qt::white) : axis);
    }
}

QString LatencyChart::hoverText(const QPointF& pixel) const {
    for (int n = 1; n <= kStreams; ++n) {
        // A stream stored as 0 is skipped, as is a bar the pixel misses, for which selectTest
        // returns a negative value.
        if (latency_[n - 1] <= 0 || bars_[n - 1]->selectTest(pixel, false) < 0)
            continue;
        // The time line is left out when there is no time source or it returns empty text.
        const QString time = timeOf_ ? timeOf_() : QString();
        return QStringLiteral("Stream %1\n").arg(n) +
               (time.isEmpty() ? QString() : time + QLatin1Char('\n')) +
               QStringLiteral("Latency %1 ms").arg(MarkText(latency_[n - 1]));
    }
    return {};
}

void LatencyChart::mouseMoveEvent(QMouseEvent* event) {
    // The base handler runs first, so the plot's own mouse handling is kept.
    QCustomPlot::mouseMoveEvent(event);
    ShowHoverTip(this, event, hoverText(event->position()));
}

} // namespace qx::app
