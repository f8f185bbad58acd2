// The benchmark charts.
#include "widgets/bench_chart.h"

#include <algorithm>
#include <cmath>

namespace qx::app {

namespace {

using bench::Direction;
using bench::Result;
using bench::Results;
using bench::Test;

// Draws a benchmark run's results into one of three chart kinds, fixed at construction.
// showResults keeps a copy of the results and clears every curve. For the throughput and latency
// kinds it also rebuilds the frame-size axis. It then draws per direction, fits the value axis and
// colours the curves. setPercentOfLine redraws from the kept copy, and applyColors stores the
// colours so later redraws reuse them. Measured curves, latency error bars and the line rate graph
// are held apart, so lookups and point counts skip the line rate.
QColor FromColorRef(uint32_t c) {
    return QColor::fromRgb(ColorRefToRgb(c));
}

const char* TitleOf(BenchChart::Kind k) {
    switch (k) {
    case BenchChart::Kind::Throughput:
        return "Throughput";
    case BenchChart::Kind::Latency:
        return "Latency at the throughput rate";
    case BenchChart::Kind::Loss:
        return "Frame loss rate";
    }
    // Reached only for a value outside the three kinds, which gets an empty title.
    return "";
}

// The upper end of a value axis: a tenth above the highest value, on a step of its grid.
double NiceTop(double top) {
    // A zero, negative or NaN top (nothing drawn) gives the range 0..1; the negated comparison is
    // what also catches NaN.
    if (!(top > 0))
        return 1;
    const double want = top * 1.1;
    // The step is half the power of ten at or below the padded top; for example top 730 gives want
    // 803, step 50 and ceil(16.06) = 17 steps, so 850.
    const double step = std::pow(10.0, std::floor(std::log10(want))) / 2;
    return std::ceil(want / step) * step;
}

// The results of one test and direction in the order of the run's frame sizes, each with its
// place on the size axis.
std::vector<std::pair<int, const Result*>> Row(const Results& r, Test t, Direction d) {
    std::vector<std::pair<int, const Result*>> out;
    // Sizes with no result for this test and direction are skipped, but the kept ones keep their
    // index, so a missing size stays a gap on the axis.
    for (size_t i = 0; i < r.frameSizes.size(); ++i)
        if (const Result* x = r.find(t, d, r.frameSizes[i]))
            out.emplace_back(static_cast<int>(i), x);
    return out;
}

} // namespace

BenchChart::BenchChart(Kind kind, QWidget* parent) : QCustomPlot(parent), kind_(kind) {
    // A new top row above the axis rect holds the bold title.
    plotLayout()->insertRow(0);
    QFont titleFont = font();
    titleFont.setBold(true);
    title_ = new QCPTextElement(this, QString::fromLatin1(TitleOf(kind)), titleFont);
    plotLayout()->addElement(0, 0, title_);
    legend->setVisible(false); // shown once it has a curve
    legend->setFont(QFont(font().family(), 7));
    legend->setIconSize(16, 8);
    legend->setRowSpacing(0);
    // Throughput falls with the frame size, latency and loss rise to the right.
    axisRect()->insetLayout()->setInsetAlignment(
        0, kind == Kind::Throughput ? Qt::AlignTop | Qt::AlignRight : Qt::AlignTop | Qt::AlignLeft);
    // The loss chart has a real x axis of offered load in percent; the other kinds place frame
    // sizes at indices 0, 1, ... with text tick labels.
    if (kind == Kind::Loss) {
        xAxis->setLabel(QStringLiteral("Offered load (% of line)"));
        xAxis->setRange(0, 105);
        yAxis->setLabel(QStringLiteral("Frame loss (%)"));
    } else {
        xAxis->setLabel(QStringLiteral("Frame size (bytes)"));
        yAxis->setLabel(kind == Kind::Latency ? QStringLiteral("Latency (us)")
                                              : QStringLiteral("Frames/s"));
        // Until results arrive, the axis shows a default list of frame sizes from the settings.
        setSizeAxis(bench::Settings::defaultFrameSizes(false));
    }
    // A placeholder value range until fitValueAxis sees data.
    yAxis->setRange(0, 1);
    setInteractions(QCP::Interactions());
    // Default colours, so the chart can be drawn before applyColors is called with the user's.
    applyColors(ChartColors{});
}

void BenchChart::setSizeAxis(const std::vector<int>& sizes) {
    auto ticker = QSharedPointer<QCPAxisTickerText>::create();
    for (size_t i = 0; i < sizes.size(); ++i)
        ticker->addTick(static_cast<double>(i), QString::number(sizes[i]));
    xAxis->setTicker(ticker);
    // Half a slot of margin on each side keeps the end points off the frame: 5 sizes give
    // -0.5..4.5, and no sizes still give -0.5..0.5.
    xAxis->setRange(-0.5, std::max<double>(1, static_cast<double>(sizes.size())) - 0.5);
}

void BenchChart::clearCurves() {
    clearPlottables(); // the error bars and graphs with their data
    curves_.clear();
    bars_.clear();
    // The line rate graph went with the plottables, so its pointer must be dropped before
    // showResults or fitValueAxis touch it again.
    lineRate_ = nullptr;
    legend->setVisible(false); // an empty legend would show as a bare frame
}

QCPGraph* BenchChart::addCurve(const QString& name) {
    QCPGraph* g = addGraph(xAxis, yAxis);
    g->setName(name);
    g->setLineStyle(QCPGraph::lsLine);
    g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, 5));
    curves_.push_back(g);
    return g;
}

void BenchChart::showResults(const Results& r) {
    // Kept so setPercentOfLine can redraw, and fitValueAxis reads the latency maxima from it.
    shown_ = r;
    clearCurves();
    if (kind_ != Kind::Loss)
        setSizeAxis(r.frameSizes);
    const std::vector<Direction> dirs = r.settings.directionList();
    // Curves carry the direction's name only when more than one direction was run; otherwise they
    // take a fixed name.
    const bool named = dirs.size() > 1;
    if (kind_ == Kind::Throughput) {
        // The line rate of each size, from whichever result of that size has it.
        lineRate_ = addGraph(xAxis, yAxis);
        lineRate_->setName(QStringLiteral("Line rate"));
        lineRate_->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCross, 5));
        // The first result of a size with a positive theoretical rate gives that size's point; in
        // percent mode every such size sits at 100.
        for (size_t i = 0; i < r.frameSizes.size(); ++i)
            for (const Result& x : r.results)
                if (x.frameSize == r.frameSizes[i] && x.theoreticalFps > 0) {
                    lineRate_->addData(static_cast<double>(i), percent_ ? 100 : x.theoreticalFps);
                    break;
                }
    }
    for (Direction d : dirs) {
        switch (kind_) {
        case Kind::Throughput:
            drawThroughput(r, d, named);
            break;
        case Kind::Latency:
            drawLatency(r, d, named);
            break;
        case Kind::Loss:
            drawLoss(r, d, named);
            break;
        }
    }
    legend->setVisible(legend->itemCount() > 0);
    // Fitting and colouring come after drawing, since both walk the curves just created.
    fitValueAxis();
    colourCurves();
}

void BenchChart::drawThroughput(const Results& r, Direction d, bool named) {
    QCPGraph* g = addCurve(named ? QString::fromLatin1(bench::DirectionName(d))
                                 : QStringLiteral("Throughput"));
    // A zero throughput is plotted only for a complete result, so a measurement still running
    // doesn't drop to the axis.
    for (const auto& [i, x] : Row(r, Test::Throughput, d))
        if (x->throughputFps > 0 || x->complete)
            g->addData(i, percent_ ? x->throughputPct : x->throughputFps);
}

void BenchChart::drawLatency(const Results& r, Direction d, bool named) {
    QCPGraph* g =
        addCurve(named ? QString::fromLatin1(bench::DirectionName(d)) : QStringLiteral("Average"));
    // The bars hang on the average curve and take its keys, so minus and plus get exactly one
    // entry per added point, in the same order.
    auto* bars = new QCPErrorBars(xAxis, yAxis);
    bars->removeFromLegend();
    bars->setDataPlottable(g);
    bars->setWhiskerWidth(6);
    QVector<double> minus, plus;
    for (const auto& [i, x] : Row(r, Test::Latency, d)) {
        if (x->latencyCount == 0)
            continue;
        g->addData(i, x->latencyAvgUs);
        // Bars are given as distances from the average: average 10, min 7 and max 16 give 3 below
        // and 6 above.
        minus << x->latencyAvgUs - x->latencyMinUs;
        plus << x->latencyMaxUs - x->latencyAvgUs;
    }
    bars->setData(minus, plus);
    bars_.push_back(bars);
}

void BenchChart::drawLoss(const Results& r, Direction d, bool named) {
    for (const auto& [i, x] : Row(r, Test::Loss, d)) {
        // A size without a measured loss curve gets no curve and no legend entry.
        if (x->lossCurve.empty())
            continue;
        QString name = QStringLiteral("%1 B").arg(x->frameSize);
        if (named)
            name = QString::fromLatin1(bench::DirectionName(d)) + QLatin1Char(' ') + name;
        QCPGraph* g = addCurve(name);
        for (const bench::LossPoint& p : x->lossCurve)
            g->addData(p.offeredPct, p.lossPct);
    }
}

void BenchChart::fitValueAxis() {
    double top = 0;
    // QCPRange() leaves the key range unrestricted; a graph without data leaves top unchanged.
    auto take = [&top](QCPGraph* g, const QCPRange& over) {
        bool found = false;
        const QCPRange range = g->getValueRange(found, QCP::sdBoth, over);
        if (found)
            top = std::max(top, range.upper);
    };
    for (QCPGraph* g : curves_)
        take(g, QCPRange());
    if (lineRate_)
        take(lineRate_, QCPRange());
    // The latency's max bars reach above its averages.
    for (const Result& x : shown_.results)
        if (kind_ == Kind::Latency && x.test == Test::Latency && x.latencyCount > 0)
            top = std::max(top, x.latencyMaxUs);
    // In percent mode, 100 % stays in view even when no line rate point exists.
    if (kind_ == Kind::Throughput && percent_)
        top = std::max(top, 100.0);
    if (kind_ == Kind::Loss)
        top = std::max(top, 1.0); // no loss at all: a flat line at the bottom, not the middle
    // NiceTop adds a tenth of headroom and rounds up to a grid step.
    yAxis->setRange(0, NiceTop(top));
}

void BenchChart::setPercentOfLine(bool on) {
    if (on == percent_)
        return;
    percent_ = on;
    if (kind_ == Kind::Throughput)
        yAxis->setLabel(on ? QStringLiteral("% of line") : QStringLiteral("Frames/s"));
    // Redrawn from the kept results, which also refits the value axis to the new unit.
    showResults(shown_);
}

int BenchChart::measuredPoints() const {
    int n = 0;
    for (QCPGraph* g : curves_)
        n += g->dataCount();
    return n;
}

QCPGraph* BenchChart::measured(const QString& name) const {
    // Only measured curves are searched, so the line rate's name gives null.
    for (QCPGraph* g : curves_)
        if (g->name() == name)
            return g;
    return nullptr;
}

void BenchChart::applyColors(const ChartColors& c) {
    // Stored so colourCurves can colour the curves drawn by later showResults calls.
    colors_ = c;
    const QColor panel = FromColorRef(c.PanelColor), axis = FromColorRef(c.AxisColor),
                 grid = FromColorRef(c.GridColor);
    setBackground(panel);
    legend->setBrush(panel);
    legend->setTextColor(axis);
    legend->setBorderPen(QPen(axis));
    title_->setTextColor(axis);
    for (QCPAxis* a : {xAxis, yAxis}) {
        a->setBasePen(QPen(axis));
        a->setTickPen(QPen(axis));
        a->setSubTickPen(QPen(axis));
        a->setTickLabelColor(axis);
        a->setLabelColor(axis);
        a->grid()->setPen(QPen(grid, 0, Qt::DotLine));
        a->grid()->setZeroLinePen(QPen(grid, 0, Qt::SolidLine));
    }
    // Frame sizes stand at 0, 1, ...: the first size's line is a grid line like the others.
    if (kind_ != Kind::Loss)
        xAxis->grid()->setZeroLinePen(QPen(grid, 0, Qt::DotLine));
    colourCurves();
}

void BenchChart::colourCurves() {
    const ChartColors& c = colors_;
    for (size_t k = 0; k < curves_.size(); ++k) {
        // Curves beyond the number of stream colours wrap around, so curve kChartStreams takes the
        // first colour again.
        QPen pen(FromColorRef(c.SelStreamColor[k % kChartStreams]));
        pen.setWidth(PenWidth(c.SelCurveWidth));
        curves_[k]->setPen(pen);
        curves_[k]->setBrush(Qt::NoBrush);
    }
    // Only the latency kind adds bar sets, one per curve and in step with it, so bar set k takes
    // the colour of curve k.
    for (size_t k = 0; k < bars_.size() && k < curves_.size(); ++k)
        bars_[k]->setPen(QPen(curves_[k]->pen().color()));
    if (lineRate_) {
        // The line rate is dashed in the axis colour to set it apart from the measured curves.
        QPen pen(FromColorRef(c.AxisColor));
        pen.setStyle(Qt::DashLine);
        lineRate_->setPen(pen);
    }
}

} // namespace qx::app
