/*
 * Sets up and updates the two QCustomPlot charts of the saved report viewer, each on a plot it is
 * handed and does not create. ViewerRateChart adds eight line graphs, one per stream, puts a
 * TimeLabelTicker on the bottom axis and starts with a fixed 0 to 110 scale. Callers later change
 * its title, ranges, colours and selected stream. ViewerLatencyChart adds eight horizontal bars on
 * a logarithmic latency axis, each with a text mark showing the exact value. Both charts take
 * their colours from ChartColors through ToQColor.
 */
#include "reports/viewer_charts.h"

#include <QFont>

#include <algorithm>

namespace qx::app {

namespace {

// Starting top of both value axes of the rate chart, until setLeftMaximum changes it.
constexpr double kFullScaleMbps = 110.0;
// Right end of the latency axis. Marks are clamped to it, so a longer latency still shows its text
// at the edge.
constexpr double kMaxLatencyMs = 10000.0;

// Gives the base line, ticks and sub-ticks one colour and draws a solid one-pixel grid with no
// sub-grid and no zero line. showGrid decides whether that grid is drawn at all.
void colorAxis(QCPAxis* axis, const QColor& line, const QColor& grid, bool showGrid) {
    axis->setBasePen(QPen(line));
    axis->setTickPen(QPen(line));
    axis->setSubTickPen(QPen(line));
    axis->grid()->setVisible(showGrid);
    axis->grid()->setPen(QPen(grid, 1, Qt::SolidLine));
    axis->grid()->setSubGridVisible(false);
    axis->grid()->setZeroLinePen(Qt::NoPen);
}

} // namespace

// ChartColors hold colours as 32-bit values, which go through ColorRefToRgb before becoming a
// QColor.
QColor ToQColor(uint32_t c) {
    return QColor::fromRgb(ColorRefToRgb(c));
}

ViewerRateChart::ViewerRateChart(QCustomPlot* plot) : plot_(plot) {
    plot_->setBackground(Qt::black);
    plot_->axisRect()->setBackground(Qt::black);
    plot_->setNoAntialiasingOnDrag(true);
    // Graph s is stored at index s-1, so series(stream) maps stream numbers 1 to 8 onto the
    // graphs. Adaptive sampling keeps long runs quick to draw.
    for (int s = 1; s <= 8; ++s) {
        QCPGraph* g = plot_->addGraph();
        g->setName(QString("Rx %1 Rate").arg(s));
        g->setLineStyle(QCPGraph::lsLine);
        g->setScatterStyle(QCPScatterStyle::ssNone);
        g->setAdaptiveSampling(true);
        graphs_[static_cast<size_t>(s - 1)] = g;
    }
    // The axis shares the ticker. Keeping a pointer to it here lets clear() and ticker() replace
    // the labels later.
    ticker_.reset(new TimeLabelTicker);
    plot_->xAxis->setTicker(ticker_);
    plot_->xAxis->setLabel("Time (hh:mm:ss)");
    plot_->xAxis->setTickLabelColor(Qt::gray);
    plot_->xAxis->setLabelColor(Qt::gray);
    // Sixty samples are shown at first; setBottomRange moves or widens this window.
    plot_->xAxis->setRange(0, 60);
    plot_->yAxis->setLabel("Rx Line Rate (Mb/sec)");
    plot_->yAxis->setTickLabelColor(QColor(192, 192, 192));
    plot_->yAxis->setLabelColor(QColor(192, 192, 192));
    plot_->yAxis->setRange(0, kFullScaleMbps);
    // The right axis mirrors the left range without labels or grid, so it closes the frame on the
    // right.
    plot_->yAxis2->setVisible(true);
    plot_->yAxis2->setTickLabels(false);
    plot_->yAxis2->grid()->setVisible(false);
    plot_->yAxis2->setRange(0, kFullScaleMbps);
    plot_->legend->setVisible(true);
    QFont lf = plot_->font();
    lf.setPointSize(7);
    plot_->legend->setFont(lf);
    plot_->legend->setBorderPen(QPen(Qt::white));
    plot_->legend->setRowSpacing(0);
    plot_->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignRight);
    // Horizontal panning only, no zooming.
    plot_->setInteractions(QCP::iRangeDrag);
    plot_->axisRect()->setRangeDrag(Qt::Horizontal);
}

void ViewerRateChart::clear() {
    for (QCPGraph* g : graphs_)
        g->data()->clear();
    // Labels are emptied together with the data, so old time texts never sit under new samples.
    ticker_->setLabels({});
}

void ViewerRateChart::setBottomTitle(const QString& title) {
    plot_->xAxis->setLabel(title);
}

// Both value axes move together so the right frame stays matched to the left scale. The lower end
// is always 0.
void ViewerRateChart::setLeftMaximum(double max) {
    plot_->yAxis->setRange(0, max);
    plot_->yAxis2->setRange(0, max);
}

void ViewerRateChart::setBottomRange(double lower, double upper) {
    plot_->xAxis->setRange(lower, upper);
}

void ViewerRateChart::setTitle(const QString& title) {
    // The title row is inserted only on the first call, and later calls only change its text, so
    // the layout never gets a second title row.
    if (!title_) {
        plot_->plotLayout()->insertRow(0);
        title_ = new QCPTextElement(plot_, title, QFont(plot_->font().family(), 10, QFont::Bold));
        plot_->plotLayout()->addElement(0, 0, title_);
    }
    title_->setText(title);
}

QString ViewerRateChart::title() const {
    return title_ ? title_->text() : QString();
}

void ViewerRateChart::applyColors(const ChartColors& c) {
    const QColor panel = ToQColor(c.PanelColor);
    const QColor axis = ToQColor(c.AxisColor);
    const QColor grid = ToQColor(c.GridColor);
    plot_->legend->setBrush(panel);
    plot_->legend->setTextColor(axis);
    colorAxis(plot_->xAxis, axis, grid, true);
    colorAxis(plot_->yAxis, axis, grid, true);
    colorAxis(plot_->yAxis2, axis, grid, false);
    // A title created after applyColors keeps its default colour until applyColors runs again.
    if (title_)
        title_->setTextColor(axis);
    // The title box: the layout row behind the title takes the panel colour.
    plot_->setBackground(Qt::black);
}

void ViewerRateChart::selectStream(int stream, const ChartColors& c) {
    for (int s = 1; s <= 8; ++s) {
        const bool sel = s == stream;
        QPen pen(ToQColor(sel ? c.SelStreamColor[static_cast<size_t>(s - 1)]
                              : c.UnSelStreamColor[static_cast<size_t>(s - 1)]));
        pen.setWidth(PenWidth(sel ? c.SelCurveWidth : c.UnSelCurveWidth));
        // Stream 1 is always dashed, selected or not. A stream number outside 1 to 8 leaves every
        // curve in its unselected look.
        if (s == 1)
            pen.setStyle(Qt::DashLine);
        series(s)->setPen(pen);
    }
}

ViewerLatencyChart::ViewerLatencyChart(QCustomPlot* plot, double minimumMs)
    : plot_(plot), minimum_(minimumMs) {
    plot_->legend->setVisible(false);
    // The bars lie horizontally: latency runs along the bottom axis and the stream keys along the
    // left axis, which is why each QCPBars is built with yAxis as its key axis.
    QCPAxis* value = plot_->xAxis;
    QCPAxis* key = plot_->yAxis;
    value->setScaleType(QCPAxis::stLogarithmic);
    QSharedPointer<QCPAxisTickerLog> log(new QCPAxisTickerLog);
    log->setSubTickCount(8);
    value->setTicker(log);
    value->setNumberFormat("gb");
    value->setNumberPrecision(0);
    // The axis starts at the bars' base value, because a logarithmic axis cannot start at 0.
    value->setRange(minimum_, kMaxLatencyMs);
    value->setLabel("Latency (ms)");
    value->setTickLabelColor(Qt::gray);
    value->setLabelColor(Qt::gray);
    // Stream 1 on top; half a bar of room above the first and below the last.
    key->setRange(-0.5, 7.5);
    key->setRangeReversed(true);
    key->setTickLabels(false);
    key->setLabel("Streams");
    key->setLabelColor(Qt::gray);
    QSharedPointer<QCPAxisTickerFixed> one(new QCPAxisTickerFixed);
    one->setTickStep(1);
    key->setTicker(one);
    plot_->yAxis2->setVisible(true);
    plot_->yAxis2->setTickLabels(false);
    plot_->yAxis2->setTicks(false);
    plot_->yAxis2->setRange(-10, 230);
    QFont mf = plot_->font();
    mf.setPointSize(7);
    for (int s = 1; s <= 8; ++s) {
        // Stream s uses index s-1 and key s-1, so on the reversed key axis stream 1 is the top
        // row.
        auto* b = new QCPBars(key, value);
        b->setName(QString("Stream %1").arg(s));
        b->setWidth(0.6);
        b->setBaseValue(minimum_);
        bars_[static_cast<size_t>(s - 1)] = b;
        auto* mark = new QCPItemText(plot_);
        mark->setClipToAxisRect(true);
        mark->setPositionAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        mark->position->setAxes(value, key);
        mark->setFont(mf);
        mark->setPadding(QMargins(3, 0, 3, 0));
        mark->setBrush(QColor(255, 255, 225));
        // Each mark stays hidden until setBar gives its stream a value.
        mark->setVisible(false);
        marks_[static_cast<size_t>(s - 1)] = mark;
    }
}

void ViewerLatencyChart::setBar(int stream, std::optional<double> ms) {
    const size_t i = static_cast<size_t>(stream - 1);
    // The exact value is kept for bar(). The drawn bar is floored at the minimum: with a minimum
    // of 0.1, a value of 0.02 ms draws a 0.1 bar while the mark still reads 0.020.
    values_[i] = ms;
    bars_[i]->data()->clear();
    QCPItemText* mark = marks_[i];
    if (!ms) {
        mark->setVisible(false);
        return;
    }
    bars_[i]->addData(stream - 1, std::max(*ms, minimum_));
    mark->setText(QString::number(*ms, 'f', 3));
    // The mark sits at the clamped value so it stays in view. With the 10000 ms ceiling, 20000 ms
    // is placed at 10000 but labelled 20000.000.
    mark->position->setCoords(std::clamp(*ms, minimum_, kMaxLatencyMs), stream - 1);
    mark->setVisible(true);
}

// Unlike the rate chart, this chart paints the whole plot in the panel colour. It fills each bar
// with its stream's selected colour and outlines it in a darker shade.
void ViewerLatencyChart::applyColors(const ChartColors& c) {
    const QColor panel = ToQColor(c.PanelColor);
    const QColor axis = ToQColor(c.AxisColor);
    const QColor grid = ToQColor(c.GridColor);
    plot_->setBackground(panel);
    plot_->axisRect()->setBackground(panel);
    colorAxis(plot_->xAxis, axis, grid, true);
    colorAxis(plot_->yAxis, axis, grid, true);
    for (int s = 1; s <= 8; ++s) {
        const QColor col = ToQColor(c.SelStreamColor[static_cast<size_t>(s - 1)]);
        bars_[static_cast<size_t>(s - 1)]->setBrush(col);
        bars_[static_cast<size_t>(s - 1)]->setPen(QPen(col.darker(130)));
    }
}

} // namespace qx::app
