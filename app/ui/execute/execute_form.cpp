// The test panel's window: places, wiring and the handlers, each a few lines over the engine
// and the core's texts.
#include "ui/execute/execute_form.h"

#include "core/execute/result_tables.h"
#include "core/reports/chart_colors.h"
#include "core/reports/rate_scale.h"
#include "core/shell/ap_info.h"
#include "core/shell/message_box.h"
#include "core/shell/tester_api.h"
#include "ui/execute/progress_form.h"
#include "widgets/latency_chart.h"
#include "widgets/place.h"
#include "widgets/rate_chart.h"
#include "widgets/result_grid.h"
#include "widgets/rotary_switch.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

using namespace qx::app;

namespace {

// Places of the controls in the client area, as designed.
constexpr Place kLblTxPort{19, 40, 90, 14};
constexpr Place kLblRxPort{270, 40, 90, 14};
constexpr Place kLabel1{386, 38, 58, 14};
constexpr Place kEdtStartTime{447, 34, 145, 21};
constexpr Place kLabel4{612, 38, 72, 14};
constexpr Place kEdtElapsedTime{687, 34, 64, 21};
constexpr Place kASGTx{16, 56, 250, 214};
constexpr Place kASGRx{265, 56, 331, 214};
constexpr Place kASGLatency{595, 56, 158, 214};
constexpr Place kGroupBox1{753, 4, 183, 149};
constexpr Place kGroupBox2{753, 153, 183, 65};
constexpr Place kGroupBox3{753, 218, 183, 50};
constexpr Place kRptChart{16, 272, 579, 317};
constexpr Place kLChart{597, 272, 342, 317};

QString LogFolder() {
    return QDir(QString::fromStdString(APInfo().StartDir)).filePath(QStringLiteral("Log"));
}

} // namespace

TTorvoQoSExecuteForm::TTorvoQoSExecuteForm(QWidget* parent) : QWidget(parent) {
    setObjectName("TTorvoQoSExecuteForm");
    setWindowTitle("Test Panel");
    // The designed font where it exists, else one of its width.
    QFont panelFont;
    panelFont.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Arial"),
                           QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans")});
    panelFont.setPointSize(8);
    setFont(panelFont);
    tester_ = &realTesterApi();
    ownClock_ = std::make_unique<QtRunClock>();
    clock_ = ownClock_.get();
    createControls();
    // The colour window's Apply reaches the open test panel at once, as it does every viewer.
    colorToken_ = SubscribeChartColors([this] { ApplyChartColors(); });
    makeEngine();
    // Window creation: stream 1 selected, records zeroed, real time on the bottom axis.
    APInfo().PortStats.zeroAll();
    SelectStream(1);
    rbRealTime->setChecked(true);
    rbRealTimeClick();
    RptChart->setPanning(false);
    chooseSaveFile_ = [](QWidget* parent, const QString& folder) {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("Save"), folder,
                                            QStringLiteral("log file (*.csv)"));
    };
}

TTorvoQoSExecuteForm::~TTorvoQoSExecuteForm() {
    UnsubscribeChartColors(colorToken_);
}

void TTorvoQoSExecuteForm::setTesterApi(TesterApi& api) {
    if (engine_->busy())
        return;
    tester_ = &api;
    makeEngine();
}

void TTorvoQoSExecuteForm::setRunClock(RunClock& clock) {
    if (engine_->busy())
        return;
    clock_ = &clock;
    makeEngine();
}

void TTorvoQoSExecuteForm::makeEngine() {
    auto& info = APInfo();
    engine_ =
        std::make_unique<ExecuteEngine>(info.PortStats, info.DecoderInputs, *tester_, *clock_);
    connectEngine();
}

void TTorvoQoSExecuteForm::createControls() {
    ToolBar1 = new QToolBar(this);
    ToolBar1->setGeometry(0, 0, 969, 26);
    ToolBar1->setIconSize(QSize(18, 18));
    auto button = [this](const char* name, QStyle::StandardPixmap icon, const char* hint,
                         void (TTorvoQoSExecuteForm::*handler)()) {
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(name);
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(hint);
        b->setAccessibleName(hint);
        b->setFocusPolicy(Qt::TabFocus);
        ToolBar1->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, handler] { (this->*handler)(); });
        return b;
    };
    tbReadCtr = button("tbReadCtr", QStyle::SP_MediaPlay, "start to test",
                       &TTorvoQoSExecuteForm::tbReadCtrClick);
    tbReadCtr->setCheckable(true);
    tbStopCtr = button("tbStopCtr", QStyle::SP_MediaStop, "stop test",
                       &TTorvoQoSExecuteForm::tbStopCtrClick);
    tbClearCtr = button("tbClearCtr", QStyle::SP_DialogResetButton, "clear counter",
                        &TTorvoQoSExecuteForm::tbClearCtrClick);
    ToolBar1->addSeparator();
    tbOpen = button("tbOpen", QStyle::SP_DialogOpenButton, "open .csv file",
                    &TTorvoQoSExecuteForm::tbOpenClick);
    tbSave = button("tbSave", QStyle::SP_DialogSaveButton, "save to .csv file",
                    &TTorvoQoSExecuteForm::tbSaveClick);
    ToolBar1->addSeparator();
    ToolButton3 = button("ToolButton3", QStyle::SP_DialogCloseButton, "close",
                         &TTorvoQoSExecuteForm::FormClose);

    QFont bold = font();
    bold.setBold(true);
    lblTxPort = new QLabel(QStringLiteral("Port A"), this);
    lblRxPort = new QLabel(QStringLiteral("Port B"), this);
    for (auto [l, p] : {std::pair{lblTxPort, kLblTxPort}, std::pair{lblRxPort, kLblRxPort}}) {
        l->setFont(bold);
        place(l, p);
    }
    auto* label1 = new QLabel(QStringLiteral("Start Time"), this);
    label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    place(label1, kLabel1);
    edtStartTime = new QLineEdit(this);
    edtStartTime->setReadOnly(true);
    edtStartTime->setAccessibleName(QStringLiteral("Start Time"));
    place(edtStartTime, kEdtStartTime);
    auto* label4 = new QLabel(QStringLiteral("Elapsed Time"), this);
    label4->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    place(label4, kLabel4);
    edtElapsedTime = new QLineEdit(this);
    edtElapsedTime->setReadOnly(true);
    edtElapsedTime->setAccessibleName(QStringLiteral("Elapsed Time"));
    place(edtElapsedTime, kEdtElapsedTime);

    const QStringList streams{"1", "2", "3", "4", "5", "6", "7", "8"};
    ASGTx = new ResultGrid({"Stream #", "Tx Packet Rate", "Tx Line Rate"},
                           streams + QStringList{"Total"}, this);
    ASGRx = new ResultGrid({"Stream #", "Rx Packet Rate ", "Rx Line Rate", "Loss Rate"},
                           streams + QStringList{"Total"}, this);
    ASGLatency = new ResultGrid({"Stream", "Latency (ms)"}, streams + QStringList{"Average"}, this);
    ASGTx->setObjectName("ASGTx");
    ASGRx->setObjectName("ASGRx");
    ASGLatency->setObjectName("ASGLatency");
    for (auto [g, p, widths] : {std::tuple{ASGTx, kASGTx, QList<int>{62, 94, 92}},
                                std::tuple{ASGRx, kASGRx, QList<int>{62, 94, 88, 85}},
                                std::tuple{ASGLatency, kASGLatency, QList<int>{52, 104}}}) {
        place(g, p);
        for (int c = 0; c < widths.size(); ++c)
            g->setColumnWidth(c, widths[c]);
        for (int r = 0; r < g->rowCount(); ++r)
            g->setRowHeight(r, (p.h - 4) / g->rowCount());
        connect(g, &ResultGrid::rowClicked, this, &TTorvoQoSExecuteForm::SelectStream);
    }

    auto* group1 = new QGroupBox(QStringLiteral("Vertical Axis Scale of Rx Line Rate"), this);
    place(group1, kGroupBox1);
    VRotary = new RotarySwitch(group1);
    VRotary->setObjectName("VRotary");
    VRotary->setSweepDegrees(300);
    VRotary->setGeometry(8, 18, kGroupBox1.w - 16, kGroupBox1.h - 24);
    connect(VRotary, &RotarySwitch::positionChanged, this, &TTorvoQoSExecuteForm::VRotaryChange);

    auto* group2 = new QGroupBox(QStringLiteral("Horizontal Axis Unit of Rx Line Rate"), this);
    place(group2, kGroupBox2);
    rbRealTime = new QRadioButton(QStringLiteral("Real Time"), group2);
    rbElapsedTime = new QRadioButton(QStringLiteral("Elapsed Time"), group2);
    rbRealTime->setGeometry(10, 20, 80, 20);
    rbElapsedTime->setGeometry(10, 40, 100, 20);
    connect(rbRealTime, &QRadioButton::clicked, this, &TTorvoQoSExecuteForm::rbRealTimeClick);
    connect(rbElapsedTime, &QRadioButton::clicked, this, &TTorvoQoSExecuteForm::rbElapsedTimeClick);

    auto* group3 = new QGroupBox(QStringLiteral("Horizontal Axis Range"), this);
    place(group3, kGroupBox3);
    chkFullRange = new QCheckBox(QStringLiteral("Full Range"), group3);
    chkFullRange->setGeometry(10, 20, 120, 20);
    connect(chkFullRange, &QCheckBox::clicked, this, &TTorvoQoSExecuteForm::chkFullRangeClick);

    RptChart = new RateChart(this);
    place(RptChart, kRptChart);
    LChart = new LatencyChart(this);
    place(LChart, kLChart);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    for (int i = 0; i < 2; ++i) {
        auto* panel = new QLabel(StatusBar1);
        panel->setFixedWidth(50);
        StatusBar1->addWidget(panel);
    }
    StatusBar1->setGeometry(0, kRptChart.y + kRptChart.h + 6, 969, 20);
    setMinimumSize(945, 615);
}

void TTorvoQoSExecuteForm::connectEngine() {
    ExecuteEngine* e = engine_.get();
    connect(e, &ExecuteEngine::runStarting, this, [this](int tx, int rx) {
        lblTxPort->setText(tx == 1 ? QStringLiteral("Port A") : QStringLiteral("Port B"));
        lblRxPort->setText(rx == 1 ? QStringLiteral("Port A") : QStringLiteral("Port B"));
        chkFullRange->setChecked(false);
        chkFullRangeClick();
        chkFullRange->setEnabled(false);
        emit testCfgCommandEnabled(false);
        RptChart->setPanning(false);
        edtElapsedTime->clear();
        edtStartTime->clear();
        resetResults();
    });
    connect(e, &ExecuteEngine::setupStarted, this, [this] {
        if (TTorvoQoSProgressBarForm* p = progress_)
            p->ShowProgress(225, 225, 423, 52, 20);
    });
    connect(e, &ExecuteEngine::setupStep, this, [this](int position, const QString& text) {
        if (TTorvoQoSProgressBarForm* p = progress_)
            p->StepProgress(position, text);
    });
    connect(e, &ExecuteEngine::setupFinished, this, [this] {
        if (TTorvoQoSProgressBarForm* p = progress_)
            p->CloseProgress();
    });
    connect(e, &ExecuteEngine::runStarted, this,
            [this](const QString& text) { edtStartTime->setText(text); });
    connect(e, &ExecuteEngine::sampleTaken, this, [this](const Sample& s) {
        PlotSample(s);
        FillResultTables(s);
    });
    connect(e, &ExecuteEngine::cleared, this, [this] {
        resetResults();
        RptChart->replot();
        LChart->replot();
    });
    connect(e, &ExecuteEngine::stopped, this, [this] {
        chkFullRange->setEnabled(true);
        RptChart->setPanning(true);
        tbReadCtr->setChecked(false);
    });
    connect(e, &ExecuteEngine::finished, this, &TTorvoQoSExecuteForm::afterRun);
}

void TTorvoQoSExecuteForm::afterRun() {
    tbReadCtr->setChecked(false);
    chkFullRange->setEnabled(true);
    emit testCfgCommandEnabled(true);
    RptChart->setPanning(true);
}

// Start step 6 and clear step 7: empty curves, zero bars, cleared tables, axis 0..60.
void TTorvoQoSExecuteForm::resetResults() {
    RptChart->clearSamples();
    LChart->clearLatencies();
    ClearResultTables();
}

void TTorvoQoSExecuteForm::ClearResultTables() {
    showTables(ClearedResultTables(APInfo().Cfg.NumOfStream));
}

void TTorvoQoSExecuteForm::showTables(const ResultTableTexts& t) {
    for (int r = 0; r < kResultRows; ++r) {
        for (int c = 0; c < 2; ++c)
            ASGTx->setCell(c + 1, r + 1, t.tx[r][c]);
        for (int c = 0; c < 3; ++c)
            ASGRx->setCell(c + 1, r + 1, t.rx[r][c]);
        ASGLatency->setCell(1, r + 1, t.latency[r]);
    }
}

void TTorvoQoSExecuteForm::tbReadCtrClick() {
    tbReadCtr->setChecked(true);
    auto& info = APInfo();
    engine_->setDemoMode(info.DemoMode != 0);
    engine_->setStartDir(QString::fromStdString(info.StartDir));
    engine_->setReportIdentity({QString::fromStdString(info.TesterMAC),
                                QString::fromStdString(info.Device.hwVersion()),
                                QString::fromStdString(info.APVersion)});
    engine_->start(info.Cfg); // refused while a run, stopped or not, has not ended
}

void TTorvoQoSExecuteForm::tbStopCtrClick() {
    engine_->setDemoMode(APInfo().DemoMode != 0);
    engine_->stop();
    chkFullRange->setEnabled(true);
    RptChart->setPanning(true);
    tbReadCtr->setChecked(false);
}

void TTorvoQoSExecuteForm::tbClearCtrClick() {
    engine_->clear();
}

void TTorvoQoSExecuteForm::setProgressWindow(TTorvoQoSProgressBarForm* progress) {
    progress_ = progress;
}

void TTorvoQoSExecuteForm::tbOpenClick() {
    emit openReportRequested();
}

void TTorvoQoSExecuteForm::tbSaveClick() {
    QString path = chooseSaveFile_(this, LogFolder());
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".csv");
    if (auto error = SaveReportLines(path, engine_->reportLines()))
        showMessage("Error", QStringLiteral("Cannot save %1: %2").arg(path, *error).toStdString());
}

void TTorvoQoSExecuteForm::FormShow() {
    if (auto r = LoadChartColors(std::filesystem::path(APInfo().StartDir)); r.error)
        showMessage(*r.error);
    ApplyChartColors();
}

void TTorvoQoSExecuteForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FormShow();
}

void TTorvoQoSExecuteForm::FormClose() {
    tbStopCtrClick();
    if (parentWidget())
        parentWidget()->hide();
    hide();
}

void TTorvoQoSExecuteForm::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

void TTorvoQoSExecuteForm::PlotSample(const Sample& s) {
    const TestConfig& cfg = engine_->config();
    std::array<double, RateChart::kStreams> rate{};
    std::array<bool, RateChart::kStreams> drawn{};
    for (int i = 0; i < kStreamCount; ++i) {
        rate[i] = s.RxLineRate[i];
        drawn[i] = cfg.EnableStream[i] != 0;
        if (drawn[i])
            LChart->setLatency(i + 1, s.LatencyValid[i] ? s.Latency[i] : 0.0);
    }
    const int n = static_cast<int>(s.index);
    RptChart->addSample(n, rbRealTime->isChecked() ? s.RealTimeText : s.ElapsedTimeText, rate,
                        drawn);
    RptChart->scrollTo(n);
    RptChart->replot(QCustomPlot::rpQueuedReplot);
    LChart->replot(QCustomPlot::rpQueuedReplot);
    edtElapsedTime->setText(s.ElapsedTimeText);
}

void TTorvoQoSExecuteForm::FillResultTables(const Sample& s) {
    showTables(FormatResultTables(s, engine_->config()));
}

void TTorvoQoSExecuteForm::SelectStream(int row) {
    if (row <= 0)
        return;
    for (ResultGrid* g : {ASGTx, ASGRx, ASGLatency})
        g->highlightRow(row);
    if (row > kStreamCount)
        return;
    SelectedStream = row;
    RptChart->applyColors(chartColors(), SelectedStream);
    LChart->applyColors(chartColors());
    RptChart->replot();
    LChart->replot();
}

void TTorvoQoSExecuteForm::ApplyChartColors() {
    SelectStream(SelectedStream);
}

void TTorvoQoSExecuteForm::rbRealTimeClick() {
    if (!rbRealTime->isChecked())
        return;
    RptChart->setTimeTitle(QStringLiteral("Real Time (hh:mm:ss)"));
    QStringList labels;
    const auto& times = engine_->sampleTimes();
    for (size_t i = static_cast<size_t>(RptChart->firstSample()); i < times.size(); ++i)
        labels << RealTimeText(times[i]);
    RptChart->relabel(labels);
    RptChart->replot();
}

void TTorvoQoSExecuteForm::rbElapsedTimeClick() {
    if (!rbElapsedTime->isChecked())
        return;
    RptChart->setTimeTitle(QStringLiteral("Elapsed Time (hh:mm:ss)"));
    QStringList labels;
    const auto& times = engine_->sampleTimes();
    for (size_t i = static_cast<size_t>(RptChart->firstSample()); i < times.size(); ++i)
        labels << ElapsedTimeText(times[i] - times[0]);
    RptChart->relabel(labels);
    RptChart->replot();
}

void TTorvoQoSExecuteForm::VRotaryChange(int position) {
    RptChart->setValueMaximum(RateAxisMaximum(position));
    RptChart->replot();
}

void TTorvoQoSExecuteForm::chkFullRangeClick() {
    if (!chkFullRange->isChecked()) {
        RptChart->setKeyRange(0, RateChart::kWindow);
    } else {
        const uint32_t count = APInfo().PortStats.snapshot(engine_->rxPort()).SampleCount;
        if (count >= 61)
            RptChart->setKeyRange(0, count);
    }
    RptChart->replot();
}
