#include "ui/reports/show_saved_chart_form.h"

#include "core/reports/rate_scale.h"
#include "core/shell/ap_info.h"
#include "core/shell/message_box.h"
#include "widgets/latency_chart.h"
#include "widgets/place.h"
#include "widgets/rate_chart.h"
#include "widgets/result_grid.h"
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

// The chart's title in a box of the panel colour: QCPTextElement draws only its text.
class TitleBox final : public QCPTextElement {
public:
    TitleBox(QCustomPlot* plot, const QFont& font) : QCPTextElement(plot, QString(), font) {}
    QBrush box;

protected:
    void draw(QCPPainter* painter) override {
        painter->fillRect(mRect, box);
        QCPTextElement::draw(painter);
    }
};

// Places as designed: left, top, width, height in client pixels.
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
constexpr double kViewerMinLatencyMs = 0.001;

// The designed 8-point face at 96 dpi: 11 pixels, whichever sans-serif face is installed.
QFont formFont() {
    // Faces of the designed width first, as the test panel does: the wider default sans face
    // cuts the group titles at the window's right edge.
    QFont f;
    f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Arial"),
                   QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans")});
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(11);
    return f;
}
QFont gridFont() {
    return formFont();
}

// A result table placed and sized as designed.
ResultGrid* makeGrid(QWidget* parent, const Place& p, const QStringList& headers,
                     const QString& lastRow) {
    auto* t = new ResultGrid(headers, {"1", "2", "3", "4", "5", "6", "7", "8", lastRow}, parent);
    place(t, p);
    t->setFont(gridFont());
    t->setTextElideMode(Qt::ElideNone);
    t->setWordWrap(false);
    for (int r = 0; r < t->rowCount(); ++r)
        t->setRowHeight(r, (p.h - 4) / 10);
    const int first = 58;
    const int rest = (p.w - 4 - first) / std::max(1, static_cast<int>(headers.size()) - 1);
    t->setColumnWidth(0, first);
    for (int c = 1; c < headers.size(); ++c)
        t->setColumnWidth(c, rest);
    return t;
}

void setCell(ResultGrid* t, int row, int col, const std::string& text) {
    t->setCell(col, row, QString::fromStdString(text));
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
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    l->adjustSize(); // labels size to their text, as designed
    return l;
}

TTorvoQoSShowSavedChartForm::SaveChooser& saveChooser() {
    static TTorvoQoSShowSavedChartForm::SaveChooser chooser =
        [](QWidget* parent, const QString& folder, bool& jpeg) {
            QString filter;
            const QString name = QFileDialog::getSaveFileName(
                parent, "Save Chart", folder,
                "bmp file (*.bmp);;jpg file (*.jpg);;png file (*.png)", &filter);
            jpeg = filter.startsWith("jpg");
            if (name.isEmpty() || !QFileInfo(name).suffix().isEmpty())
                return name;
            // A name typed without extension takes the chosen filter's.
            return name + (jpeg ? ".jpg" : filter.startsWith("png") ? ".png" : ".bmp");
        };
    return chooser;
}

} // namespace

void TTorvoQoSShowSavedChartForm::setSaveChooser(SaveChooser chooser) {
    saveChooser() = std::move(chooser);
}

TTorvoQoSShowSavedChartForm::TTorvoQoSShowSavedChartForm(const QString& fileName, QWidget* parent)
    : QWidget(parent) {
    setObjectName("TTorvoQoSShowSavedChartForm");
    setWindowTitle(fileName);
    FormCreate();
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
    for (ResultGrid* t : {ASGTx, ASGRx, ASGLatency}) {
        connect(t, &ResultGrid::rowClicked, this, [this](int r) { SelectViewerStream(r); });
        connect(t, &QTableWidget::currentCellChanged, this,
                [this](int r, int, int, int) { SelectViewerStream(r); });
    }

    SavedChart = new RateChart(this);
    SavedChart->setObjectName("SavedChart");
    place(SavedChart, kSavedChart);
    SavedChart->yAxis->setLabel("Rx Line Rate (Mb/sec)");
    SavedChart->setPanning(true);
    LChart = new LatencyChart(this);
    LChart->setObjectName("LChart");
    place(LChart, kLChart);
    LChart->xAxis->setRange(kViewerMinLatencyMs, LatencyChart::kMaxMs);

    auto* g1 = new QGroupBox("Vertical Axis Scale of Rx Line Rate", this);
    place(g1, kGroupScale);
    VRotary = new RotarySwitch(g1);
    VRotary->setGeometry(4, 18, kGroupScale.w - 8, kGroupScale.h - 22);
    connect(VRotary, &RotarySwitch::positionChanged, this, [this] { VRotaryChange(); });

    auto* g2 = new QGroupBox("Horizontal Axis Unit of Rx Line Rate", this);
    place(g2, kGroupUnit);
    rbRealTime = new QRadioButton("Real Time", g2);
    rbRealTime->setGeometry(10, 20, 80, 20);
    rbElapsedTime = new QRadioButton("Elapsed Time", g2);
    rbElapsedTime->setGeometry(10, 40, 100, 20);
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

    rbRealTime->setChecked(true);
    LChart->clearLatencies();
}

ResultGrid* TTorvoQoSShowSavedChartForm::table(int which) const {
    return which == 0 ? ASGTx : which == 1 ? ASGRx : ASGLatency;
}

ReportReadResult TTorvoQoSShowSavedChartForm::ReadReportFile(const QString& path) {
    return qx::app::ReadReportFile(path.toStdString(), Log);
}

void TTorvoQoSShowSavedChartForm::btnRefreshAllClick() {
    RebuildViewer();
    VRotary->setPosition(0);
    VRotaryChange();
    SelectViewerStream(1);
}

void TTorvoQoSShowSavedChartForm::RebuildViewer() {
    Data = BuildViewerData(Log);
    RowTotal = Data.rowTotal;
    showViewerData();
    if (Data.error)
        showMessage(*Data.error);
}

void TTorvoQoSShowSavedChartForm::showViewerData() {
    SavedChart->clearSamples();
    // One sample per data row: a point on each curve whose cell was a number.
    std::array<size_t, 8> next{};
    std::array<double, RateChart::kStreams> rate{};
    std::array<bool, RateChart::kStreams> drawn{};
    for (size_t r = 0; r < Data.realTimeLabels.size(); ++r) {
        for (size_t s = 0; s < 8; ++s) {
            const auto& pts = Data.ratePoints[s];
            drawn[s] = next[s] < pts.size() && pts[next[s]].x == double(r);
            rate[s] = drawn[s] ? pts[next[s]++].y : 0.0;
        }
        SavedChart->addSample(int(r), QString::fromStdString(Data.realTimeLabels[r]), rate, drawn);
    }
    SavedChart->setKeyRange(0, 60);
    for (int s = 1; s <= 8; ++s)
        LChart->setLatency(s, Data.latencyBars[size_t(s - 1)].value_or(0.0));
    edtStartTime->setText(QString::fromStdString(Data.startTime));
    edtEndTime->setText(QString::fromStdString(Data.endTime));
    FillViewerTables();
    SavedChart->replot();
    LChart->replot();
}

void TTorvoQoSShowSavedChartForm::FillViewerTables() {
    const ViewerTables& t = Data.tables;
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
    if (row <= 0 || row > 9)
        return;
    for (ResultGrid* t : {ASGTx, ASGRx, ASGLatency})
        t->highlightRow(row);
    if (row == 9)
        return;
    SelectedStream = row;
    colourCharts();
}

void TTorvoQoSShowSavedChartForm::ApplyViewerColors() {
    colourCharts();
    SelectViewerStream(SelectedStream);
}

void TTorvoQoSShowSavedChartForm::colourCharts() {
    const ChartColors& c = chartColors();
    SavedChart->applyColors(c, SelectedStream);
    // The line chart keeps its designed black background; its legend is divided by white.
    SavedChart->setBackground(Qt::black);
    SavedChart->legend->setBorderPen(QPen(Qt::white));
    if (ChartTitle) {
        ChartTitle->setTextColor(QColor::fromRgb(ColorRefToRgb(c.AxisColor)));
        static_cast<TitleBox*>(ChartTitle)->box = QColor::fromRgb(ColorRefToRgb(c.PanelColor));
    }
    LChart->applyColors(c);
    SavedChart->replot();
    LChart->replot();
}

void TTorvoQoSShowSavedChartForm::VRotaryChange() {
    SavedChart->setValueMaximum(RateAxisMaximum(VRotary->position()));
    SavedChart->replot();
}

void TTorvoQoSShowSavedChartForm::relabel(const std::vector<std::string>& labels) {
    QStringList l;
    l.reserve(static_cast<qsizetype>(labels.size()));
    for (const std::string& s : labels)
        l.push_back(QString::fromStdString(s));
    SavedChart->relabel(l);
}

void TTorvoQoSShowSavedChartForm::rbRealTimeClick() {
    SavedChart->setTimeTitle("Real Time (hh:mm:ss)");
    relabel(Data.realTimeLabels);
    SavedChart->replot();
}

void TTorvoQoSShowSavedChartForm::rbElapsedTimeClick() {
    SavedChart->setTimeTitle("Elapsed Time (hh:mm:ss)");
    relabel(Data.elapsedTimeLabels);
    SavedChart->replot();
}

void TTorvoQoSShowSavedChartForm::chkFullRangeClick() {
    if (!chkFullRange->isChecked())
        SavedChart->setKeyRange(0, 60);
    else if (const std::optional<int> max = FullRangeMaximum(RowTotal))
        SavedChart->setKeyRange(0, *max);
    SavedChart->replot();
}

void TTorvoQoSShowSavedChartForm::btnSetTitleClick() {
    if (edtTitle->text().isEmpty())
        return;
    if (!ChartTitle) {
        SavedChart->plotLayout()->insertRow(0);
        ChartTitle = new TitleBox(SavedChart, QFont(font().family(), 10, QFont::Bold));
        SavedChart->plotLayout()->addElement(0, 0, ChartTitle);
    }
    ChartTitle->setText(edtTitle->text());
    colourCharts();
}

void TTorvoQoSShowSavedChartForm::btnSaveChartClick() {
    const QString folder = QString::fromStdString(StartPath("/Plot/"));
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
    QDir().mkpath(info.absolutePath());
    const QString suffix = info.suffix().toLower();
    // Drawn into a side file and renamed, so a failed save leaves neither a cut picture nor a
    // temporary file behind.
    const QString part = info.absoluteFilePath() + ".part";
    QCustomPlot* plot = SavedChart;
    bool ok = false;
    if (jpeg || suffix == "jpg" || suffix == "jpeg")
        ok = plot->saveRastered(part, 0, 0, 1.0, "JPG", 100);
    else if (suffix == "png")
        ok = plot->saveRastered(part, 0, 0, 1.0, "PNG", -1);
    else
        ok = plot->saveRastered(part, 0, 0, 1.0, "BMP", -1);
    if (ok) {
        QFile::remove(info.absoluteFilePath());
        ok = QFile::rename(part, info.absoluteFilePath());
    }
    if (!ok) {
        QFile::remove(part);
        return QString("Cannot save the chart as \"%1\".").arg(fileName);
    }
    return {};
}
