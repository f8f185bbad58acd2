// The benchmark window: places, wiring and the handlers, each a few lines over the benchmark
// engine and the core's benchmark texts.
#include "ui/benchmark/benchmark_form.h"

#include "core/benchmark/bench_texts.h"
#include "core/reports/chart_colors.h"
#include "core/shell/ap_info.h"
#include "core/shell/message_box.h"
#include "core/shell/tester_api.h"
#include "widgets/bench_chart.h"
#include "widgets/chart_file.h"
#include "widgets/place.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QTableWidget>

using namespace qx::app;
using namespace qx::app::bench;

namespace {

// Places: the set-up on the left, the trials on the right, the three charts below, the status
// line at the bottom.
constexpr QSize kClientSize(960, 614);
// Each entry is matched to a control by the objectName createControls gives it, so a renamed
// control also needs its entry renamed here; the check boxes are children of grpTests, so Qt reads
// their coordinates inside the group, not the window.
constexpr Place kPlaces[] = {
    {"grpTests", 8, 2, 420, 42},
    {"chkThroughput", 10, 17, 95, 20},
    {"chkLatency", 108, 17, 80, 20},
    {"chkLoss", 192, 17, 100, 20},
    {"chkBackToBack", 296, 17, 118, 20},
    {"lblSizes", 8, 53, 124, 16},
    {"edtSizes", 132, 50, 296, 21},
    {"lblDirection", 8, 79, 124, 16},
    {"cbDirection", 132, 76, 80, 21},
    {"lblTrial", 220, 79, 132, 16},
    {"edtTrial", 354, 76, 74, 21},
    {"lblResolution", 8, 105, 124, 16},
    {"edtResolution", 132, 102, 80, 21},
    {"lblWait", 220, 105, 132, 16},
    {"edtWait", 354, 102, 74, 21},
    {"lblLatencyTrials", 8, 131, 124, 16},
    {"edtLatencyTrials", 132, 128, 80, 21},
    {"lblLossStep", 220, 131, 132, 16},
    {"edtLossStep", 354, 128, 74, 21},
    {"lblBurstLength", 8, 157, 124, 16},
    {"edtBurstLength", 132, 154, 80, 21},
    {"lblBurstRepeats", 220, 157, 132, 16},
    {"edtBurstRepeats", 354, 154, 74, 21},
    {"chkLearning", 8, 180, 204, 20},
    {"lblEstimateCaption", 8, 207, 124, 16},
    {"lblEstimate", 132, 207, 296, 16},
    {"btnStart", 8, 230, 90, 25},
    {"btnStop", 104, 230, 90, 25},
    {"grdTrials", 438, 4, 514, 220},
    {"chkPercent", 438, 233, 200, 20},
    {"btnSaveChart", 752, 230, 97, 25},
    {"btnExportCsv", 855, 230, 97, 25},
    {"ThroughputChart", 8, 262, 312, 322},
    {"LatencyChart", 324, 262, 312, 322},
    {"LossChart", 640, 262, 312, 322},
    {"lblStatus", 8, 592, 944, 16},
};

// The headers and the widest text each column holds.
const char* const kTrialHeaders[kTrialColumns] = {"Test", "Size",     "Trial", "Offered %",
                                                  "Sent", "Received", "Lost",  "Latency us"};
// Sample texts used only to size the columns; each must be at least as wide as any text that
// column will hold, or the text gets cut off.
const char* const kTrialWidest[kTrialColumns] = {"throughput b-a", "1522",    "99",     "100.00",
                                                 "8928571",        "8928571", "892857", "1234.5"};

// Setting a buddy makes the '&' mnemonic in the label's text move the focus to that control, so
// each control must exist before its label is made.
QLabel* label(QWidget* parent, const char* name, const char* text, QWidget* buddy = nullptr) {
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->setObjectName(name);
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

// Returns the same pointer, so a widget can be created and named in one expression.
template <typename W> W* named(W* w, const char* name) {
    w->setObjectName(name);
    return w;
}

// The range is set before the value because QSpinBox starts with a range of 0 to 99, so setting a
// default of 120 first would clamp it to 99.
QSpinBox* spin(QWidget* parent, const char* name, int lo, int hi, int value) {
    auto* s = named(new QSpinBox(parent), name);
    s->setRange(lo, hi);
    s->setValue(value);
    s->setAlignment(Qt::AlignRight);
    return s;
}

// The lower bound is always 0; as in spin, the range comes before the value so the default is not
// clamped to QDoubleSpinBox's initial range.
QDoubleSpinBox* decimal(QWidget* parent, const char* name, double hi, double step, double value) {
    auto* s = named(new QDoubleSpinBox(parent), name);
    s->setRange(0, hi);
    s->setDecimals(2);
    s->setSingleStep(step);
    s->setValue(value);
    s->setAlignment(Qt::AlignRight);
    return s;
}

// Engine and core texts are std::string; fromStdString reads them as UTF-8.
QString q(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

// The order matters: tester_ and clock_ must be set before makeEngine dereferences them, and the
// controls must exist before connectEngine, the colour subscription and updateControls touch them.
TQoSBenchmarkForm::TQoSBenchmarkForm(QWidget* parent) : QWidget(parent) {
    setObjectName("TQoSBenchmarkForm");
    setWindowTitle("RFC 2544 Benchmarks");
    // The test panel's face where it exists, else one of its width.
    QFont f;
    // Qt uses the first of these families that is installed, so the fixed places fit whichever
    // face is found.
    f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Arial"),
                   QStringLiteral("Liberation Sans"), QStringLiteral("Nimbus Sans")});
    f.setPointSize(8);
    setFont(f);
    tester_ = &realTesterApi();
    ownClock_ = std::make_unique<QtRunClock>();
    clock_ = ownClock_.get();
    createControls();
    makeEngine();
    // The subscription calls applyChartColors whenever the shared chart colours change; the token
    // is kept for the unsubscribe in the destructor.
    colorToken_ = SubscribeChartColors([this] { applyChartColors(); });
    // Default file choosers; setSaveChooser and setCsvChooser replace them, so the save handlers
    // run without a real dialog.
    chooseChart_ = ChooseChartFile;
    chooseCsv_ = [](QWidget* parent, const QString& folder) {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("Save"), folder,
                                            QStringLiteral("csv file (*.csv)"));
    };
    updateControls();
}

TQoSBenchmarkForm::~TQoSBenchmarkForm() {
    // The colour subscription is dropped first, so no colour change can call back into a form that
    // is being destroyed.
    UnsubscribeChartColors(colorToken_);
    // The engine's stop commands go out before the clock and the library may go.
    if (engine_)
        engine_->stop();
}

void TQoSBenchmarkForm::setTesterApi(TesterApi& api) {
    // While a run is going the call is ignored without notice, so the running engine keeps its
    // tester.
    if (runInProgress())
        return;
    tester_ = &api;
    // The new engine replaces the old one, which is destroyed with its results; Qt drops the old
    // engine's connections with it, and makeEngine connects the new one.
    makeEngine();
}

void TQoSBenchmarkForm::setRunClock(RunClock& clock) {
    if (runInProgress())
        return;
    clock_ = &clock;
    makeEngine();
}

void TQoSBenchmarkForm::makeEngine() {
    auto& info = APInfo();
    // The engine reads the program's port counters and decoder inputs from APInfo and drives the
    // tester and clock the form holds.
    engine_ = std::make_unique<Engine>(info.PortStats, info.DecoderInputs, *tester_, *clock_);
    connectEngine();
}

void TQoSBenchmarkForm::createControls() {
    setMinimumSize(kClientSize);
    resize(kClientSize);
    auto* grpTests = named(new QGroupBox(QStringLiteral("Tests"), this), "grpTests");
    chkThroughput = named(new QCheckBox(QStringLiteral("Throu&ghput"), grpTests), "chkThroughput");
    chkLatency = named(new QCheckBox(QStringLiteral("&Latency"), grpTests), "chkLatency");
    chkLoss = named(new QCheckBox(QStringLiteral("Fra&me loss"), grpTests), "chkLoss");
    chkBackToBack =
        named(new QCheckBox(QStringLiteral("&Back-to-back"), grpTests), "chkBackToBack");

    // A default-built Settings seeds every box, so the controls start out matching the engine's
    // defaults.
    const Settings defaults;
    edtSizes = named(new QLineEdit(this), "edtSizes");
    label(this, "lblSizes", "Frame si&zes (bytes):", edtSizes);
    cbDirection = named(new QComboBox(this), "cbDirection");
    cbDirection->addItem(QStringLiteral("A to B"), static_cast<int>(Directions::AtoB));
    cbDirection->addItem(QStringLiteral("B to A"), static_cast<int>(Directions::BtoA));
    cbDirection->addItem(QStringLiteral("Both ways"), static_cast<int>(Directions::Both));
    label(this, "lblDirection", "&Direction:", cbDirection);
    // The boxes take 0 and other values the checks refuse, so that a refusal says why.
    edtTrial = spin(this, "edtTrial", 0, 99999, defaults.trialSeconds);
    label(this, "lblTrial", "T&rial time (s):", edtTrial);
    edtResolution = decimal(this, "edtResolution", 100, 0.1, defaults.resolutionPct);
    label(this, "lblResolution", "R&esolution (% of line):", edtResolution);
    edtWait = spin(this, "edtWait", 0, 999999, defaults.waitAfterStopMs);
    label(this, "lblWait", "&Wait after stop (ms):", edtWait);
    edtLatencyTrials = spin(this, "edtLatencyTrials", 0, 99999, defaults.latencyTrials);
    label(this, "lblLatencyTrials", "Latenc&y trials:", edtLatencyTrials);
    edtLossStep = decimal(this, "edtLossStep", 100, 1, defaults.lossStepPct);
    label(this, "lblLossStep", "Loss ste&p (% of line):", edtLossStep);
    edtBurstLength = spin(this, "edtBurstLength", 0, 99999, defaults.backToBackSeconds);
    label(this, "lblBurstLength", "Burst le&ngth (s):", edtBurstLength);
    edtBurstRepeats = spin(this, "edtBurstRepeats", 0, 99999, defaults.backToBackRepeats);
    label(this, "lblBurstRepeats", "Burst repe&ats:", edtBurstRepeats);
    chkLearning =
        named(new QCheckBox(QStringLiteral("Learn&ing frames first"), this), "chkLearning");
    label(this, "lblEstimateCaption", "Expected duration:");
    lblEstimate = label(this, "lblEstimate", "");
    btnStart = named(new QPushButton(QStringLiteral("&Start"), this), "btnStart");
    btnStop = named(new QPushButton(QStringLiteral("St&op"), this), "btnStop");
    // All four tests and the learning frames start out switched on.
    for (QCheckBox* c : {chkThroughput, chkLatency, chkLoss, chkBackToBack, chkLearning})
        c->setChecked(true);

    grdTrials = named(new QTableWidget(0, kTrialColumns, this), "grdTrials");
    QStringList headers;
    for (const char* h : kTrialHeaders)
        headers << QString::fromLatin1(h);
    grdTrials->setHorizontalHeaderLabels(headers);
    grdTrials->verticalHeader()->hide();
    // The vertical header is hidden; the row height is set from the font so rows stay compact.
    grdTrials->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    grdTrials->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdTrials->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdTrials->setWordWrap(false);
    // Columns as wide as their widest text in the face the table gets, the last one to the end.
    const QFontMetrics m(font());
    // The last column is skipped because setStretchLastSection makes it fill the rest; 8 pixels of
    // padding go on top of the wider of the header and the sample text.
    for (int c = 0; c < kTrialColumns - 1; ++c)
        grdTrials->setColumnWidth(c, std::max(m.horizontalAdvance(QLatin1String(kTrialHeaders[c])),
                                              m.horizontalAdvance(QLatin1String(kTrialWidest[c]))) +
                                         8);
    grdTrials->horizontalHeader()->setStretchLastSection(true);
    grdTrials->setAccessibleName(QStringLiteral("Trials"));

    chkPercent =
        named(new QCheckBox(QStringLiteral("Throughput in % of line"), this), "chkPercent");
    btnSaveChart = named(new QPushButton(QStringLiteral("Sa&ve Chart"), this), "btnSaveChart");
    btnExportCsv = named(new QPushButton(QStringLiteral("E&xport CSV"), this), "btnExportCsv");
    ThroughputChart = named(new BenchChart(BenchChart::Kind::Throughput, this), "ThroughputChart");
    LatencyChart = named(new BenchChart(BenchChart::Kind::Latency, this), "LatencyChart");
    LossChart = named(new BenchChart(BenchChart::Kind::Loss, this), "LossChart");
    lblStatus = label(this, "lblStatus", "");
    // Plain text stops a failure reason that happens to look like markup from being shown as rich
    // text.
    lblStatus->setTextFormat(Qt::PlainText);
    placeControls(this, kPlaces);

    connect(btnStart, &QPushButton::clicked, this, &TQoSBenchmarkForm::btnStartClick);
    connect(btnStop, &QPushButton::clicked, this, &TQoSBenchmarkForm::btnStopClick);
    connect(btnSaveChart, &QPushButton::clicked, this, &TQoSBenchmarkForm::btnSaveChartClick);
    connect(btnExportCsv, &QPushButton::clicked, this, &TQoSBenchmarkForm::btnExportCsvClick);
    // Toggling only changes how the throughput chart is drawn, so it replots at once without
    // touching the engine.
    connect(chkPercent, &QCheckBox::toggled, this, [this](bool on) {
        ThroughputChart->setPercentOfLine(on);
        ThroughputChart->replot();
    });
    // The estimate follows every setting.
    for (QCheckBox* c : {chkThroughput, chkLatency, chkLoss, chkBackToBack, chkLearning})
        connect(c, &QCheckBox::toggled, this, &TQoSBenchmarkForm::updateEstimate);
    for (QSpinBox* s : {edtTrial, edtWait, edtLatencyTrials, edtBurstLength, edtBurstRepeats})
        connect(s, &QSpinBox::valueChanged, this, &TQoSBenchmarkForm::updateEstimate);
    for (QDoubleSpinBox* s : {edtResolution, edtLossStep})
        connect(s, &QDoubleSpinBox::valueChanged, this, &TQoSBenchmarkForm::updateEstimate);
    connect(edtSizes, &QLineEdit::textChanged, this, &TQoSBenchmarkForm::updateEstimate);
    connect(cbDirection, &QComboBox::currentIndexChanged, this, &TQoSBenchmarkForm::updateEstimate);
}

// Runs after every makeEngine, so the handlers always belong to the current engine and read its
// state through engine_.
void TQoSBenchmarkForm::connectEngine() {
    Engine* e = engine_.get();
    connect(e, &Engine::stateChanged, this, [this](State) { updateControls(); });
    connect(e, &Engine::trialStarted, this,
            [this](Test t, int size, Direction d, int number, double pct) {
                // The trial's text is kept in trialText_ so that progress signals between trials
                // can repeat it with a fresh time.
                trialText_ = q(TrialStartText(t, size, d, number, pct));
                lblStatus->setText(progressText());
            });
    connect(e, &Engine::trialFinished, this, [this](const Trial& t) {
        addTrialRow(t);
        trialText_ = q(TrialDoneText(t));
        lblStatus->setText(progressText());
    });
    connect(e, &Engine::resultReady, this, [this](const Result&) { showResults(); });
    connect(e, &Engine::progress, this,
            [this](qint64, qint64) { lblStatus->setText(progressText()); });
    // The outcome text replaces the progress line; updateControls afterwards replaces it only when
    // a demo-mode or test-panel reason applies.
    connect(e, &Engine::finished, this, [this](Outcome outcome, const QString& reason) {
        const QString took = q(DurationText(engine_->elapsedMs()));
        switch (outcome) {
        case Outcome::Completed:
            lblStatus->setText(QStringLiteral("Completed in %1.").arg(took));
            break;
        case Outcome::Stopped:
            lblStatus->setText(
                QStringLiteral("Stopped after %1; the results so far are shown.").arg(took));
            break;
        case Outcome::Failed:
            lblStatus->setText(QStringLiteral("Failed after %1: %2.").arg(took, reason));
            break;
        }
        showResults();
        updateControls();
    });
}

// While the engine is setting up, trialText_ is not yet meaningful, so a fixed phrase goes before
// the time, giving for example "Setting up: media and learning frames  |  <elapsed> of about
// <estimate>".
QString TQoSBenchmarkForm::progressText() const {
    const QString time =
        QStringLiteral("%1 of about %2")
            .arg(q(DurationText(engine_->elapsedMs())), q(DurationText(engine_->estimatedMs())));
    if (engine_->state() == State::SettingUp)
        return QStringLiteral("Setting up: media and learning frames  |  ") + time;
    return trialText_ + QStringLiteral("  |  ") + time;
}

// What can be used now: the set-up while idle, Stop while running; Start not in demo mode nor
// while the test panel runs, and the status line says why.
void TQoSBenchmarkForm::updateControls() {
    // benchmarkRunning is emitted only when the busy state really changes, so repeated
    // stateChanged signals do not notify the main window twice.
    const bool busy = runInProgress();
    if (busy != running_) {
        running_ = busy;
        emit benchmarkRunning(busy);
    }
    const bool demo = APInfo().DemoMode != 0;
    for (QWidget* w : std::initializer_list<QWidget*>{
             chkThroughput, chkLatency, chkLoss, chkBackToBack, edtSizes, cbDirection, edtTrial,
             edtResolution, edtWait, edtLatencyTrials, edtLossStep, edtBurstLength, edtBurstRepeats,
             chkLearning})
        w->setEnabled(!busy);
    btnStart->setEnabled(!busy && !demo && !testPanelRunning_);
    btnStop->setEnabled(busy);
    // Save Chart and Export CSV follow the engine's results, not the run state, so they stay
    // usable after a stopped or failed run that produced some results.
    const bool results = !engine_->results().results.empty();
    btnSaveChart->setEnabled(results);
    btnExportCsv->setEnabled(results);
    // While running, the status line belongs to the progress texts and is left alone.
    if (busy)
        return;
    QString why;
    if (demo)
        why = QStringLiteral("Demo mode: the benchmarks measure a device through the tester, "
                             "and there is none in demo mode.");
    else if (testPanelRunning_)
        why = QStringLiteral("The Test Panel's run is going: the benchmarks can start when it "
                             "has ended.");
    btnStart->setToolTip(why);
    // Only the two reason texts are cleared when their cause has gone, so a "Completed in …" or
    // "Failed after …" line survives.
    if (!why.isEmpty())
        lblStatus->setText(why);
    else if (lblStatus->text().startsWith(QStringLiteral("Demo mode")) ||
             lblStatus->text().startsWith(QStringLiteral("The Test Panel")))
        lblStatus->clear();
}

// The flag is stored first because updateControls reads it to enable or disable Start.
void TQoSBenchmarkForm::setTestPanelRunning(bool running) {
    testPanelRunning_ = running;
    updateControls();
}

std::optional<Settings> TQoSBenchmarkForm::settingsFromControls(std::string& error) const {
    Settings s;
    s.throughput = chkThroughput->isChecked();
    s.latency = chkLatency->isChecked();
    s.loss = chkLoss->isChecked();
    s.backToBack = chkBackToBack->isChecked();
    // A field that is empty or holds only blanks keeps the default-built Settings' frame sizes.
    if (!edtSizes->text().trimmed().isEmpty()) {
        auto sizes = ParseFrameSizeList(edtSizes->text().toStdString());
        if (auto* e = std::get_if<std::string>(&sizes)) {
            // The parser's message gets a prefix, for example "frame sizes: " followed by the
            // reason, which both the estimate and the start refusal show.
            error = "frame sizes: " + *e;
            return std::nullopt;
        }
        s.frameSizes = std::get<std::vector<int>>(sizes);
    }
    // The direction comes from the item's data, not its index, so reordering the combo items keeps
    // the mapping.
    s.directions = static_cast<Directions>(cbDirection->currentData().toInt());
    s.trialSeconds = edtTrial->value();
    s.learning = chkLearning->isChecked();
    s.waitAfterStopMs = edtWait->value();
    s.resolutionPct = edtResolution->value();
    s.latencyTrials = edtLatencyTrials->value();
    s.lossStepPct = edtLossStep->value();
    s.backToBackSeconds = edtBurstLength->value();
    s.backToBackRepeats = edtBurstRepeats->value();
    return s;
}

void TQoSBenchmarkForm::updateEstimate() {
    std::string error;
    const std::optional<Settings> s = settingsFromControls(error);
    if (!s) {
        // An unreadable size list shows the error instead of a time, as "- (frame sizes: …)".
        lblEstimate->setText(QStringLiteral("- (%1)").arg(q(error)));
        return;
    }
    // The estimate depends on the program's test configuration as well as the controls, so it is
    // also refreshed on each show.
    const Settings::Duration d = s->estimateDuration(APInfo().Cfg);
    // The typical DUT's time, between that of one that loses nothing and the longest.
    lblEstimate->setText(QStringLiteral("%1 (%2 to %3)")
                             .arg(q(DurationText(d.expectedMs)), q(DurationText(d.shortestMs)),
                                  q(DurationText(d.boundMs))));
}

// An empty size list is RFC 2544's sizes for the configuration's stream, which the empty field
// shows.
void TQoSBenchmarkForm::showDefaultSizes() {
    // The placeholder appears only while the field is empty and lists the default sizes for the
    // stream the configuration gives, tagged or not.
    edtSizes->setPlaceholderText(
        q(FrameSizeListText(Settings::defaultFrameSizes(BenchStreamOf(APInfo().Cfg).tagged))));
}

void TQoSBenchmarkForm::refuse(const std::string& why) {
    showMessage("Error", "The benchmarks cannot start:\n" + why);
}

void TQoSBenchmarkForm::btnStartClick() {
    // The enabled check is needed because the handler is public and may be called without a click;
    // it keeps demo mode and a running test-panel run from starting a benchmark.
    if (runInProgress() || !btnStart->isEnabled())
        return;
    std::string error;
    const std::optional<Settings> s = settingsFromControls(error);
    if (!s)
        return refuse(error);
    const TestConfig& cfg = APInfo().Cfg;
    const std::vector<std::string> bad = s->validate(cfg);
    if (!bad.empty()) {
        std::string lines;
        for (const std::string& b : bad)
            lines += (lines.empty() ? "" : "\n") + b;
        return refuse(lines);
    }
    // The grid and trial text are cleared only after the settings passed every check, so a refused
    // start keeps the previous run's trials in view.
    grdTrials->setRowCount(0);
    trialText_.clear();
    if (!engine_->start(*s, cfg))
        return refuse(engine_->lastError().toStdString());
    // The charts are redrawn from whatever results the engine holds once it has started.
    showResults();
    lblStatus->setText(progressText());
}

void TQoSBenchmarkForm::btnStopClick() {
    engine_->stop();
}

void TQoSBenchmarkForm::addTrialRow(const Trial& t) {
    // Whether the run goes both ways comes from the settings the engine recorded for the run, not
    // from the current combo box.
    const bool both = engine_->results().settings.directions == Directions::Both;
    const auto texts = TrialRowTexts(t, both);
    const int row = grdTrials->rowCount();
    grdTrials->insertRow(row);
    for (int c = 0; c < kTrialColumns; ++c) {
        auto* item = new QTableWidgetItem(q(texts[static_cast<size_t>(c)]));
        item->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter
                                      : Qt::AlignRight | Qt::AlignVCenter);
        // Column 6 is "Lost": any lost frame turns it red.
        if (c == 6 && t.lost > 0)
            item->setForeground(QColor(192, 0, 0));
        // A trial cut short by a stop counts for no search: greyed, and its tip says so.
        if (t.stopped) {
            // This is set after the red colour, so a stopped trial is grey in every column, the
            // Lost cell included.
            item->setForeground(QColor(128, 128, 128));
            item->setToolTip(QStringLiteral("Stopped: not counted"));
        }
        grdTrials->setItem(row, c, item);
    }
    grdTrials->scrollToBottom();
}

void TQoSBenchmarkForm::showResults() {
    const Results& r = engine_->results();
    for (BenchChart* c : {ThroughputChart, LatencyChart, LossChart}) {
        c->showResults(r);
        // A queued replot is carried out once from the event loop, so several updates in a row
        // draw each chart only once.
        c->replot(QCustomPlot::rpQueuedReplot);
    }
    const bool any = !r.results.empty();
    btnSaveChart->setEnabled(any);
    btnExportCsv->setEnabled(any);
}

void TQoSBenchmarkForm::applyChartColors() {
    for (BenchChart* c : {ThroughputChart, LatencyChart, LossChart}) {
        c->applyColors(chartColors());
        c->replot(QCustomPlot::rpQueuedReplot);
    }
}

// The charts are laid out left to right at their current sizes, so three 312 by 322 charts give a
// 936 by 322 picture; any chart shorter than the tallest leaves the panel colour below it.
QImage TQoSBenchmarkForm::chartPicture() const {
    const BenchChart* charts[] = {ThroughputChart, LatencyChart, LossChart};
    int width = 0, height = 0;
    for (const BenchChart* c : charts) {
        width += c->width();
        height = std::max(height, c->height());
    }
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(QColor::fromRgb(ColorRefToRgb(chartColors().PanelColor)));
    QPainter painter(&picture);
    int x = 0;
    for (const BenchChart* c : charts) {
        // toPixmap is not a const member of the chart, hence the cast; it renders the chart as it
        // is shown now.
        painter.drawPixmap(x, 0, const_cast<BenchChart*>(c)->toPixmap());
        x += c->width();
    }
    return picture;
}

void TQoSBenchmarkForm::btnSaveChartClick() {
    const QString folder = q(StartPath("/Plot/"));
    // The folder is created first so the dialog can open in it even on the first save.
    QDir().mkpath(folder);
    bool jpeg = false;
    // The chooser returns an empty name for cancel and sets jpeg when the user picks that format.
    const QString name = chooseChart_(this, folder, jpeg);
    if (name.isEmpty())
        return;
    const QString error = SaveChartPicture(chartPicture(), name, jpeg);
    if (!error.isEmpty())
        showMessage("Error", error.toStdString());
}

void TQoSBenchmarkForm::btnExportCsvClick() {
    const QString folder = q(StartPath("/Log/"));
    QDir().mkpath(folder);
    QString path = chooseCsv_(this, folder);
    if (path.isEmpty())
        return;
    // A name without an extension gets ".csv", so "run" becomes "run.csv" while "run.txt" is kept
    // as it is.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".csv");
    const std::string csv = ResultsCsv(engine_->results());
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a short
    // write or a failed commit leaves any earlier file in place; the size check catches a write
    // that stops early.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(csv.data(), static_cast<qint64>(csv.size())) !=
            static_cast<qint64>(csv.size()) ||
        !file.commit())
        showMessage(
            "Error",
            QStringLiteral("Cannot save %1: %2").arg(path, file.errorString()).toStdString());
}

void TQoSBenchmarkForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The colours are reloaded from the start directory on every show; a load error is reported,
    // and the charts are then coloured with whatever colours chartColors gives.
    if (auto r = LoadChartColors(std::filesystem::path(APInfo().StartDir)); r.error)
        showMessage(*r.error);
    applyChartColors();
    // The configuration may have changed while the window was hidden, so the default sizes,
    // estimate and enabled state are all worked out again.
    showDefaultSizes();
    updateEstimate();
    updateControls();
}

// The parent, such as the frame window that holds the form, is hidden before the form itself.
void TQoSBenchmarkForm::FormClose() {
    engine_->stop();
    if (parentWidget())
        parentWidget()->hide();
    hide();
}

void TQoSBenchmarkForm::closeEvent(QCloseEvent* event) {
    FormClose();
    // The event is accepted after FormClose has already stopped any run and hidden the window.
    event->accept();
}
