// The results panel: its controls, the stream selection and the axis handlers.
#include "widgets/results_panel.h"

#include "core/reports/chart_colors.h"
#include "core/reports/rate_scale.h"
#include "core/reports/viewer_model.h"
#include "widgets/latency_chart.h"
#include "widgets/rate_chart.h"
#include "widgets/result_grid.h"
#include "widgets/rotary_switch.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QSignalBlocker>

namespace qx::app {

namespace {

// Each group box gets its object name here so that the window's place table can find it.
QGroupBox* group(QWidget* parent, const char* name, const char* title) {
    auto* g = new QGroupBox(QString::fromLatin1(title), parent);
    g->setObjectName(QString::fromLatin1(name));
    return g;
}

} // namespace

ResultsPanel::ResultsPanel(QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("ResultsPanel"));
    const QStringList streams{"1", "2", "3", "4", "5", "6", "7", "8"};
    // Each table has eight stream rows plus a total or average row, which makes 10 rows with the
    // header row.
    ASGTx = new ResultGrid({"Stream #", "Tx Packet Rate", "Tx Line Rate"},
                           streams + QStringList{"Total"}, this);
    ASGRx = new ResultGrid({"Stream #", "Rx Packet Rate ", "Rx Line Rate", "Loss Rate"},
                           streams + QStringList{"Total"}, this);
    ASGLatency = new ResultGrid({"Stream", "Latency (ms)"}, streams + QStringList{"Average"}, this);
    ASGTx->setObjectName("ASGTx");
    ASGRx->setObjectName("ASGRx");
    ASGLatency->setObjectName("ASGLatency");
    for (ResultGrid* g : {ASGTx, ASGRx, ASGLatency})
        connect(g, &ResultGrid::rowClicked, this, &ResultsPanel::SelectStream);

    QGroupBox* g1 = group(this, "GroupBox1", "Vertical Axis Scale of Rx Line Rate");
    VRotary = new RotarySwitch(g1);
    VRotary->setObjectName("VRotary");
    connect(VRotary, &RotarySwitch::positionChanged, this, &ResultsPanel::VRotaryChange);
    chkFitToData = new QCheckBox(QStringLiteral("Fit to data"), g1);
    chkFitToData->setObjectName("chkFitToData");
    chkFitToData->setToolTip(QStringLiteral("Scale the vertical axis to the rates shown"));
    connect(chkFitToData, &QCheckBox::toggled, this, &ResultsPanel::chkFitToDataClick);

    QGroupBox* g2 = group(this, "GroupBox2", "Horizontal Axis Unit of Rx Line Rate");
    rbRealTime = new QRadioButton(QStringLiteral("Real Time"), g2);
    rbRealTime->setObjectName("rbRealTime");
    rbElapsedTime = new QRadioButton(QStringLiteral("Elapsed Time"), g2);
    rbElapsedTime->setObjectName("rbElapsedTime");
    // Checking one radio button unchecks the other, which also emits toggled; acting only on true
    // runs one handler per change.
    connect(rbRealTime, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            rbRealTimeClick();
    });
    connect(rbElapsedTime, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            rbElapsedTimeClick();
    });

    QGroupBox* g3 = group(this, "GroupBox3", "Horizontal Axis Range");
    chkFullRange = new QCheckBox(QStringLiteral("Full Range"), g3);
    chkFullRange->setObjectName("chkFullRange");
    connect(chkFullRange, &QCheckBox::toggled, this, &ResultsPanel::chkFullRangeClick);

    RptChart = new RateChart(this);
    LChart = new LatencyChart(this);
    // The bars show the newest sample: its time is the rate chart's last label.
    LChart->setTimeSource([this] { return RptChart->lastLabel(); });
}

void ResultsPanel::setColumnWidths(const QList<int>& tx, const QList<int>& rx,
                                   const QList<int>& latency) {
    // Only as many columns as a list has entries are set; the rest keep their width.
    for (auto [g, widths] :
         {std::pair{ASGTx, tx}, std::pair{ASGRx, rx}, std::pair{ASGLatency, latency}})
        for (int c = 0; c < widths.size(); ++c)
            g->setColumnWidth(c, widths[c]);
}

void ResultsPanel::fitToPlaces() {
    // The switch's group's lower left corner, below the switch's lowest captions.
    const QWidget* g1 = chkFitToData->parentWidget();
    const QSize fit = chkFitToData->sizeHint();
    // The checkbox sits 4 px in from the left with its bottom one pixel past the group's, and it
    // is raised so the switch, created earlier in the same group, does not cover it.
    chkFitToData->setGeometry(4, g1->height() - fit.height() + 1, fit.width(), fit.height());
    chkFitToData->raise();
    for (ResultGrid* g : {ASGTx, ASGRx, ASGLatency})
        for (int r = 0; r < g->rowCount(); ++r)
            g->setRowHeight(r, (g->height() - 4) / g->rowCount());
    const QRect spanned = childrenRect();
    // The panel spans from the window corner to its farthest child, and the mask limits it to the
    // children's areas, so the mouse reaches the window's own controls between them.
    setGeometry(0, 0, spanned.right() + 1, spanned.bottom() + 1);
    setMask(childrenRegion());
}

void ResultsPanel::setRow(int row, const std::array<QString, 2>& tx,
                          const std::array<QString, 3>& rx, const QString& latency) {
    for (int c = 0; c < 2; ++c)
        ASGTx->setCell(c + 1, row, tx[static_cast<size_t>(c)]);
    for (int c = 0; c < 3; ++c)
        ASGRx->setCell(c + 1, row, rx[static_cast<size_t>(c)]);
    ASGLatency->setCell(1, row, latency);
}

void ResultsPanel::SelectStream(int row) {
    // Row 0 and rows past the tables are ignored; row 9, the total row, is only highlighted and
    // leaves the selected stream and the chart colours as they are.
    if (row <= 0 || row >= ASGTx->rowCount())
        return;
    for (ResultGrid* g : {ASGTx, ASGRx, ASGLatency})
        g->highlightRow(row);
    if (row > RateChart::kStreams)
        return;
    selected_ = row;
    colourCharts();
    emit streamSelected(row);
}

void ResultsPanel::ApplyChartColors() {
    // Re-running the selection also emits streamSelected again for the same stream.
    SelectStream(selected_);
}

void ResultsPanel::colourCharts() {
    RptChart->applyColors(chartColors(), selected_);
    LChart->applyColors(chartColors());
    // The signal comes before the replots, so the window's own changes appear in the same redraw.
    emit chartsColoured();
    RptChart->replot();
    LChart->replot();
}

void ResultsPanel::VRotaryChange() {
    // Turning the switch chooses its scale: fit to data is off again.
    const QSignalBlocker quiet(chkFitToData);
    chkFitToData->setChecked(false);
    RptChart->setValueMaximum(RateAxisMaximum(VRotary->position()));
    RptChart->replot();
}

void ResultsPanel::chkFitToDataClick() {
    if (chkFitToData->isChecked())
        RptChart->setFitToData(true);
    else
        RptChart->setValueMaximum(RateAxisMaximum(VRotary->position()));
    RptChart->replot();
}

void ResultsPanel::relabel(bool elapsed, const QString& title) {
    RptChart->setTimeTitle(title);
    // Without a timeLabels source only the axis title changes.
    if (sources_.timeLabels)
        RptChart->relabel(sources_.timeLabels(elapsed));
    RptChart->replot();
}

void ResultsPanel::rbRealTimeClick() {
    relabel(false, QStringLiteral("Real Time (hh:mm:ss)"));
}

void ResultsPanel::rbElapsedTimeClick() {
    relabel(true, QStringLiteral("Elapsed Time (hh:mm:ss)"));
}

void ResultsPanel::chkFullRangeClick() {
    if (!chkFullRange->isChecked())
        RptChart->setKeyRange(0, RateChart::kWindow);
    else if (const std::optional<int> end =
                 FullRangeMaximum(sources_.sampleCount ? sources_.sampleCount() : 0))
        RptChart->setKeyRange(0, *end);
    RptChart->replot();
}

} // namespace qx::app
