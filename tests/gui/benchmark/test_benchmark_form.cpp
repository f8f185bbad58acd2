// The benchmark window driven as a user does, on a manual clock against a switch that loses
// frames above 80 % of line: the trials in the table, the charts, CSV and picture files, the
// refusals of bad settings, Stop in the middle, and what keeps Start off.
#include "core/benchmark/bench_texts.h"
#include "core/reports/chart_colors.h"
#include "core/shell/ap_info.h"
#include "core/shell/message_box.h"
#include "ui/benchmark/benchmark_form.h"
#include "widgets/bench_chart.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "support/bench_dut.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qx::app;
using namespace qx::app::bench;

namespace {

// Each test gets a fresh benchmark form driven by a simulated switch and a manual clock, so a run
// moves only when the test moves the clock and gives the same trials every time. The members are
// built in the order declared: clock comes before dut, which takes it. form is created last, in
// SetUp, and TearDown destroys it while the clock and dut still exist.
class BenchWindow : public ::testing::Test {
protected:
    // The temporary folder becomes StartDir, so any files the form writes land there and are
    // deleted with the fixture.
    QTemporaryDir dir;
    ManualRunClock clock;
    // It records the caption and text of each message in shown, which the tests read back instead
    // of a dialog.
    ScriptedMessageBox box;
    // The simulated switch works on the shared port statistics and on the same manual clock the
    // form is given.
    qx::test::BenchDut dut{APInfo().PortStats, clock};
    std::unique_ptr<TQoSBenchmarkForm> form;

    void SetUp() override {
        // The message box is installed before anything else, so a message raised while the form is
        // built or shown is still recorded.
        setMessageBox(&box);
        auto& info = APInfo();
        // Demo mode keeps Start off, as a later test shows, and a test may leave it set in the
        // shared APInfo, so it is cleared here.
        info.DemoMode = 0;
        info.StartDir = dir.path().toStdString();
        info.Cfg = TestConfig{};
        ApplyDemoDefaults(info.Cfg);
        info.Cfg.EnableVLAN[0] = 0; // stream 1, untagged: the plain RFC sizes
        // Trials above 80 % of line lose frames, so the throughput search should settle near 80 %.
        // Bursts fit in the 200-frame buffer, and the 50 us delay shows up in the latency.
        dut.capacityPct = 80;
        dut.bufferFrames = 200;
        dut.delayUs = 50;
        // The form is built after the configuration is in place and is given the tester and clock
        // before it is shown.
        form = std::make_unique<TQoSBenchmarkForm>();
        form->setTesterApi(dut);
        form->setRunClock(clock);
        form->show();
        // Short trials, as a user would type them.
        type(form->edtSizes, "64, 512 1518");
        // The sizes typed above mix commas and blanks, and all three count, so every chart below
        // gets three points.
        type(form->edtTrial, "1");
        type(form->edtWait, "1100");
        type(form->edtLatencyTrials, "2");
        type(form->edtBurstLength, "1");
        type(form->edtBurstRepeats, "2");
    }
    // The form goes before the message box is removed, so anything it reports while closing is
    // still caught.
    void TearDown() override {
        form.reset();
        setMessageBox(nullptr);
        APInfo().DemoMode = 0;
    }
    // It selects all, deletes, then types, so the widget gets the same key events as from a user
    // and its change handlers run.
    static void type(QWidget* w, const QString& text) {
        w->setFocus();
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(w, Qt::Key_Delete);
        QTest::keyClicks(w, text);
    }
    void runToEnd() {
        // It moves the manual clock until the form reports no run in progress. The other arguments
        // bound how far and in what steps it moves.
        clock.runUntil([this] { return !form->runInProgress(); }, 3'600'000, 200);
    }
};

TEST_F(BenchWindow, RunFillsTrialsChartsAndFiles) {
    // The spy counts benchmarkRunning signals: the tests expect true when the run starts and false
    // when it ends, and no others.
    QSignalSpy running(form.get(), &TQoSBenchmarkForm::benchmarkRunning);
    // Before any run, the estimate label already shows a range of the form "expected (shortest to
    // bound)".
    EXPECT_TRUE(form->lblEstimate->text().contains(" to "))
        << form->lblEstimate->text().toStdString();
    QTest::mouseClick(form->btnStart, Qt::LeftButton);
    // If Start was refused, the first recorded message is printed to explain why.
    ASSERT_TRUE(form->runInProgress()) << (box.shown.empty() ? "" : box.shown[0].text);
    EXPECT_FALSE(form->btnStart->isEnabled());
    EXPECT_FALSE(form->edtSizes->isEnabled());
    EXPECT_TRUE(form->btnStop->isEnabled());
    ASSERT_EQ(running.count(), 1);
    EXPECT_TRUE(running.at(0).at(0).toBool());

    // Set-up (media, learning) and the first trial at line rate, which loses frames.
    clock.runUntil([this] { return form->grdTrials->rowCount() > 0; }, 60'000);
    // Exactly one row is present, because the wait stops at the first row and the next trial has
    // only just started.
    ASSERT_EQ(form->grdTrials->rowCount(), 1);
    EXPECT_EQ(form->grdTrials->item(0, 0)->text(), "throughput");
    EXPECT_EQ(form->grdTrials->item(0, 1)->text(), "64");
    // The first trial runs at 100.00 % of line, above the switch's 80 %, so its loss cell is not
    // "0".
    EXPECT_EQ(form->grdTrials->item(0, 3)->text(), "100.00");
    EXPECT_NE(form->grdTrials->item(0, 6)->text(), "0");
    // The next trial has started at half the rate.
    EXPECT_TRUE(form->lblStatus->text().startsWith("throughput a-b 64 B trial 2: 50.00 % of line"))
        << form->lblStatus->text().toStdString();

    runToEnd();
    const Results& r = form->engine().results();
    // The table has one row for each trial the engine recorded.
    EXPECT_EQ(form->grdTrials->rowCount(), static_cast<int>(r.trials.size()));
    EXPECT_TRUE(form->lblStatus->text().startsWith("Completed in "));
    // The second signal, false, marks the end of the run.
    ASSERT_EQ(running.count(), 2);
    EXPECT_FALSE(running.at(1).at(0).toBool());
    EXPECT_TRUE(form->btnStart->isEnabled());

    // Per size: throughput near the capacity, latency at the delay plus the frame time, a loss
    // curve, bursts that the buffer holds.
    EXPECT_EQ(form->ThroughputChart->measuredPoints(), 3);
    EXPECT_EQ(form->ThroughputChart->lineRate()->dataCount(), 3);
    EXPECT_EQ(form->LatencyChart->measuredPoints(), 3);
    const QCPGraph* tp = form->ThroughputChart->measured("Throughput");
    ASSERT_NE(tp, nullptr);
    // 148809.5 frames/s is the 100 Mb/s line rate for 64-byte frames: 100e6 / ((64 + 20) * 8). 80
    // % of it is about 119048, with a tolerance of 1 % of line, about 1488.
    const double fps64 = tp->data()->at(0)->value;
    EXPECT_NEAR(fps64, 0.8 * 148809.5, 0.01 * 148809.5);
    // The same graph switches to percent of line, so the value becomes about 80.
    form->chkPercent->click();
    EXPECT_NEAR(tp->data()->at(0)->value, 80, 1.0);
    // For 1518-byte frames, the frame time at 100 Mb/s is 1518 * 8 / 100 = 121.44 us. Added to the
    // 50 us delay, the expected average is about 171.44 us.
    EXPECT_NEAR(form->LatencyChart->measured("Average")->data()->at(2)->value,
                50 + 1518 * 8 / 100.0, 1.0);
    for (const char* size : {"64 B", "512 B", "1518 B"}) {
        // The loss chart has one graph per frame size, named like "64 B", with one point per rate
        // step.
        const QCPGraph* loss = form->LossChart->measured(size);
        ASSERT_NE(loss, nullptr) << size;
        EXPECT_GE(loss->dataCount(), 3) << size;
    }

    // The runner's CSV, and the three charts in one picture.
    form->setCsvChooser([this](QWidget*, const QString&) { return dir.filePath("bench"); });
    QTest::mouseClick(form->btnExportCsv, Qt::LeftButton);
    QFile csv(dir.filePath("bench.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readAll().toStdString(), ResultsCsv(r));
    // Setting jpeg to false asks for PNG. The three charts are placed side by side, so the picture
    // is three charts wide.
    form->setSaveChooser([this](QWidget*, const QString&, bool& jpeg) {
        jpeg = false;
        return dir.filePath("charts.png");
    });
    QTest::mouseClick(form->btnSaveChart, Qt::LeftButton);
    const QImage picture(dir.filePath("charts.png"));
    EXPECT_EQ(picture.width(), 3 * form->ThroughputChart->width());
    EXPECT_TRUE(box.shown.empty()) << box.shown[0].text;

    // A file that cannot be written: the viewer's message, nothing left behind.
    form->setSaveChooser(
        [this](QWidget*, const QString&, bool&) { return dir.filePath("charts.png/inside.bmp"); });
    QTest::mouseClick(form->btnSaveChart, Qt::LeftButton);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "Cannot save the chart as \"" +
                                     dir.filePath("charts.png/inside.bmp").toStdString() + "\".");
}

// Each bad setting: one message that names it, no call to the tester, no run.
TEST_F(BenchWindow, RefusesBadSettingsWithAMessage) {
    // Each case has a name for the trace, a step that makes one setting bad, and a piece of text
    // that the error message must contain.
    struct Case {
        const char* name;
        std::function<void(TQoSBenchmarkForm&)> set;
        const char* says;
    };
    const Case cases[] = {
        {"size too small", [](auto& f) { type(f.edtSizes, "40, 64"); },
         "frame size 40 is outside 64..1518"},
        {"size too large", [](auto& f) { type(f.edtSizes, "64 1519"); },
         "frame size 1519 is outside 64..1518"},
        {"size not a number", [](auto& f) { type(f.edtSizes, "64, 12x"); },
         "frame sizes: '12x' is not a frame size in bytes"},
        {"no size", [](auto& f) { type(f.edtSizes, " , "); }, "frame sizes: no frame size given"},
        {"resolution 0", [](auto& f) { type(f.edtResolution, "0"); }, "resolution 0 % is outside"},
        {"trial time 0", [](auto& f) { type(f.edtTrial, "0"); },
         "trial time 0 s is outside 1..3600 s"},
        {"no test",
         [](auto& f) {
             for (QCheckBox* c : {f.chkThroughput, f.chkLatency, f.chkLoss, f.chkBackToBack})
                 c->setChecked(false);
         },
         "no test chosen"},
        {"no usable MAC", [](auto&) { APInfo().Cfg.SA = APInfo().Cfg.DA; },
         "no usable MAC addresses"},
    };
    // The good block is restored before each case, so the MAC case cannot carry over into later
    // ones.
    const TestConfig good = APInfo().Cfg;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every valid setting is restored first, so in each case only the one setting under test
        // is bad.
        type(form->edtSizes, "64");
        type(form->edtResolution, "0.5");
        type(form->edtTrial, "1");
        for (QCheckBox* b :
             {form->chkThroughput, form->chkLatency, form->chkLoss, form->chkBackToBack})
            b->setChecked(true);
        APInfo().Cfg = good;
        box.shown.clear();
        // The tester's call log is emptied, so any call made by this click would show.
        dut.calls.clear();
        c.set(*form);
        QTest::mouseClick(form->btnStart, Qt::LeftButton);
        EXPECT_FALSE(form->runInProgress());
        EXPECT_TRUE(dut.calls.empty());
        ASSERT_EQ(box.shown.size(), 1u);
        EXPECT_EQ(box.shown[0].caption, "Error");
        EXPECT_NE(box.shown[0].text.find(c.says), std::string::npos) << box.shown[0].text;
        // Only the bad setting is named.
        EXPECT_EQ(std::count(box.shown[0].text.begin(), box.shown[0].text.end(), '\n'), 1)
            << box.shown[0].text;
    }
}

TEST_F(BenchWindow, StopInTheMiddleKeepsTheResultsSoFar) {
    QTest::mouseClick(form->btnStart, Qt::LeftButton);
    // Into the 512 B throughput search: 64 B's result is in.
    clock.runUntil([this] { return form->ThroughputChart->measuredPoints() == 1; }, 600'000);
    // 300 ms more takes the run into the 512 B throughput search.
    clock.advance(300);
    ASSERT_TRUE(form->runInProgress());
    dut.calls.clear();
    QTest::mouseClick(form->btnStop, Qt::LeftButton);
    EXPECT_FALSE(form->runInProgress());
    // Stop must issue StopTxPkt exactly twice, at once, without waiting for the clock.
    EXPECT_EQ(std::count(dut.calls.begin(), dut.calls.end(), "StopTxPkt"), 2);
    const int rows = form->grdTrials->rowCount();
    ASSERT_GT(rows, 1);
    EXPECT_EQ(form->grdTrials->item(rows - 1, 0)->text(), "throughput");
    // The last row is the interrupted trial, marked in its tooltip as not counted in the results.
    EXPECT_EQ(form->grdTrials->item(rows - 1, 0)->toolTip(), "Stopped: not counted");
    EXPECT_TRUE(form->lblStatus->text().startsWith("Stopped after"));
    EXPECT_TRUE(form->btnStart->isEnabled());
    EXPECT_TRUE(form->btnExportCsv->isEnabled());
    // Only the finished 64 B result stays on the throughput chart.
    EXPECT_EQ(form->ThroughputChart->measuredPoints(), 1);
    // Nothing more happens on the clock.
    clock.advance(60'000);
    // No row was added after 60 s on the clock, so the stopped run left nothing behind to run.
    EXPECT_EQ(form->grdTrials->rowCount(), rows);
}

TEST_F(BenchWindow, StartWaitsForTheTestPanelAndIsOffInDemoMode) {
    // While the Test Panel's run is going, Start is off and the status explains why; when it ends,
    // both clear.
    form->setTestPanelRunning(true);
    EXPECT_FALSE(form->btnStart->isEnabled());
    EXPECT_TRUE(form->lblStatus->text().startsWith("The Test Panel's run is going"));
    form->setTestPanelRunning(false);
    EXPECT_TRUE(form->btnStart->isEnabled());
    EXPECT_TRUE(form->lblStatus->text().isEmpty());

    APInfo().DemoMode = 1;
    // The form picks up demo mode only when it is shown again, hence the hide and show.
    form->hide();
    form->show();
    EXPECT_FALSE(form->btnStart->isEnabled());
    EXPECT_TRUE(form->lblStatus->text().startsWith("Demo mode"));
    // Calling the slot directly, past the disabled button, still starts no run.
    form->btnStartClick();
    EXPECT_FALSE(form->runInProgress());
}

// The estimate follows the settings; the set-up is reached with Tab in reading order, and no
// text is wider than its control.
TEST_F(BenchWindow, EstimateFollowsTheSettingsAndEveryControlIsReachable) {
    const QString before = form->lblEstimate->text();
    type(form->edtTrial, "30");
    EXPECT_NE(form->lblEstimate->text(), before);
    Settings s;
    std::string error;
    // The optional result is dereferenced because the settings are valid here. The estimate label
    // is built from the three durations as "expected (shortest to bound)".
    s = *form->settingsFromControls(error);
    const Settings::Duration d = s.estimateDuration(APInfo().Cfg);
    EXPECT_EQ(form->lblEstimate->text().toStdString(), DurationText(d.expectedMs) + " (" +
                                                           DurationText(d.shortestMs) + " to " +
                                                           DurationText(d.boundMs) + ")");
    type(form->edtSizes, "64, x");
    // With a size that cannot be read, the estimate becomes "-" followed by the parse error in
    // brackets.
    EXPECT_TRUE(form->lblEstimate->text().startsWith("- (frame sizes:"));
    // An empty list: RFC 2544's sizes, for tagged frames 4 bytes more, shown in the empty field.
    type(form->edtSizes, "");
    EXPECT_TRUE(form->settingsFromControls(error)->frameSizes.empty());
    EXPECT_EQ(form->edtSizes->placeholderText(), "64, 128, 256, 512, 1024, 1280, 1518");
    // With stream 1 tagged, each default size grows by 4 bytes. The placeholder is refreshed when
    // the form is shown.
    APInfo().Cfg.EnableVLAN[0] = 1;
    form->hide();
    form->show();
    EXPECT_EQ(form->edtSizes->placeholderText(), "68, 132, 260, 516, 1028, 1284, 1522");

    QWidget* const order[] = {form->chkThroughput,    form->chkLatency,    form->chkLoss,
                              form->chkBackToBack,    form->edtSizes,      form->cbDirection,
                              form->edtTrial,         form->edtResolution, form->edtWait,
                              form->edtLatencyTrials, form->edtLossStep,   form->edtBurstLength,
                              form->edtBurstRepeats,  form->chkLearning,   form->btnStart};
    // The tab chain, once round from the first control, meets them in this order.
    std::vector<QWidget*> chain;
    // It walks nextInFocusChain from the first control until it comes back to it or runs out,
    // keeping only the listed widgets. That list must then equal order exactly, so any missing or
    // swapped control fails.
    QWidget* w = order[0];
    do {
        if (std::find(std::begin(order), std::end(order), w) != std::end(order))
            chain.push_back(w);
        w = w->nextInFocusChain();
    } while (w && w != order[0]);
    EXPECT_TRUE(std::equal(chain.begin(), chain.end(), std::begin(order), std::end(order)));
    // A widget can be in the focus chain yet skipped by Tab, so each one must also accept Tab
    // focus.
    for (QWidget* c : order)
        EXPECT_TRUE(c->focusPolicy() & Qt::TabFocus) << c->objectName().toStdString();
    const QRect client = form->rect();
    for (QWidget* w : form->findChildren<QWidget*>()) {
        // Only direct children and the children of the tests group are checked. The group's
        // position maps its children into the form's coordinates.
        if (w->parentWidget() != form.get() && w->parentWidget()->objectName() != "grpTests")
            continue;
        const QRect r = w->geometry().translated(
            w->parentWidget() == form.get() ? QPoint() : w->parentWidget()->pos());
        EXPECT_TRUE(client.contains(r)) << w->objectName().toStdString();
        // For labels and buttons, a size hint wider than the widget would mean their text is cut.
        if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w)) {
            EXPECT_LE(w->sizeHint().width(), w->width()) << w->objectName().toStdString();
        }
    }
}

} // namespace
