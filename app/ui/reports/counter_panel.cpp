/*
 * Shows a fixed grid of port counters. The first row holds column headers and the first column
 * holds row names. Columns 1 and 2 show ports 1 and 2, and column 3 a total, all as strings from
 * CounterGridModel. A one-second timer runs only while the window is shown. Each tick takes a
 * snapshot of both ports' statistics and media types and writes the model's strings into every row
 * from 1. Clicking a data cell records it as the selection and recolours the cells with the
 * backgrounds CounterCellBackground gives for it; gaining activation recolours again.
 */
#include "ui/reports/counter_panel.h"

#include "core/shell/ap_info.h"

#include <QEvent>
#include <QHeaderView>
#include <QTableWidget>

using namespace qx::app;

namespace {

constexpr int kToolBarHeight = 26; // the hidden tool bar's place
constexpr int kRowHeight = 16;
constexpr int kColumnWidths[kCounterColumns] = {180, 150, 150, 150};

QColor rgb(uint32_t c) {
    return QColor::fromRgb(c);
}

} // namespace

TfrmCounterPanel::TfrmCounterPanel(QWidget* parent) : QWidget(parent) {
    setObjectName("TfrmCounterPanel");
    setWindowTitle("Counter Window");
    FormCreate();
}

void TfrmCounterPanel::FormCreate() {
    strGrid = new QTableWidget(kCounterRows, kCounterColumns, this);
    strGrid->setObjectName("strGrid");
    // A monospaced face keeps the digits of changing counters lined up. The style hint lets
    // another monospace font stand in where Courier New is absent.
    QFont mono("Courier New");
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSize(9);
    strGrid->setFont(mono);
    strGrid->horizontalHeader()->hide();
    strGrid->verticalHeader()->hide();
    strGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Default and minimum row height are both 16 pixels, so rows never shrink below it.
    strGrid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    strGrid->verticalHeader()->setMinimumSectionSize(kRowHeight);
    strGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    strGrid->setSelectionMode(QAbstractItemView::NoSelection);
    for (int c = 0; c < kCounterColumns; ++c)
        strGrid->setColumnWidth(c, kColumnWidths[c]);
    const QColor fixed = palette().color(QPalette::Button);
    for (int r = 0; r < kCounterRows; ++r) {
        for (int c = 0; c < kCounterColumns; ++c) {
            auto* item = new QTableWidgetItem;
            // Row 0 and column 0 are header cells: button-coloured, enabled, but neither
            // selectable nor editable.
            if (r == 0 || c == 0) {
                item->setBackground(fixed);
                item->setFlags(Qt::ItemIsEnabled);
            }
            switch (CounterCellAlign(r, c)) {
            case CounterAlign::Left:
                item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
                break;
            case CounterAlign::Centre:
                item->setTextAlignment(Qt::AlignCenter);
                break;
            case CounterAlign::Right:
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                break;
            }
            strGrid->setItem(r, c, item);
        }
        const CounterRowStyle& style = CounterRow(r);
        QTableWidgetItem* name = strGrid->item(r, 0);
        // Column 0 of every row, the header row included, takes its name from CounterRow. An
        // absent nameColor leaves the default text colour.
        name->setText(QString::fromLatin1(style.name.data(), qsizetype(style.name.size())));
        if (style.nameColor)
            name->setForeground(rgb(*style.nameColor));
    }
    for (int c = 1; c < kCounterColumns; ++c)
        strGrid->item(0, c)->setText(QString::fromLatin1(CounterHeader(c).data()));
    // Rows 1 to 7 of the total column show N/A until the first refresh overwrites every data row.
    for (int r = 1; r <= 7; ++r)
        strGrid->item(r, kCounterTotalColumn)->setText("N/A");
    recolour();
    // The first data cell is the current one, as in a grid with fixed cells; no highlight yet.
    strGrid->blockSignals(true);
    strGrid->setCurrentCell(1, 1);
    strGrid->blockSignals(false);
    connect(strGrid, &QTableWidget::currentCellChanged, this,
            [this](int r, int c, int, int) { strGridCellChanging(r, c); });
    // The timer is started and stopped by show and hide events, not here.
    TimerRefreshCounter.setInterval(1000);
    connect(&TimerRefreshCounter, &QTimer::timeout, this, [this] { TimerRefreshCounterTimer(); });
}

void TfrmCounterPanel::TimerRefreshCounterTimer() {
    auto& info = APInfo();
    const qx::stats::PortStat a = info.PortStats.snapshot(1);
    const qx::stats::PortStat b = info.PortStats.snapshot(2);
    // Only rows from 1 onward are written, so the header row and the names in column 0 are never
    // overwritten.
    const CounterGridModel::Grid g =
        Model.refresh(a, info.Device.mediaType(1), b, info.Device.mediaType(2), QLocale());
    for (int r = 1; r < kCounterRows; ++r) {
        const size_t i = static_cast<size_t>(r);
        strGrid->item(r, 1)->setText(QString::fromStdString(g.portA[i]));
        strGrid->item(r, 2)->setText(QString::fromStdString(g.portB[i]));
        strGrid->item(r, 3)->setText(QString::fromStdString(g.total[i]));
    }
}

void TfrmCounterPanel::strGridCellChanging(int row, int column) {
    // Clicks on header cells are ignored, so the previous selection stays highlighted.
    if (row < 1 || column < 1)
        return;
    SelRow = row;
    SelCol = column;
    recolour();
}

void TfrmCounterPanel::recolour() {
    // Cells with no background from CounterCellBackground fall back to the palette's Base colour,
    // which clears an earlier highlight.
    const QColor window = palette().color(QPalette::Base);
    for (int r = 1; r < kCounterRows; ++r)
        for (int c = 1; c < kCounterColumns; ++c) {
            const std::optional<uint32_t> bg = CounterCellBackground(r, c, SelRow, SelCol);
            strGrid->item(r, c)->setBackground(bg ? rgb(*bg) : window);
        }
}

void TfrmCounterPanel::FormShow() {
    // Each show restarts the timer. The first refresh comes one second later, so the grid keeps
    // its old values until then.
    TimerRefreshCounter.start();
    strGrid->scrollToTop();
    strGrid->setFocus();
}

void TfrmCounterPanel::FormClose() {
    TimerRefreshCounter.stop();
}

void TfrmCounterPanel::FormActivate() {
    recolour();
}

void TfrmCounterPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FormShow();
}

void TfrmCounterPanel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    FormClose();
}

void TfrmCounterPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Fills the full width and the height below the 26-pixel tool bar place. For example, a
    // 20-pixel-tall window gets a grid height of 0 rather than -6.
    strGrid->setGeometry(0, kToolBarHeight, width(), std::max(0, height() - kToolBarHeight));
}

void TfrmCounterPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // ActivationChange also fires on deactivation; only gaining activation recolours.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}
