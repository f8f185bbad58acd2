/*
 * A verdict window that judges whether a run honoured its priorities. The sources combo offers the
 * Test Panel's current run, the open reports and a chosen report file. The profile combo and the
 * tolerance shape the VerdictOptions. judge() builds those options, gets a verdict from
 * VerdictOfReportLines or JudgeQos, and fills the stream table and verdict labels, or shows an
 * error instead. Every VerdictSources callback is checked before it is called. A missing callback
 * counts as no run, no reports, no file or the default configuration. Each user choice rebuilds
 * its combo and judges again.
 */
#include "ui/verdict/verdict_form.h"

#include "core/shell/ap_info.h"
#include "core/verdict/dut_profile.h"
#include "core/verdict/report_samples.h"
#include "widgets/mdi_child.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace qx::cli {

namespace {

// Stored as item data in cbSource and dispatched on in judge. An empty combo yields 0, which
// matches none of these values.
enum SourceKind { kCurrentRun = 1, kReport = 2, kOther = 3 };

// The queue column comes last in the model and is shown after CoS, and only under a profile
// other than the default, where the queue is not the priority.
const char* const kColumns[] = {
    "Stream",           "CoS",    "Offered (Mb/s)", "Expected (Mb/s)", "Measured (Mb/s)",
    "Deviation (Mb/s)", "Result", "Queue"};
// These are model indices. The queue column sits at visual position 2, but setItem still uses
// these indices.
constexpr int kQueueColumn = 7;
constexpr int kResultColumn = 6;

// The profile list's last entry: it asks for a file.
const QString kProfileFileItem = QStringLiteral("Profile file...");

QString mbps(double v) {
    // Two decimals, e.g. 9.5 gives "9.50".
    return QString::number(v, 'f', 2);
}

// "+0.00", never "-0.00", for a deviation that rounds to nothing.
QString deviation(double v) {
    // Rounds to hundredths first: -0.004 becomes -0.0, which compares equal to 0, so "+0.00" is
    // printed.
    const double r = std::round(v * 100) / 100;
    return QString::asprintf("%+.2f", r == 0 ? 0.0 : r);
}

std::vector<std::string> toLines(const QStringList& lines) {
    std::vector<std::string> out;
    for (const QString& l : lines)
        out.push_back(l.toStdString());
    return out;
}

} // namespace

TQoSVerdictForm::TQoSVerdictForm(VerdictSources sources, QWidget* parent)
    : QWidget(parent), sources_(std::move(sources)) {
    setObjectName("TQoSVerdictForm");
    setWindowTitle("QoS Verdict");
    auto* top = new QHBoxLayout;
    auto* lblSource = new QLabel("&Source:");
    cbSource = new QComboBox;
    cbSource->setObjectName("cbSource");
    cbSource->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    lblSource->setBuddy(cbSource);
    auto* lblTolerance = new QLabel("&Tolerance (% of line):");
    edtTolerance = new QDoubleSpinBox;
    edtTolerance->setObjectName("edtTolerance");
    // Percent of the line, from 0.1 to 100, with one decimal and steps of 0.5.
    edtTolerance->setRange(0.1, 100);
    edtTolerance->setDecimals(1);
    edtTolerance->setSingleStep(0.5);
    edtTolerance->setValue(kDefaultTolerancePct);
    lblTolerance->setBuddy(edtTolerance);
    btnJudge = new QPushButton("&Judge");
    btnJudge->setObjectName("btnJudge");
    // The profile goes in the source's row, which has room to spare, so the table keeps its
    // height; its description goes next to the verdict.
    auto* lblProfileCaption = new QLabel("DUT &profile:");
    cbProfile = new QComboBox;
    cbProfile->setObjectName("cbProfile");
    cbProfile->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    cbProfile->setMaximumWidth(200);
    lblProfileCaption->setBuddy(cbProfile);
    lblProfile = new QLabel;
    lblProfile->setObjectName("lblProfile");
    top->addWidget(lblSource);
    top->addWidget(cbSource, 1);
    top->addWidget(lblProfileCaption);
    top->addWidget(cbProfile);
    top->addWidget(lblTolerance);
    top->addWidget(edtTolerance);
    top->addWidget(btnJudge);

    // One table column per entry of kColumns, eight in all.
    grdStreams = new QTableWidget(0, static_cast<int>(std::size(kColumns)));
    grdStreams->setObjectName("grdStreams");
    QStringList headers;
    for (const char* c : kColumns)
        headers << c;
    grdStreams->setHorizontalHeaderLabels(headers);
    grdStreams->verticalHeader()->hide();
    grdStreams->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdStreams->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdStreams->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Moving the queue column's section to visual index 2 places it right after CoS; the column
    // stays hidden until showVerdict decides to show it.
    grdStreams->horizontalHeader()->moveSection(kQueueColumn, 2);
    grdStreams->setColumnHidden(kQueueColumn, true);
    // The result column takes the room left, wherever the queue column is shown.
    grdStreams->horizontalHeader()->setSectionResizeMode(kResultColumn, QHeaderView::Stretch);

    lblVerdict = new QLabel;
    lblVerdict->setObjectName("lblVerdict");
    QFont big = lblVerdict->font();
    big.setBold(true);
    // The program sets its font in pixels, and then the point size is unset (-1).
    if (big.pixelSize() > 0)
        big.setPixelSize(qRound(big.pixelSize() * 1.3));
    else
        big.setPointSizeF(big.pointSizeF() * 1.3);
    lblVerdict->setFont(big);
    lblDetail = new QLabel;
    lblDetail->setObjectName("lblDetail");
    lblDetail->setWordWrap(true);
    btnClose = new QPushButton("&Close");
    btnClose->setObjectName("btnClose");
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblVerdict, 1);
    bottom->addWidget(lblProfile);
    bottom->addWidget(btnClose);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grdStreams, 1);
    layout->addWidget(lblDetail);
    layout->addLayout(bottom);

    connect(btnJudge, &QPushButton::clicked, this, &TQoSVerdictForm::judge);
    // Only hides the window, the MDI sub window when there is one, so the form and its choices
    // survive.
    connect(btnClose, &QPushButton::clicked, this, [this] {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->hide();
        else
            hide();
    });
    // activated fires only on a user's choice, even of the same item, so the setCurrentIndex calls
    // in fillProfiles and refreshSources do not re-enter these handlers.
    connect(cbSource, &QComboBox::activated, this, &TQoSVerdictForm::sourceChosen);
    connect(cbProfile, &QComboBox::activated, this, &TQoSVerdictForm::profileChosen);
    // An empty profile_ stands for the "default" profile.
    profile_ = sources_.savedProfile ? sources_.savedProfile() : QString();
    fillProfiles();
    // refreshSources ends with the first judge.
    refreshSources();
}

// Each entry's data is a profile name or a file path; the last entry carries empty data and stands
// for choosing a file.
void TQoSVerdictForm::fillProfiles() {
    cbProfile->clear();
    for (const std::string& name : DutProfileNames())
        cbProfile->addItem(QString::fromStdString(name), QString::fromStdString(name));
    const QString current = profile_.isEmpty() ? QStringLiteral("default") : profile_;
    // A profile_ that is not a known name is treated as a file path. It is listed by its file
    // name, e.g. "a/b/lab.prof" shows as "lab.prof", with the full path as its tooltip.
    if (cbProfile->findData(current) < 0) { // a file: by its name, the path in its tip
        cbProfile->addItem(QFileInfo(current).fileName(), current);
        cbProfile->setItemData(cbProfile->count() - 1, current, Qt::ToolTipRole);
    }
    cbProfile->addItem(kProfileFileItem, QString());
    // The current profile is found here, since it is a known name or was just added above.
    cbProfile->setCurrentIndex(cbProfile->findData(current));
}

void TQoSVerdictForm::profileChosen(int index) {
    // Empty data means the file entry; a cancelled or missing chooser leaves chosen empty and
    // profile_ unchanged.
    QString chosen = cbProfile->itemData(index).toString();
    if (chosen.isEmpty()) // "Profile file..."
        chosen = sources_.chooseProfile ? sources_.chooseProfile(this) : QString();
    // Only a new, non-empty choice is stored and saved; fillProfiles then moves the selection off
    // "Profile file..." back to the current profile.
    if (!chosen.isEmpty() && chosen != profile_) {
        profile_ = chosen;
        if (sources_.saveProfile)
            sources_.saveProfile(profile_);
    }
    fillProfiles();
    judge();
}

void TQoSVerdictForm::refreshSources() {
    cbSource->clear();
    cbSource->addItem("Current run of the Test Panel", kCurrentRun);
    // The list is rebuilt in this order: current run, open reports, the remembered other report if
    // it is not already open, then the file entry.
    const QStringList reports = sources_.openReports ? sources_.openReports() : QStringList();
    for (const QString& r : reports)
        cbSource->addItem(r, kReport);
    if (!otherReport_.isEmpty() && !reports.contains(otherReport_))
        cbSource->addItem(otherReport_, kReport);
    cbSource->addItem("Other report file...", kOther);
    // otherReport_ stays selected once picked, since it is always listed; otherwise the current
    // run is selected.
    cbSource->setCurrentIndex(otherReport_.isEmpty() ? 0 : cbSource->findText(otherReport_));
    judge();
}

void TQoSVerdictForm::sourceChosen(int index) {
    if (cbSource->itemData(index).toInt() == kOther) {
        const QString file = sources_.chooseReport ? sources_.chooseReport(this) : QString();
        // A cancelled or impossible choice falls back to the current run and judges it.
        if (file.isEmpty()) {
            cbSource->setCurrentIndex(0);
        } else {
            otherReport_ = file;
            // refreshSources judges by itself, hence the return, which avoids judging twice.
            refreshSources();
            return;
        }
    }
    judge();
}

void TQoSVerdictForm::judge() {
    VerdictOptions base;
    base.tolerancePct = edtTolerance->value();
    // The tolerance from the spin box is the base; the profile may add to it or fail. A failure
    // clears the profile description and shows the error.
    const auto profiled = VerdictOptionsForProfile(profile_.toStdString(), base);
    if (const auto* err = std::get_if<VerdictError>(&profiled)) {
        lblProfile->clear();
        showError(QString::fromStdString(err->text));
        return;
    }
    const VerdictOptions& opts = std::get<VerdictOptions>(profiled);
    lblProfile->setText(QString::fromStdString(qx::proto::DescribeEgressQueues(opts.dut)));
    const int kind = cbSource->currentData().toInt();
    // A placeholder that both judging branches overwrite; every other path returns first.
    std::variant<QosVerdict, VerdictError> verdict = VerdictError{};
    if (kind == kCurrentRun) {
        const auto run = sources_.currentRun ? sources_.currentRun() : std::nullopt;
        if (!run) {
            showError("No run in the Test Panel yet.");
            return;
        }
        verdict = VerdictOfReportLines(run->config, toLines(run->reportLines), opts);
        // This text is a prefix: showVerdict appends the numbers to it, while showError replaces
        // it.
        lblDetail->setText("The run's own configuration. ");
    } else if (kind == kReport) {
        // A report is named by its item text and is judged against the current test configuration,
        // or a default one, not a configuration of its own.
        const QString file = cbSource->currentText();
        const qx::app::TestConfig cfg =
            sources_.currentConfig ? sources_.currentConfig() : qx::app::TestConfig{};
        auto samples = ReadReportSamples(file.toStdString());
        if (auto* err = std::get_if<VerdictError>(&samples)) {
            showError(QString::fromStdString(err->text));
            return;
        }
        verdict = JudgeQos(cfg, std::get<std::vector<MeasuredSample>>(samples), opts);
        lblDetail->setText("Judged for the current test configuration. ");
    } else {
        // The file entry, or no valid entry (data 0): the table and labels keep what they show.
        return;
    }
    if (auto* err = std::get_if<VerdictError>(&verdict)) {
        showError(QString::fromStdString(err->text));
        return;
    }
    showVerdict(std::get<QosVerdict>(verdict));
}

void TQoSVerdictForm::showVerdict(const QosVerdict& v) {
    // The queue column is shown only when the profile's egress queues differ from the default
    // ones.
    grdStreams->setColumnHidden(kQueueColumn, v.options.dut == qx::proto::DefaultEgressQueues());
    grdStreams->setRowCount(static_cast<int>(v.streams.size()));
    int row = 0;
    for (const StreamVerdict& s : v.streams) {
        const StreamExpectation& e = s.expectation;
        // The texts follow the model column order 0 to 7; an untagged stream shows its priority
        // followed by "(untagged)".
        const QString texts[] = {
            QString::number(e.stream),
            e.tagged ? QString::number(e.priority) : QString("%1 (untagged)").arg(e.priority),
            mbps(e.offered),
            mbps(e.expected),
            mbps(s.measuredRx),
            deviation(s.deviation),
            s.pass ? QString("PASS") : "FAIL: " + QString::fromStdString(s.note),
            QString::number(e.queue)};
        for (int c = 0; c < static_cast<int>(std::size(texts)); ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            // Only the Result column is left-aligned and coloured green or red; the numbers are
            // right-aligned.
            item->setTextAlignment(c == kResultColumn ? Qt::AlignLeft | Qt::AlignVCenter
                                                      : Qt::AlignRight | Qt::AlignVCenter);
            if (c == kResultColumn)
                item->setForeground(s.pass ? QColor(0, 128, 0) : QColor(192, 0, 0));
            grdStreams->setItem(row, c, item);
        }
        ++row;
    }
    // For example, a freeShare of 0.75 prints as "Available 75.0 %".
    lblDetail->setText(lblDetail->text() +
                       QString::asprintf("Available %.1f %% of %g Mb/s, expected %.2f Mb/s; "
                                         "tolerance %.2f Mb/s; %zu of %zu samples used "
                                         "(the first and the last are left out).",
                                         v.expectation.freeShare * 100, v.expectation.rxLineMbps,
                                         v.expectation.capacityMbps, v.toleranceMbps, v.samplesUsed,
                                         v.samplesTotal));
    lblVerdict->setText(v.honoured ? "Priorities honoured: PASS" : "Priorities honoured: FAIL");
    lblVerdict->setStyleSheet(v.honoured ? "color: rgb(0,128,0)" : "color: rgb(192,0,0)");
}

void TQoSVerdictForm::showError(const QString& text) {
    // The table is emptied, the text goes to the detail line, and the verdict loses its colour.
    grdStreams->setRowCount(0);
    lblDetail->setText(text);
    lblVerdict->setText("No verdict");
    lblVerdict->setStyleSheet(QString());
}

} // namespace qx::cli
