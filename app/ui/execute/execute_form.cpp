// The test panel's window: places, wiring and the handlers, each a few lines over the engine
// and the core's texts.
#include "ui/execute/execute_form.h"

#include "core/execute/result_tables.h"
#include "core/reports/chart_colors.h"
#include "core/reports/rate_scale.h"
#include "core/shell/ap_info.h"
#include "core/shell/message_box.h"
#include "core/shell/tester_api.h"
#include "core/verdict/verdict_output.h"
#include "ui/execute/progress_form.h"
#include "widgets/latency_chart.h"
#include "widgets/place.h"
#include "widgets/rate_chart.h"
#include "widgets/results_panel.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

using namespace qx::app;

namespace {

// Places as designed: the client area's controls, the axis controls in their groups.
constexpr Place kPlaces[] = {
    {"ToolBar1", 0, 0, 969, 26},
    {"lblTxPort", 19, 40, 90, 14},
    {"lblRxPort", 270, 40, 90, 14},
    {"Label1", 386, 38, 58, 14},
    {"edtStartTime", 447, 34, 145, 21},
    {"Label4", 612, 38, 72, 14},
    {"edtElapsedTime", 687, 34, 64, 21},
    {"ASGTx", 16, 56, 250, 214},
    {"ASGRx", 265, 56, 331, 214},
    {"ASGLatency", 595, 56, 158, 214},
    {"GroupBox1", 753, 4, 183, 149},
    {"VRotary", 8, 18, 167, 125},
    {"GroupBox2", 753, 153, 183, 65},
    {"rbRealTime", 10, 20, 80, 20},
    {"rbElapsedTime", 10, 40, 100, 20},
    {"GroupBox3", 753, 218, 183, 50},
    {"chkFullRange", 10, 20, 120, 20},
    {"RptChart", 16, 272, 579, 317},
    {"LChart", 597, 272, 342, 317},
    {"StatusBar1", 0, 595, 969, 20},
    // Free space of the tool bar's row, right above the elapsed time.
    {"Label5", 583, 6, 101, 14},
    {"edtRemainingTime", 687, 3, 64, 21},
};

// The "Log" folder under the start directory, where the save dialog opens; it is not created here.
QString LogFolder() {
    return QDir(QString::fromStdString(APInfo().StartDir)).filePath(QStringLiteral("Log"));
}

} // namespace

// Order matters: controls first, because connectEngine touches them; then the colour subscription,
// the engine, and only then the initial state, which needs the engine.
TTorvoQoSExecuteForm::TTorvoQoSExecuteForm(QWidget* parent) : QWidget(parent) {
    setObjectName("TTorvoQoSExecuteForm");
    setWindowTitle("Test Panel");
    // The designed font where it exists, else one of its width.
    QFont panelFont;
    panelFont.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Arial"),
                           QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans")});
    panelFont.setPointSize(8);
    setFont(panelFont);
    // Defaults: the real library and a clock the form owns; setTesterApi and setRunClock can later
    // point at others, which their callers keep alive.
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
    RptChart->setPanning(false);
    // Replaceable through setSaveChooser; this default opens the ordinary dialog and returns "" on
    // cancel.
    chooseSaveFile_ = [](QWidget* parent, const QString& folder) {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("Save"), folder,
                                            QStringLiteral("log file (*.csv)"));
    };
}

TTorvoQoSExecuteForm::~TTorvoQoSExecuteForm() {
    UnsubscribeChartColors(colorToken_);
}

void TTorvoQoSExecuteForm::setTesterApi(TesterApi& api) {
    // A busy engine is never replaced, so a running test is not destroyed under its own signals.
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

// Replaces any earlier engine; destroying the old one drops its connections, so each engine's
// signals are wired exactly once by connectEngine.
void TTorvoQoSExecuteForm::makeEngine() {
    auto& info = APInfo();
    engine_ =
        std::make_unique<ExecuteEngine>(info.PortStats, info.DecoderInputs, *tester_, *clock_);
    connectEngine();
}

void TTorvoQoSExecuteForm::createControls() {
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setIconSize(QSize(18, 18));
    // Builds one tool button: the tooltip doubles as the accessible name, focus comes only by Tab,
    // and a click calls the given member handler.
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
    // Stays down during a run: tbReadCtrClick presses it; stop, refusal and the end of a run
    // release it.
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
    lblTxPort->setObjectName("lblTxPort");
    lblRxPort = new QLabel(QStringLiteral("Port B"), this);
    lblRxPort->setObjectName("lblRxPort");
    for (QLabel* l : {lblTxPort, lblRxPort})
        l->setFont(bold);
    // The caption label is created as a child but not returned; it is positioned later by its
    // object name, as Label1, Label4 or Label5 in kPlaces.
    auto timeField = [this](const char* labelName, const char* caption, const char* name) {
        auto* l = new QLabel(QString::fromLatin1(caption), this);
        l->setObjectName(labelName);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setReadOnly(true);
        e->setAccessibleName(QString::fromLatin1(caption));
        return e;
    };
    edtStartTime = timeField("Label1", "Start Time", "edtStartTime");
    edtElapsedTime = timeField("Label4", "Elapsed Time", "edtElapsedTime");
    edtRemainingTime = timeField("Label5", "Remaining Time", "edtRemainingTime");

    results_ = new ResultsPanel(this);
    results_->setColumnWidths({62, 94, 92}, {62, 94, 88, 85}, {52, 104});
    // Both sources read engine_ when called, not when set, so they follow an engine replaced by
    // makeEngine; the count is the receive port's sample count.
    results_->setSources({[this](bool elapsed) { return timeLabels(elapsed); },
                          [this] {
                              return static_cast<int>(
                                  APInfo().PortStats.snapshot(engine_->rxPort()).SampleCount);
                          }});
    // The public pointers alias the results panel's controls; the panel still owns them.
    ASGTx = results_->ASGTx;
    ASGRx = results_->ASGRx;
    ASGLatency = results_->ASGLatency;
    VRotary = results_->VRotary;
    rbRealTime = results_->rbRealTime;
    rbElapsedTime = results_->rbElapsedTime;
    chkFullRange = results_->chkFullRange;
    RptChart = results_->RptChart;
    LChart = results_->LChart;

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    // Two fixed 50-pixel panels come first; the run-end line added afterwards with stretch 1 takes
    // the rest of the bar.
    for (int i = 0; i < 2; ++i) {
        auto* panel = new QLabel(StatusBar1);
        panel->setFixedWidth(50);
        StatusBar1->addWidget(panel);
    }
    createRunEndLine();
    // Runs after every control named in kPlaces exists and has its object name.
    placeControls(this, kPlaces);
    results_->fitToPlaces();
    // 615 is the status bar's bottom: it sits at y 595 with height 20.
    setMinimumSize(945, 615);
}

void TTorvoQoSExecuteForm::connectEngine() {
    ExecuteEngine* e = engine_.get();
    // Port number 1 shows "Port A"; any other number shows "Port B".
    connect(e, &ExecuteEngine::runStarting, this, [this](int tx, int rx) {
        lblTxPort->setText(tx == 1 ? QStringLiteral("Port A") : QStringLiteral("Port B"));
        lblRxPort->setText(rx == 1 ? QStringLiteral("Port A") : QStringLiteral("Port B"));
        // Full range is unchecked and its handler run before the box is locked, so the run starts
        // on the normal axis.
        chkFullRange->setChecked(false);
        results_->chkFullRangeClick();
        chkFullRange->setEnabled(false);
        emit testCfgCommandEnabled(false);
        RptChart->setPanning(false);
        edtElapsedTime->clear();
        edtStartTime->clear();
        edtRemainingTime->clear();
        resetResults();
    });
    connect(e, &ExecuteEngine::setupStarted, this, [this] {
        // progress_ is a QPointer, so a progress window destroyed elsewhere reads as null and the
        // step is skipped.
        if (TTorvoQoSProgressBarForm* p = progress_)
            p->ShowProgress(225, 225, 423, 52, 20);
    });
    connect(e, &ExecuteEngine::setupStep, this, [this](int position, const QString& text) {
        if (TTorvoQoSProgressBarForm* p = progress_)
            p->StepProgress(position, text);
    });
    connect(e, &ExecuteEngine::waitSecondsLeft, this, [this](int seconds) {
        // Wait countdowns reach the progress window only during set-up; waits in any other state
        // are not shown there.
        if (TTorvoQoSProgressBarForm* p = progress_;
            p && engine_->state() == ExecuteEngine::State::SettingUp)
            p->ShowSecondsLeft(seconds);
    });
    connect(e, &ExecuteEngine::setupFinished, this, [this] {
        if (TTorvoQoSProgressBarForm* p = progress_)
            p->CloseProgress();
    });
    connect(e, &ExecuteEngine::runStarted, this,
            [this](const QString& text) { edtStartTime->setText(text); });
    connect(e, &ExecuteEngine::runSecondsLeft, this, [this](int seconds) {
        edtRemainingTime->setText(ElapsedTimeText(static_cast<uint32_t>(seconds)));
    });
    connect(e, &ExecuteEngine::sampleTaken, this, [this](const Sample& s) {
        PlotSample(s);
        FillResultTables(s);
    });
    // resetResults only empties the charts, so both are replotted here to show the emptied state
    // at once.
    connect(e, &ExecuteEngine::cleared, this, [this] {
        resetResults();
        RptChart->replot();
        LChart->replot();
    });
    // The Test Configuration command stays disabled after a stop; only finished (afterRun) enables
    // it again.
    connect(e, &ExecuteEngine::stopped, this, [this] {
        chkFullRange->setEnabled(true);
        RptChart->setPanning(true);
        tbReadCtr->setChecked(false);
    });
    // finished also reaches showRunEnd through connectRunEnd; Qt calls the slots in connection
    // order, so afterRun runs first.
    connect(e, &ExecuteEngine::finished, this, &TTorvoQoSExecuteForm::afterRun);
    connectRunEnd(e);
}

// The end of a run in one line in the status bar, non-modal: where the report went and the
// verdict under the DUT profile last chosen in the QoS Verdict window; a click opens that window.
void TTorvoQoSExecuteForm::createRunEndLine() {
    lblRunEnd = new QLabel(StatusBar1);
    lblRunEnd->setObjectName("lblRunEnd");
    lblRunEnd->setTextFormat(Qt::RichText);
    lblRunEnd->setToolTip(QStringLiteral("Open the QoS Verdict window"));
    StatusBar1->addWidget(lblRunEnd, 1);
    connect(lblRunEnd, &QLabel::linkActivated, this, [this] { emit verdictRequested(); });
}

void TTorvoQoSExecuteForm::connectRunEnd(ExecuteEngine* e) {
    // Runs after the runStarting slot above, since it is connected later: each start clears the
    // stopped flag and the last run's line.
    connect(e, &ExecuteEngine::runStarting, this, [this] {
        runStopped_ = false;
        lblRunEnd->clear();
    });
    connect(e, &ExecuteEngine::stopped, this, [this] { runStopped_ = true; });
    connect(e, &ExecuteEngine::finished, this, &TTorvoQoSExecuteForm::showRunEnd);
}

void TTorvoQoSExecuteForm::showRunEnd() {
    // An empty report means nothing to summarise, and the line keeps the cleared state it got at
    // runStarting.
    if (engine_->reportLines().isEmpty()) // the run never began
        return;
    const auto& info = APInfo();
    const qx::cli::RunEndLine line =
        qx::cli::RunEndSummary(engine_->config(), engine_->reportLines(), engine_->lastReportPath(),
                               QString::fromStdString(info.StartDir), info.DutProfile, runStopped_);
    // One colour when honoured has no value (no verdict), another when it is true and a third when
    // it is false.
    const char* color = !line.honoured ? "#000080" : *line.honoured ? "#008000" : "#C00000";
    // The text is escaped because the label shows rich text; any click on the link emits
    // verdictRequested, whatever its href.
    lblRunEnd->setText(QStringLiteral("<a href=\"verdict\" style=\"color:%1\">%2</a>")
                           .arg(QLatin1String(color), line.text.toHtmlEscaped()));
}

// Shows zero time remaining and makes the start button, full range, panning and the Test
// Configuration command usable again.
void TTorvoQoSExecuteForm::afterRun() {
    edtRemainingTime->setText(ElapsedTimeText(0));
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

// Cleared texts sized to the configured number of streams.
void TTorvoQoSExecuteForm::ClearResultTables() {
    showTables(ClearedResultTables(APInfo().Cfg.NumOfStream));
}

// The panel's rows start at 1: table row r goes to panel row r + 1 for r from 0 to kResultRows -
// 1.
void TTorvoQoSExecuteForm::showTables(const ResultTableTexts& t) {
    for (int r = 0; r < kResultRows; ++r) {
        const auto i = static_cast<size_t>(r);
        results_->setRow(r + 1, t.tx[i], t.rx[i], t.latency[i]);
    }
}

void TTorvoQoSExecuteForm::tbReadCtrClick() {
    // Pressed before the checks; refuseStart releases it again.
    tbReadCtr->setChecked(true);
    auto& info = APInfo();
    // Only an idle engine is checked here; a busy one gets the start call and refuses it itself.
    if (!engine_->busy())
        if (const std::optional<NothingToMeasure> why = CheckMeasurable(info.Cfg))
            return refuseStart(*why);
    // Demo mode, start directory and report identity are set again on each start, so they follow
    // any changes in APInfo.
    engine_->setDemoMode(info.DemoMode != 0);
    engine_->setStartDir(QString::fromStdString(info.StartDir));
    engine_->setReportIdentity({QString::fromStdString(info.TesterMAC),
                                QString::fromStdString(info.Device.hwVersion()),
                                QString::fromStdString(info.APVersion)});
    engine_->start(info.Cfg); // refused while a run, stopped or not, has not ended
}

// Nothing to measure: no run, and the way to the configuration that is missing something.
void TTorvoQoSExecuteForm::refuseStart(const NothingToMeasure& why) {
    tbReadCtr->setChecked(false);
    // Yes sends the user to the Test Configuration command; No just leaves the panel idle.
    if (showMessage("Information", RefusedStartText(why), MessageButtons::YesNo) ==
        MessageAnswer::Yes)
        emit testCfgRequested();
}

void TTorvoQoSExecuteForm::tbStopCtrClick() {
    // Demo mode is refreshed before stopping as well; the controls are released at once instead of
    // waiting for the stopped signal.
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
    // "report" becomes "report.csv"; a name with any suffix, such as "report.txt", is kept as
    // given.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".csv");
    if (auto error = SaveReportLines(path, engine_->reportLines()))
        showMessage("Error", QStringLiteral("Cannot save %1: %2").arg(path, *error).toStdString());
}

void TTorvoQoSExecuteForm::FormShow() {
    // A load error is shown, but the colours are applied in either case.
    if (auto r = LoadChartColors(std::filesystem::path(APInfo().StartDir)); r.error)
        showMessage(*r.error);
    ApplyChartColors();
}

void TTorvoQoSExecuteForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FormShow();
}

void TTorvoQoSExecuteForm::FormClose() {
    // Stops even when idle, then hides the parent container if there is one, and the panel itself.
    tbStopCtrClick();
    if (parentWidget())
        parentWidget()->hide();
    hide();
}

void TTorvoQoSExecuteForm::closeEvent(QCloseEvent* event) {
    // The close is always accepted once the run is stopped and the panel hidden.
    FormClose();
    event->accept();
}

void TTorvoQoSExecuteForm::PlotSample(const Sample& s) {
    const TestConfig& cfg = engine_->config();
    std::array<double, RateChart::kStreams> rate{};
    std::array<bool, RateChart::kStreams> drawn{};
    // Rates go to the chart for every stream with a flag for whether the stream is drawn; latency
    // bars, numbered from 1, are set only for enabled streams, with 0 when the latency is not
    // valid.
    for (int i = 0; i < kStreamCount; ++i) {
        rate[i] = s.RxLineRate[i];
        drawn[i] = cfg.EnableStream[i] != 0;
        if (drawn[i])
            LChart->setLatency(i + 1, s.LatencyValid[i] ? s.Latency[i] : 0.0);
    }
    const int n = static_cast<int>(s.index);
    // The label format is chosen by the radio button at the moment of the sample, so switching
    // affects only later samples here.
    RptChart->addSample(n, rbRealTime->isChecked() ? s.RealTimeText : s.ElapsedTimeText, rate,
                        drawn);
    // Keeps the newest sample in view; queued replots merge repeated requests into one redraw.
    RptChart->scrollTo(n);
    RptChart->replot(QCustomPlot::rpQueuedReplot);
    LChart->replot(QCustomPlot::rpQueuedReplot);
    edtElapsedTime->setText(s.ElapsedTimeText);
}

void TTorvoQoSExecuteForm::FillResultTables(const Sample& s) {
    showTables(FormatResultTables(s, engine_->config()));
}

void TTorvoQoSExecuteForm::SelectStream(int row) {
    results_->SelectStream(row);
}

int TTorvoQoSExecuteForm::selectedStream() const {
    return results_->selectedStream();
}

void TTorvoQoSExecuteForm::ApplyChartColors() {
    results_->ApplyChartColors();
}

// The bottom axis's labels of the samples the rate chart keeps.
QStringList TTorvoQoSExecuteForm::timeLabels(bool elapsed) const {
    QStringList labels;
    const auto& times = engine_->sampleTimes();
    for (size_t i = static_cast<size_t>(RptChart->firstSample()); i < times.size(); ++i)
        labels << (elapsed ? ElapsedTimeText(times[i] - times[0]) : RealTimeText(times[i]));
    return labels;
}
