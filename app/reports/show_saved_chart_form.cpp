/*
 * Shows one saved test report: transmit, receive and latency tables, a rate chart, a latency bar
 * chart, axis controls and a chart export. The constructor lays out every widget at fixed pixel
 * places and subscribes to chart colour changes until the form is destroyed. ReadReportFile fills
 * Log, and btnRefreshAllClick then builds Data from it. It also fills the tables and charts,
 * resets the vertical scale and selects stream 1. Later clicks on the tables, radio buttons, range
 * box and buttons only relabel, rescale, recolour or save what Data already holds.
 */
#include "reports/show_saved_chart_form.h"

#include "reports/rate_scale.h"
#include "reports/viewer_charts.h"
#include "shell/ap_info.h"
#include "shell/message_box.h"
#include "widgets/rotary_switch.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace qx::app;

namespace {

// Places as designed: left, top, width, height in client pixels.
struct Place {
    int x, y, w, h;
};
constexpr QSize kClientSize(977, 640);
constexpr Place kLabelStart{585, 11, 52, 16};
constexpr Place kStartTime{640, 5, 145, 21};
constexpr Place kLabelEnd{586, 34, 52, 16};
constexpr Place kEndTime{640, 30, 145, 21};
constexpr Place kLabelTx{19, 35, 120, 16};
constexpr Place kLabelRx{284, 35, 120, 16};
constexpr Place kGridTx{16, 51, 250, 214};
constexpr Place kGridRx{281, 51, 331, 214};
constexpr Place kGridLatency{634, 51, 158, 214};
constexpr Place kSavedChart{16, 265, 617, 337};
constexpr Place kLChart{635, 265, 342, 337};
constexpr Place kGroupScale{792, -1, 183, 149};
constexpr Place kGroupUnit{792, 148, 183, 64};
constexpr Place kGroupRange{792, 212, 183, 50};
constexpr Place kTitle{616, 609, 121, 23};
constexpr Place kSetTitle{744, 609, 75, 25};
constexpr Place kRefresh{824, 609, 75, 25};
constexpr Place kSaveChart{904, 609, 75, 25};

const QColor kMoneyGreen(192, 220, 192);
const QColor kHighlight(218, 237, 254); // 16706778
constexpr double kViewerMinLatencyMs = 0.001;

void place(QWidget* w, const Place& p) {
    w->setGeometry(p.x, p.y, p.w, p.h);
}

// The designed 8-point face at 96 dpi: 11 pixels, whichever sans-serif face is installed.
QFont formFont() {
    // Tahoma is tried first; the style hint lets Qt substitute a sans-serif face when Tahoma is
    // absent, and the pixel size keeps 11 px whatever the screen dpi.
    QFont f("Tahoma");
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(11);
    return f;
}
QFont gridFont() {
    return formFont();
}

// A result table: header row and first column fixed and bold, data cells right-aligned.
QTableWidget* makeGrid(QWidget* parent, const Place& p, const QStringList& headers,
                       const QString& lastRow) {
    // Ten rows: row 0 holds the headers, rows 1 to 8 the streams, and row 9 the lastRow total or
    // average.
    auto* t = new QTableWidget(10, static_cast<int>(headers.size()), parent);
    place(t, p);
    t->setFont(gridFont());
    t->horizontalHeader()->hide();
    t->verticalHeader()->hide();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::NoSelection);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->setTextElideMode(Qt::ElideNone);
    t->setWordWrap(false);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int r = 0; r < 10; ++r)
        t->setRowHeight(r, (p.h - 4) / 10);
    const int first = 52;
    // The first column is 52 px and the others split what is left; for kGridTx with three headers
    // that is (250 - 4 - 52) / 2 = 97 px each. max(1, …) avoids dividing by zero for a one-column
    // grid.
    const int rest = (p.w - 4 - first) / std::max(1, static_cast<int>(headers.size()) - 1);
    t->setColumnWidth(0, first);
    for (int c = 1; c < headers.size(); ++c)
        t->setColumnWidth(c, rest);
    QFont bold = gridFont();
    bold.setBold(true);
    for (int r = 0; r < 10; ++r) {
        for (int c = 0; c < headers.size(); ++c) {
            auto* item = new QTableWidgetItem;
            if (r == 0 || c == 0) {
                item->setText(r == 0 ? headers[c] : (r == 9 ? lastRow : QString::number(r)));
                item->setFont(bold);
                item->setTextAlignment(Qt::AlignCenter);
                // Header cells take the parent's button colour and data cells are white, the
                // colour SelectViewerStream restores when a row loses the highlight.
                item->setBackground(parent->palette().color(QPalette::Button));
            } else {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                item->setBackground(Qt::white);
            }
            t->setItem(r, c, item);
        }
    }
    return t;
}

void setCell(QTableWidget* t, int row, int col, const std::string& text) {
    // Expects the cell to exist, which holds because makeGrid creates an item in every cell.
    t->item(row, col)->setText(QString::fromStdString(text));
}

QLineEdit* readOnlyEdit(QWidget* parent, const Place& p) {
    auto* e = new QLineEdit(parent);
    e->setReadOnly(true);
    place(e, p);
    return e;
}

QLabel* label(QWidget* parent, const QString& text, const Place& p, bool bold = false) {
    auto* l = new QLabel(text, parent);
    place(l, p);
    // adjustSize replaces the designed width and height and keeps only the position.
    l->adjustSize(); // labels size to their text, as designed
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

TTorvoQoSShowSavedChartForm::SaveChooser& saveChooser() {
    // One chooser is shared by every viewer and can be replaced through setSaveChooser; the
    // default asks with a file dialog and reports through jpeg whether the jpg filter was picked.
    static TTorvoQoSShowSavedChartForm::SaveChooser chooser =
        [](QWidget* parent, const QString& folder, bool& jpeg) {
            QString filter;
            const QString name = QFileDialog::getSaveFileName(
                parent, "Save Chart", folder,
                "bmp file (*.bmp);;jpg file (*.jpg);;png file (*.png)", &filter);
            // filter holds the chosen filter's text, e.g. "jpg file (*.jpg)", so its prefix tells
            // which filter was picked.
            jpeg = filter.startsWith("jpg");
            // A cancelled dialog returns an empty name, and a name with its own extension is kept
            // even when it disagrees with the filter; SaveChart then goes by that suffix unless
            // jpeg is set.
            if (name.isEmpty() || !QFileInfo(name).suffix().isEmpty())
                return name;
            // A name typed without extension takes the chosen filter's.
            return name + (jpeg ? ".jpg" : filter.startsWith("png") ? ".png" : ".bmp");
        };
    return chooser;
}

} // namespace

void TTorvoQoSShowSavedChartForm::setSaveChooser(SaveChooser chooser) {
    // The chooser is a function-local static, so this replaces it for every viewer, existing or
    // future.
    saveChooser() = std::move(chooser);
}

TTorvoQoSShowSavedChartForm::TTorvoQoSShowSavedChartForm(const QString& fileName, QWidget* parent)
    : QWidget(parent) {
    setObjectName("TTorvoQoSShowSavedChartForm");
    setWindowTitle(fileName);
    FormCreate();
    // The token is kept so the destructor can unsubscribe; otherwise the callback would keep a
    // dangling this.
    colorToken = SubscribeChartColors([this] { ApplyViewerColors(); });
}

TTorvoQoSShowSavedChartForm::~TTorvoQoSShowSavedChartForm() {
    UnsubscribeChartColors(colorToken);
}

void TTorvoQoSShowSavedChartForm::FormCreate() {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kMoneyGreen);
    setPalette(pal);
    setFont(formFont());
    setMinimumSize(kClientSize);
    resize(kClientSize);

    label(this, "Start Time", kLabelStart);
    edtStartTime = readOnlyEdit(this, kStartTime);
    label(this, "End Time", kLabelEnd);
    edtEndTime = readOnlyEdit(this, kEndTime);
    label(this, "Transmit Port", kLabelTx, true);
    label(this, "Receive Port", kLabelRx, true);
    ASGTx = makeGrid(this, kGridTx, {"Stream #", "Tx Packet Rate", "Tx Line Rate"}, "Total");
    ASGRx = makeGrid(this, kGridRx, {"Stream #", "Rx Packet Rate ", "Rx Line Rate", "Loss Rate"},
                     "Total");
    ASGLatency = makeGrid(this, kGridLatency, {"Stream", "Latency (ms)"}, "Average");
    for (QTableWidget* t : {ASGTx, ASGRx, ASGLatency}) {
        // Both a click and a keyboard move of the current cell select the stream of that row, in
        // any of the three tables.
        connect(t, &QTableWidget::cellClicked, this, [this](int r, int) { SelectViewerStream(r); });
        connect(t, &QTableWidget::currentCellChanged, this,
                [this](int r, int, int, int) { SelectViewerStream(r); });
    }

    auto* chart = new QCustomPlot(this);
    place(chart, kSavedChart);
    // The widgets are owned through Qt parenting; the chart wrappers are owned by unique_ptr
    // members.
    SavedChart = std::make_unique<ViewerRateChart>(chart);
    auto* lchart = new QCustomPlot(this);
    place(lchart, kLChart);
    LChart = std::make_unique<ViewerLatencyChart>(lchart, kViewerMinLatencyMs);

    auto* g1 = new QGroupBox("Vertical Axis Scale of Rx Line Rate", this);
    place(g1, kGroupScale);
    VRotary = new RotarySwitch(g1);
    // The switch fills the group box less a margin: 175 by 127 px for the 183 by 149 box.
    VRotary->setGeometry(4, 18, kGroupScale.w - 8, kGroupScale.h - 22);
    connect(VRotary, &RotarySwitch::positionChanged, this, [this] { VRotaryChange(); });

    auto* g2 = new QGroupBox("Horizontal Axis Unit of Rx Line Rate", this);
    place(g2, kGroupUnit);
    rbRealTime = new QRadioButton("Real Time", g2);
    rbRealTime->setGeometry(10, 20, 80, 20);
    rbElapsedTime = new QRadioButton("Elapsed Time", g2);
    rbElapsedTime->setGeometry(10, 40, 100, 20);
    // Only the button that turns on acts, so switching runs one handler and not two.
    connect(rbRealTime, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            rbRealTimeClick();
    });
    connect(rbElapsedTime, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            rbElapsedTimeClick();
    });

    auto* g3 = new QGroupBox("Horizontal Axis Range", this);
    place(g3, kGroupRange);
    chkFullRange = new QCheckBox("Full Range", g3);
    chkFullRange->setGeometry(10, 22, 100, 20);
    connect(chkFullRange, &QCheckBox::toggled, this, [this] { chkFullRangeClick(); });

    edtTitle = new QLineEdit(this);
    place(edtTitle, kTitle);
    btnSetTitle = new QPushButton("Set Title", this);
    place(btnSetTitle, kSetTitle);
    btnRefreshAll = new QPushButton("Refresh", this);
    place(btnRefreshAll, kRefresh);
    btnSaveChart = new QPushButton("Save Chart", this);
    place(btnSaveChart, kSaveChart);
    connect(btnSetTitle, &QPushButton::clicked, this, [this] { btnSetTitleClick(); });
    connect(btnRefreshAll, &QPushButton::clicked, this, [this] { btnRefreshAllClick(); });
    connect(btnSaveChart, &QPushButton::clicked, this, [this] { btnSaveChartClick(); });
    connect(edtTitle, &QLineEdit::returnPressed, this, [this] { btnSetTitleClick(); });

    // Checking Real Time fires rbRealTimeClick at once, so the axis title is set before any report
    // is shown.
    rbRealTime->setChecked(true);
    // Latency bars 1 to 8 start with no value until a report is shown.
    for (int s = 1; s <= 8; ++s)
        LChart->setBar(s, std::nullopt);
}

QCustomPlot* TTorvoQoSShowSavedChartForm::savedChart() const {
    return SavedChart->plot();
}
QCustomPlot* TTorvoQoSShowSavedChartForm::latencyChart() const {
    return LChart->plot();
}
QTableWidget* TTorvoQoSShowSavedChartForm::table(int which) const {
    // 0 is the transmit table, 1 the receive table, and any other value the latency table.
    return which == 0 ? ASGTx : which == 1 ? ASGRx : ASGLatency;
}

ReportReadResult TTorvoQoSShowSavedChartForm::ReadReportFile(const QString& path) {
    // Reads into Log only; nothing on screen changes until btnRefreshAllClick rebuilds the viewer.
    return qx::app::ReadReportFile(path.toStdString(), Log);
}

void TTorvoQoSShowSavedChartForm::btnRefreshAllClick() {
    RebuildViewer();
    // The scale goes back to position 0, and its maximum is then applied directly rather than left
    // to the switch's signal.
    VRotary->setPosition(0);
    VRotaryChange();
    // Selecting stream 1 also highlights its rows and recolours both charts for it.
    SelectViewerStream(1);
}

void TTorvoQoSShowSavedChartForm::RebuildViewer() {
    Data = BuildViewerData(Log);
    RowTotal = Data.rowTotal;
    showViewerData();
    // The data is shown first, so an error message appears over whatever BuildViewerData could
    // produce.
    if (Data.error)
        showMessage(*Data.error);
}

void TTorvoQoSShowSavedChartForm::showViewerData() {
    // Every rebuild resets the time axis to 0–60 whatever Full Range shows, and the checkbox state
    // is left as it is.
    SavedChart->setBottomRange(0, 60);
    SavedChart->clear();
    for (int s = 1; s <= 8; ++s) {
        const auto& pts = Data.ratePoints[static_cast<size_t>(s - 1)];
        QVector<double> x(static_cast<qsizetype>(pts.size()));
        QVector<double> y(static_cast<qsizetype>(pts.size()));
        for (size_t i = 0; i < pts.size(); ++i) {
            x[static_cast<qsizetype>(i)] = pts[i].x;
            y[static_cast<qsizetype>(i)] = pts[i].y;
        }
        SavedChart->series(s)->setData(x, y, true);
        // Stream s reads index s - 1 of both arrays, since streams are numbered 1 to 8.
        LChart->setBar(s, Data.latencyBars[static_cast<size_t>(s - 1)]);
    }
    // Points carry real-time labels whatever button is checked, as the file was read.
    relabel(Data.realTimeLabels);
    edtStartTime->setText(QString::fromStdString(Data.startTime));
    edtEndTime->setText(QString::fromStdString(Data.endTime));
    FillViewerTables();
    SavedChart->plot()->replot();
    LChart->plot()->replot();
}

void TTorvoQoSShowSavedChartForm::FillViewerTables() {
    const ViewerTables& t = Data.tables;
    // Table rows 1 to 9 take entries 0 to 8; the ninth entry is the total or average row.
    for (int r = 1; r <= 9; ++r) {
        const size_t i = static_cast<size_t>(r - 1);
        setCell(ASGTx, r, 1, t.tx[i][0]);
        setCell(ASGTx, r, 2, t.tx[i][1]);
        setCell(ASGRx, r, 1, t.rx[i][0]);
        setCell(ASGRx, r, 2, t.rx[i][1]);
        setCell(ASGRx, r, 3, t.rx[i][2]);
        setCell(ASGLatency, r, 1, t.latency[i]);
    }
}

void TTorvoQoSShowSavedChartForm::SelectViewerStream(int row) {
    // Row 0 is the header row and is ignored, as is any row outside 1 to 9.
    if (row <= 0 || row > 9)
        return;
    for (QTableWidget* t : {ASGTx, ASGRx, ASGLatency})
        for (int r = 1; r <= 9; ++r)
            for (int c = 1; c < t->columnCount(); ++c)
                t->item(r, c)->setBackground(r == row ? kHighlight : QColor(Qt::white));
    // Row 9, the total or average, is highlighted but selects no stream, so the charts keep the
    // previous selection.
    if (row == 9)
        return;
    // ApplyViewerColors reuses SelectedStream to reapply the highlight after a colour change.
    SelectedStream = row;
    SavedChart->selectStream(row, chartColors());
    LChart->applyColors(chartColors());
    SavedChart->plot()->replot();
    LChart->plot()->replot();
}

void TTorvoQoSShowSavedChartForm::ApplyViewerColors() {
    SavedChart->applyColors(chartColors());
    LChart->applyColors(chartColors());
    // Reselecting afterwards restores the selected stream's highlight and replots both charts.
    SelectViewerStream(SelectedStream);
}

void TTorvoQoSShowSavedChartForm::VRotaryChange() {
    SavedChart->setLeftMaximum(RateAxisMaximum(VRotary->position()));
    SavedChart->plot()->replot();
}

void TTorvoQoSShowSavedChartForm::relabel(const std::vector<std::string>& labels) {
    QVector<QString> l;
    l.reserve(static_cast<qsizetype>(labels.size()));
    for (const std::string& s : labels)
        l.push_back(QString::fromStdString(s));
    SavedChart->ticker().setLabels(std::move(l));
}

void TTorvoQoSShowSavedChartForm::rbRealTimeClick() {
    SavedChart->setBottomTitle("Real Time (hh:mm:ss)");
    relabel(Data.realTimeLabels);
    SavedChart->plot()->replot();
}

void TTorvoQoSShowSavedChartForm::rbElapsedTimeClick() {
    SavedChart->setBottomTitle("Elapsed Time (hh:mm:ss)");
    relabel(Data.elapsedTimeLabels);
    SavedChart->plot()->replot();
}

void TTorvoQoSShowSavedChartForm::chkFullRangeClick() {
    // Unchecked restores the 0–60 window; checked widens it to FullRangeMaximum of the row count
    // and leaves the range alone when that gives no value.
    if (!chkFullRange->isChecked())
        SavedChart->setBottomRange(0, 60);
    else if (const std::optional<int> max = FullRangeMaximum(RowTotal))
        SavedChart->setBottomRange(0, *max);
    SavedChart->plot()->replot();
}

void TTorvoQoSShowSavedChartForm::btnSetTitleClick() {
    // An empty title is ignored, so the current title stays.
    if (edtTitle->text().isEmpty())
        return;
    SavedChart->setTitle(edtTitle->text());
    // The colours are reapplied after a title change, which also restores the selection highlight.
    ApplyViewerColors();
}

void TTorvoQoSShowSavedChartForm::btnSaveChartClick() {
    const QString folder = QString::fromStdString(StartPath("/Plot/"));
    // The Plot folder under StartPath is created so the dialog can open in it.
    QDir().mkpath(folder);
    bool jpeg = false;
    const QString name = saveChooser()(this, folder, jpeg);
    if (name.isEmpty())
        return;
    const QString error = SaveChart(name, jpeg);
    if (!error.isEmpty())
        showMessage("Error", error.toStdString());
}

QString TTorvoQoSShowSavedChartForm::SaveChart(const QString& fileName, bool jpeg) {
    const QFileInfo info(fileName);
    // The target's folder is created, since a chooser may return any path.
    QDir().mkpath(info.absolutePath());
    const QString suffix = info.suffix().toLower();
    // Drawn into a side file and renamed, so a failed save leaves neither a cut picture nor a
    // temporary file behind.
    const QString part = info.absoluteFilePath() + ".part";
    QCustomPlot* plot = SavedChart->plot();
    bool ok = false;
    // jpeg from the chooser takes precedence over the suffix; JPEG is saved at quality 100, PNG
    // and BMP at the default of -1.
    if (jpeg || suffix == "jpg" || suffix == "jpeg")
        ok = plot->saveRastered(part, 0, 0, 1.0, "JPG", 100);
    else if (suffix == "png")
        ok = plot->saveRastered(part, 0, 0, 1.0, "PNG", -1);
    else
        ok = plot->saveRastered(part, 0, 0, 1.0, "BMP", -1);
    if (ok) {
        // The old file is removed first, since QFile::rename does not overwrite an existing file.
        QFile::remove(info.absoluteFilePath());
        ok = QFile::rename(part, info.absoluteFilePath());
    }
    if (!ok) {
        // On either failure the .part file is removed, and the error names the requested file.
        QFile::remove(part);
        return QString("Cannot save the chart as \"%1\".").arg(fileName);
    }
    return {};
}
