/*
 * Shows one saved report as a rate line chart, a latency bar chart and three result tables, all
 * hosted by a shared results panel. ReadReportFile fills the log. RebuildViewer turns the log into
 * viewer data, and showViewerData pushes that data into the charts, the start and end fields and
 * the tables. The panel reads the time labels and the row total back through callbacks that look
 * at the form's current data, so they follow each rebuild. The title box and the colour touches
 * are applied again whenever the panel recolours its charts.
 */
#include "ui/reports/show_saved_chart_form.h"

#include "core/shell/ap_info.h"
#include "core/shell/message_box.h"
#include "widgets/chart_file.h"
#include "widgets/latency_chart.h"
#include "widgets/place.h"
#include "widgets/rate_chart.h"
#include "widgets/result_grid.h"
#include "widgets/results_panel.h"
#include "widgets/rotary_switch.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace qx::app;

namespace {

// The chart's title in a box of the panel colour: QCPTextElement draws only its text.
class TitleBox final : public QCPTextElement {
public:
    // The brush starts empty, so nothing is filled behind the text until decorateCharts sets the
    // panel colour.
    TitleBox(QCustomPlot* plot, const QFont& font) : QCPTextElement(plot, QString(), font) {}
    QBrush box;

protected:
    void draw(QCPPainter* painter) override {
        // Fills the element's whole rectangle before the base class draws the text over it.
        painter->fillRect(mRect, box);
        QCPTextElement::draw(painter);
    }
};

// Places as designed: the client area's controls, the axis controls in their groups. The
// labels take the size of their text.
constexpr QSize kClientSize(977, 640);
// Each name must match an object name set in FormCreate; the panel's charts are renamed so that
// their entries apply.
constexpr Place kPlaces[] = {
    {"Label1", 585, 11, 0, 0},
    {"edtStartTime", 640, 5, 145, 21},
    {"Label4", 586, 34, 0, 0},
    {"edtEndTime", 640, 30, 145, 21},
    {"Label3", 19, 35, 0, 0},
    {"Label7", 284, 35, 0, 0},
    {"ASGTx", 16, 51, 250, 214},
    {"ASGRx", 281, 51, 331, 214},
    {"ASGLatency", 634, 51, 158, 214},
    {"SavedChart", 16, 265, 617, 337},
    {"LChart", 635, 265, 342, 337},
    {"GroupBox1", 792, -1, 183, 149},
    {"VRotary", 4, 18, 175, 127},
    {"GroupBox2", 792, 148, 183, 64},
    {"rbRealTime", 10, 20, 80, 20},
    {"rbElapsedTime", 10, 40, 100, 20},
    {"GroupBox3", 792, 212, 183, 50},
    {"chkFullRange", 10, 22, 100, 20},
    {"edtTitle", 616, 609, 121, 23},
    {"btnSetTitle", 744, 609, 75, 25},
    {"btnRefreshAll", 824, 609, 75, 25},
    {"btnSaveChart", 904, 609, 75, 25},
};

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

QLineEdit* readOnlyEdit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    return e;
}

// The label is not kept: it is placed later by its object name alone.
void label(QWidget* parent, const char* name, const char* text, bool bold = false) {
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->setObjectName(name);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    l->adjustSize(); // labels size to their text, as designed
}

QPushButton* button(QWidget* parent, const char* name, const char* text) {
    auto* b = new QPushButton(QString::fromLatin1(text), parent);
    b->setObjectName(name);
    return b;
}

// Converts each line from UTF-8, keeping their order; an empty vector gives an empty list.
QStringList texts(const std::vector<std::string>& lines) {
    QStringList l;
    l.reserve(static_cast<qsizetype>(lines.size()));
    for (const std::string& s : lines)
        l.push_back(QString::fromStdString(s));
    return l;
}

// One chooser shared by every viewer form, starting as the chart-file dialog; setSaveChooser
// replaces it for all later saves.
TTorvoQoSShowSavedChartForm::SaveChooser& saveChooser() {
    static TTorvoQoSShowSavedChartForm::SaveChooser chooser = ChooseChartFile;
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
    // Subscribed only after FormCreate, because the callback recolours charts that must already
    // exist; the destructor unsubscribes so the callback never runs on a destroyed form.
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

    label(this, "Label1", "Start Time");
    edtStartTime = readOnlyEdit(this, "edtStartTime");
    label(this, "Label4", "End Time");
    edtEndTime = readOnlyEdit(this, "edtEndTime");
    label(this, "Label3", "Transmit Port", true);
    label(this, "Label7", "Receive Port", true);

    results_ = new ResultsPanel(this);
    // One width per column: a first column of 58, then 2, 3 and 1 value columns, matching the
    // values setRow receives in FillViewerTables.
    results_->setColumnWidths({58, 94, 94}, {58, 89, 89, 89}, {58, 96});
    // The tables in the window's face with no figure cut; the arrow keys select rows too.
    for (ResultGrid* t : {results_->ASGTx, results_->ASGRx, results_->ASGLatency}) {
        t->setFont(formFont());
        t->setTextElideMode(Qt::ElideNone);
        t->setWordWrap(false);
        // The row number is passed on as the stream number; data rows start at 1, as
        // FillViewerTables fills them.
        connect(t, &QTableWidget::currentCellChanged, this,
                [this](int r, int, int, int) { SelectViewerStream(r); });
    }
    // Both callbacks read Data and RowTotal when called, so they reflect the latest RebuildViewer
    // rather than the values at construction.
    results_->setSources({[this](bool elapsed) {
                              return texts(elapsed ? Data.elapsedTimeLabels : Data.realTimeLabels);
                          },
                          [this] { return RowTotal; }});
    connect(results_, &ResultsPanel::streamSelected, this, [this](int s) { SelectedStream = s; });
    connect(results_, &ResultsPanel::chartsColoured, this, [this] { decorateCharts(); });
    // The form's charts are the panel's own; the new object name lets the kPlaces entry size and
    // move it.
    SavedChart = results_->RptChart;
    SavedChart->setObjectName("SavedChart");
    SavedChart->yAxis->setLabel("Rx Line Rate (Mb/sec)");
    SavedChart->setPanning(true);
    LChart = results_->LChart;
    LChart->xAxis->setRange(kViewerMinLatencyMs, LatencyChart::kMaxMs);

    edtTitle = new QLineEdit(this);
    edtTitle->setObjectName("edtTitle");
    btnSetTitle = button(this, "btnSetTitle", "Set Title");
    btnRefreshAll = button(this, "btnRefreshAll", "Refresh");
    btnSaveChart = button(this, "btnSaveChart", "Save Chart");
    connect(btnSetTitle, &QPushButton::clicked, this, [this] { btnSetTitleClick(); });
    connect(btnRefreshAll, &QPushButton::clicked, this, [this] { btnRefreshAllClick(); });
    connect(btnSaveChart, &QPushButton::clicked, this, [this] { btnSaveChartClick(); });
    connect(edtTitle, &QLineEdit::returnPressed, this, [this] { btnSetTitleClick(); });
    placeControls(this, kPlaces);
    // Runs after placeControls so that the panel fits itself to the places just given.
    results_->fitToPlaces();

    // Real time starts selected, so the label callback serves realTimeLabels until the user
    // switches.
    results_->rbRealTime->setChecked(true);
    LChart->clearLatencies();
}

// Any value other than 0 or 1 gives the latency table.
ResultGrid* TTorvoQoSShowSavedChartForm::table(int which) const {
    return which == 0 ? results_->ASGTx : which == 1 ? results_->ASGRx : results_->ASGLatency;
}

RotarySwitch* TTorvoQoSShowSavedChartForm::rotary() const {
    return results_->VRotary;
}

QCheckBox* TTorvoQoSShowSavedChartForm::fullRange() const {
    return results_->chkFullRange;
}

QRadioButton* TTorvoQoSShowSavedChartForm::realTime() const {
    return results_->rbRealTime;
}

QRadioButton* TTorvoQoSShowSavedChartForm::elapsedTime() const {
    return results_->rbElapsedTime;
}

ReportReadResult TTorvoQoSShowSavedChartForm::ReadReportFile(const QString& path) {
    return qx::app::ReadReportFile(path.toStdString(), Log);
}

// Rebuilds first, then sets the rotary switch to position 0 and runs the panel's change handler so
// the charts follow that position, then selects stream 1.
void TTorvoQoSShowSavedChartForm::btnRefreshAllClick() {
    RebuildViewer();
    results_->VRotary->setPosition(0);
    results_->VRotaryChange();
    SelectViewerStream(1);
}

void TTorvoQoSShowSavedChartForm::RebuildViewer() {
    Data = BuildViewerData(Log);
    // Copied before the display step because the panel's row-total callback reads this field.
    RowTotal = Data.rowTotal;
    showViewerData();
    // The error is reported after the display, so whatever the log did yield stays visible.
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
    // The view opens on keys 0 to 60, whatever the number of rows.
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
    auto q = [](const std::string& s) { return QString::fromStdString(s); };
    // The latency list sets the row count; tx and rx are read at the same index, so they need at
    // least as many rows.
    for (size_t i = 0; i < t.latency.size(); ++i)
        results_->setRow(static_cast<int>(i) + 1, {q(t.tx[i][0]), q(t.tx[i][1])},
                         {q(t.rx[i][0]), q(t.rx[i][1]), q(t.rx[i][2])}, q(t.latency[i]));
}

void TTorvoQoSShowSavedChartForm::SelectViewerStream(int row) {
    results_->SelectStream(row);
}

void TTorvoQoSShowSavedChartForm::ApplyViewerColors() {
    results_->ApplyChartColors();
}

// The viewer's own touches on the coloured charts: the line chart keeps its designed black
// background and a legend divided by white lines; the title box takes the panel colour.
void TTorvoQoSShowSavedChartForm::decorateCharts() {
    // Runs when the panel reports its charts coloured, so these settings replace the panel's own
    // for the background and the legend border.
    const ChartColors& c = chartColors();
    SavedChart->setBackground(Qt::black);
    SavedChart->legend->setBorderPen(QPen(Qt::white));
    if (ChartTitle) {
        ChartTitle->setTextColor(QColor::fromRgb(ColorRefToRgb(c.AxisColor)));
        // The cast holds because btnSetTitleClick creates every title as a TitleBox.
        static_cast<TitleBox*>(ChartTitle)->box = QColor::fromRgb(ColorRefToRgb(c.PanelColor));
    }
}

void TTorvoQoSShowSavedChartForm::btnSetTitleClick() {
    // An empty field leaves any existing title as it is.
    if (edtTitle->text().isEmpty())
        return;
    // The first title gets a new top row in the plot layout, above the axis rect; later titles
    // only change the text of that same element.
    if (!ChartTitle) {
        SavedChart->plotLayout()->insertRow(0);
        ChartTitle = new TitleBox(SavedChart, QFont(font().family(), 10, QFont::Bold));
        SavedChart->plotLayout()->addElement(0, 0, ChartTitle);
    }
    ChartTitle->setText(edtTitle->text());
    // Recolours the charts so the new title takes the current colours.
    results_->colourCharts();
}

void TTorvoQoSShowSavedChartForm::btnSaveChartClick() {
    const QString folder = QString::fromStdString(StartPath("/Plot/"));
    // The folder is created before the chooser opens so that it can start there.
    QDir().mkpath(folder);
    bool jpeg = false;
    const QString name = saveChooser()(this, folder, jpeg);
    // An empty name means the choice was cancelled: nothing is written and no message appears.
    if (name.isEmpty())
        return;
    const QString error = SaveChart(name, jpeg);
    if (!error.isEmpty())
        showMessage("Error", error.toStdString());
}

QString TTorvoQoSShowSavedChartForm::SaveChart(const QString& fileName, bool jpeg) {
    // Renders the chart at its current on-screen size.
    return SaveChartPicture(SavedChart->toPixmap().toImage(), fileName, jpeg);
}
