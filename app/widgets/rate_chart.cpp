// The rate chart.
#include "widgets/rate_chart.h"

#include "widgets/hover_tip.h"

#include <cmath>

namespace qx::app {

namespace {

// Every pen and brush colour in applyColors comes from a chart colour setting, converted here
// through ColorRefToRgb.
QColor FromColorRef(uint32_t c) {
    return QColor::fromRgb(ColorRefToRgb(c));
}

} // namespace

void TimeLabelTicker::clear() {
    labels_.clear();
    first_ = 0;
}

void TimeLabelTicker::append(int x, const QString& label) {
    // Only a sample right after the kept run extends it: with first_ 10 and three labels, x 13 is
    // appended, while any other x, a repeat of 12 included, drops all labels and starts again at
    // x.
    if (labels_.empty() || x != first_ + size()) {
        labels_.clear();
        first_ = x;
    }
    labels_.push_back(label);
}

void TimeLabelTicker::relabel(const QStringList& labels) {
    for (int i = 0; i < size() && i < labels.size(); ++i)
        labels_[static_cast<size_t>(i)] = labels[i];
}

void TimeLabelTicker::dropBefore(int x) {
    // Popping one label at a time keeps first_ naming the oldest kept label; an x at or below
    // first_ removes nothing.
    while (!labels_.empty() && first_ < x) {
        labels_.pop_front();
        ++first_;
    }
}

QString TimeLabelTicker::labelAt(double x) const {
    const long i = std::lround(x) - first_;
    // Only whole indices of kept samples have a label: with first_ 10, 12.0 gives the third one,
    // while 12.4, or 14 past a run of four, gives the empty string.
    if (std::fabs(x - std::round(x)) > 1e-6 || i < 0 || i >= size())
        return {};
    return labels_[static_cast<size_t>(i)];
}

QString TimeLabelTicker::getTickLabel(double tick, const QLocale&, QChar, int) {
    return labelAt(tick);
}

// A 0..60 range gives a step of 10, a 3800-sample range gives 634, and any range under six samples
// gives 1.
double TimeLabelTicker::getTickStep(const QCPRange& range) {
    // Whole samples only, about six labels across.
    return std::max(1.0, std::ceil(range.size() / 6.0));
}

RateChart::RateChart(QWidget* parent) : QCustomPlot(parent), ticker_(new TimeLabelTicker) {
    setObjectName(QStringLiteral("RptChart"));
    xAxis->setTicker(ticker_);
    xAxis->setLabel(QStringLiteral("Time (hh:mm:ss)"));
    xAxis->setRange(0, kWindow);
    xAxis->setTickLabelColor(Qt::gray);
    yAxis->setLabel(QStringLiteral("Rx Line Rate (Mb/s)"));
    yAxis->setRange(0, 110);
    yAxis->setTickLabelColor(QColor(192, 192, 192));
    // The right axis mirrors the left scale without labels or grid; setValueMaximum and
    // fitValueAxis always set both ranges together.
    yAxis2->setVisible(true);
    yAxis2->setTickLabels(false);
    yAxis2->grid()->setVisible(false);
    yAxis2->setRange(0, 110);
    xAxis->setLabelColor(Qt::gray);
    yAxis->setLabelColor(QColor(192, 192, 192));
    legend->setVisible(true);
    legend->setFont(QFont(font().family(), 7));
    axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignRight);
    for (int n = 1; n <= kStreams; ++n) {
        QCPGraph* g = addGraph(xAxis, yAxis);
        g->setName(QStringLiteral("Rx %1 Rate").arg(n));
        g->setLineStyle(QCPGraph::lsLine);
        g->setScatterStyle(QCPScatterStyle::ssNone);
        curves_[n - 1] = g;
    }
    // Drag is set to horizontal and zoom to none while every interaction is off, so setPanning
    // only has to switch iRangeDrag.
    setInteractions(QCP::Interactions());
    axisRect()->setRangeDrag(Qt::Horizontal);
    axisRect()->setRangeZoom(Qt::Orientations());
    applyColors(ChartColors{}, 1);
    setMouseTracking(true); // hover labels without a button held
    // Scrolling, panning and setKeyRange all change the bottom range, and each change refits the
    // value axis while fit to data is on.
    connect(xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this] {
        if (fit_)
            fitValueAxis();
    });
}

void RateChart::clearSamples() {
    for (QCPGraph* g : curves_)
        g->data()->clear();
    ticker_->clear();
    xAxis->setRange(0, kWindow);
}

void RateChart::addSample(int x, const QString& label, const std::array<double, kStreams>& rate,
                          const std::array<bool, kStreams>& drawn) {
    // The ticker takes every sample, even one with no stream drawn, so labels stay on their
    // indices where curves have gaps.
    ticker_->append(x, label);
    for (int i = 0; i < kStreams; ++i)
        if (drawn[i])
            curves_[i]->addData(x, rate[i]);
    if (ticker_->size() > kMaxPoints) {
        // At x 3800 keepFrom is 1, so only sample 0 goes, from the ticker and every curve alike,
        // and both keep the same first index.
        const int keepFrom = x - kMaxPoints + 1;
        ticker_->dropBefore(keepFrom);
        for (QCPGraph* g : curves_)
            g->data()->removeBefore(keepFrom);
    }
    if (fit_)
        fitValueAxis();
}

void RateChart::scrollTo(int x) {
    // Up to x 60 the axis stays as it is, normally at the 0..60 set by the constructor or
    // clearSamples.
    if (x > kWindow)
        xAxis->setRange(x - kWindow, x);
}

void RateChart::setTimeTitle(const QString& title) {
    xAxis->setLabel(title);
}

void RateChart::relabel(const QStringList& labels) {
    ticker_->relabel(labels);
}

void RateChart::setKeyRange(double lower, double upper) {
    xAxis->setRange(lower, upper);
}

void RateChart::setValueMaximum(double mbps) {
    fit_ = false;
    yAxis->setRange(0, mbps);
    yAxis2->setRange(0, mbps);
}

void RateChart::setFitToData(bool on) {
    fit_ = on;
    if (fit_)
        fitValueAxis();
}

// 0 to a tenth above the highest rate shown, rounded up to a step of the grid, so that equal
// streams at a few Mb/s fill the chart instead of its bottom eighth.
void RateChart::fitValueAxis() {
    double top = 0;
    for (QCPGraph* g : curves_) {
        bool found = false;
        const QCPRange r = g->getValueRange(found, QCP::sdBoth, xAxis->range());
        if (found)
            top = std::max(top, r.upper);
    }
    // This return is also taken when no curve has a point in range or every rate shown is 0.
    if (!(top > 0))
        return; // nothing to fit: the scale stays
    const double want = top * 1.1;
    // Example: a top of 4.2 gives want 4.62, step 0.5 and upper 5; a top of 62 gives want 68.2,
    // step 5 and upper 70.
    const double step = std::pow(10.0, std::floor(std::log10(want))) / 2;
    const double upper = std::ceil(want / step) * step;
    yAxis->setRange(0, upper);
    yAxis2->setRange(0, upper);
}

QString RateChart::lastLabel() const {
    // With no samples the index is first() - 1, for which labelAt gives the empty string.
    return ticker_->labelAt(ticker_->first() + ticker_->size() - 1);
}

QString RateChart::hoverText(const QPointF& pixel) const {
    const double key = std::round(xAxis->pixelToCoord(pixel.x()));
    QStringList lines;
    for (int n = 1; n <= kStreams; ++n) {
        QCPGraph* g = curves_[n - 1];
        const double d = g->selectTest(pixel, false);
        if (d < 0 || d > selectionTolerance())
            continue;
        // findBegin without expansion gives the first point not below key; a curve with no point
        // exactly there, as where its stream was not drawn, is skipped.
        const auto it = g->data()->findBegin(key, false);
        if (it == g->data()->constEnd() || it->key != key)
            continue;
        lines << QStringLiteral("Stream %1: %2 Mb/s").arg(n).arg(it->value, 0, 'f', 2);
    }
    if (lines.isEmpty())
        return {};
    const QString time = ticker_->labelAt(key);
    return (time.isEmpty() ? QString() : time + QLatin1Char('\n')) + lines.join(QLatin1Char('\n'));
}

void RateChart::mouseMoveEvent(QMouseEvent* event) {
    QCustomPlot::mouseMoveEvent(event);
    ShowHoverTip(this, event, hoverText(event->position()));
}

void RateChart::setPanning(bool on) {
    setInteraction(QCP::iRangeDrag, on);
}

void RateChart::applyColors(const ChartColors& c, int selected) {
    const QColor panel = FromColorRef(c.PanelColor), axis = FromColorRef(c.AxisColor),
                 grid = FromColorRef(c.GridColor);
    setBackground(panel);
    legend->setBrush(panel);
    legend->setTextColor(axis);
    legend->setBorderPen(QPen(axis));
    for (QCPAxis* a : {xAxis, yAxis, yAxis2}) {
        a->setBasePen(QPen(axis));
        a->setTickPen(QPen(axis));
        a->setSubTickPen(QPen(axis));
    }
    for (QCPAxis* a : {xAxis, yAxis}) {
        // A width of 0 gives a one-pixel cosmetic line; the right axis gets no grid pen, as its
        // grid is hidden.
        a->grid()->setPen(QPen(grid, 0, Qt::SolidLine));
        a->grid()->setZeroLinePen(QPen(grid, 0, Qt::SolidLine));
    }
    for (int n = 1; n <= kStreams; ++n) {
        const bool sel = n == selected;
        // Only the stream equal to selected takes the Sel colour and width; a selected value
        // outside 1..8 highlights none.
        QPen pen(FromColorRef(sel ? c.SelStreamColor[n - 1] : c.UnSelStreamColor[n - 1]));
        pen.setWidth(PenWidth(sel ? c.SelCurveWidth : c.UnSelCurveWidth));
        pen.setStyle(n == 1 ? Qt::DashLine : Qt::SolidLine);
        curves_[n - 1]->setPen(pen);
    }
}

} // namespace qx::app
