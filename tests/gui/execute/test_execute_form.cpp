// The test panel driven as a user does, in demo mode on a manual clock: tables, charts, the
// chart controls, the save button, the state of the controls before, during and after a run, and
// the line at the end of a run.
#include "core/reports/chart_colors.h"
#include "core/shell/ap_info.h"
#include "core/shell/message_box.h"
#include "ui/execute/execute_form.h"
#include "ui/execute/progress_form.h"
#include "widgets/latency_chart.h"
#include "widgets/rate_chart.h"
#include "widgets/result_grid.h"
#include "widgets/rotary_switch.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

#include "support/fake_tester.h"

#include <gtest/gtest.h>

using namespace qx::app;

namespace {

// Fixture for the panel tests: demo mode, streams 1 and 3 to 8 enabled, a 70 s test time, and a
// manual clock, so a sample arrives only when a test moves the clock forward.
class Panel : public ::testing::Test {
protected:
    // The temporary folder becomes the program's start folder, so the Log folder and the reports a
    // run writes land inside it and go away with the test.
    QTemporaryDir dir;
    ManualRunClock clock;
    ScriptedMessageBox box;
    std::unique_ptr<TTorvoQoSExecuteForm> form;

    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        // Message boxes go to the scripted box, which records each message and answers from its
        // list without waiting for a user.
        setMessageBox(&box);
        auto& info = APInfo();
        info.DemoMode = 1;
        info.StartDir = dir.path().toStdString();
        info.Cfg = TestConfig{};
        ApplyDemoDefaults(info.Cfg);
        info.Cfg.EnableStream[1] = 0; // streams 1, 3..8
        // Matches the seven streams left enabled; the Total row's 130,207 in the first test is 7 ×
        // 18,601.
        info.Cfg.NumOfStream = 7;
        // A 70 s test time gives the 71 samples counted after a full run and the 0:1:10 first
        // shown as remaining time.
        info.Cfg.TestTime = 70;
        chartColors() = DefaultChartColors();
        form = std::make_unique<TTorvoQoSExecuteForm>();
        form->setRunClock(clock);
        // A fixed size keeps the geometry checks on the remaining-time edit and the end-of-run
        // line the same on every machine.
        form->resize(969, 625);
        form->show();
    }
    void TearDown() override {
        // The form is destroyed while the scripted box and demo mode are still in place; only then
        // are both undone.
        form.reset();
        setMessageBox(nullptr);
        APInfo().DemoMode = 0;
    }
    void runToEnd() {
        // Moves the manual clock forward until the panel reports no run in progress, with 200'000
        // passed to runUntil as its bound.
        clock.runUntil([this] { return !form->runInProgress(); }, 200'000);
    }
};

TEST_F(Panel, DemoRunFillsTablesChartsAndReport) {
    // One click starts the run at once: the read button stays down and the full-range box is
    // disabled until the run ends.
    QTest::mouseClick(form->tbReadCtr, Qt::LeftButton);
    EXPECT_TRUE(form->runInProgress());
    EXPECT_TRUE(form->tbReadCtr->isChecked());
    EXPECT_FALSE(form->chkFullRange->isEnabled());
    clock.advance(5000);
    // cell takes the column first: column 1 of row 1 is stream 1's packet rate and column 2 of row
    // 1 its line rate.
    EXPECT_EQ(form->ASGTx->cell(1, 1), "18,601");
    EXPECT_EQ(form->ASGTx->cell(2, 1), "12.50");
    // Stream 2 is disabled, so its Rx row shows dashes, its curve stays empty and its latency is
    // 0.
    EXPECT_EQ(form->ASGRx->cell(1, 2), " ------ ");
    EXPECT_EQ(form->ASGTx->cell(1, 9), "130,207"); // seven streams
    EXPECT_EQ(form->edtElapsedTime->text(), "0:0:4");
    EXPECT_FALSE(form->edtStartTime->text().isEmpty());
    EXPECT_EQ(form->RptChart->curve(1)->dataCount(), 5);
    EXPECT_EQ(form->RptChart->curve(2)->dataCount(), 0);
    EXPECT_GT(form->LChart->latency(8), 6.0);
    EXPECT_EQ(form->LChart->latency(2), 0.0);

    runToEnd();
    // 71 samples: the bottom axis followed the newest 61.
    EXPECT_EQ(form->RptChart->curve(1)->dataCount(), 71);
    // 71 samples at keys 0 to 70, seen through a window 60 wide that ends at the newest key, give
    // an axis from 10 to 70.
    EXPECT_DOUBLE_EQ(form->RptChart->xAxis->range().upper, 70);
    EXPECT_DOUBLE_EQ(form->RptChart->xAxis->range().lower, 10);
    EXPECT_FALSE(form->tbReadCtr->isChecked());
    EXPECT_TRUE(form->chkFullRange->isEnabled());
    EXPECT_TRUE(form->RptChart->interactions().testFlag(QCP::iRangeDrag));
    // Full range shows the whole run, 0 to 71, once the box is enabled again.
    QTest::mouseClick(form->chkFullRange, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(form->RptChart->xAxis->range().upper, 71);
    EXPECT_DOUBLE_EQ(form->RptChart->xAxis->range().lower, 0);
    QFile report(form->engine().lastReportPath());
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    // The report holds two header lines plus one CRLF-ended row per sample: 2 + 71.
    EXPECT_EQ(report.readAll().count("\r\n"), 2 + 71);
}

TEST_F(Panel, SelectingARowHighlightsItAndItsCurve) {
    QTest::mouseClick(form->tbReadCtr, Qt::LeftButton);
    clock.advance(3000);
    const ChartColors& c = chartColors();
    // Row 3 of the Rx grid is stream 3; clicking it selects stream 3 across the grids and on the
    // chart.
    const QRect cell = form->ASGRx->visualItemRect(form->ASGRx->item(3, 2));
    QTest::mouseClick(form->ASGRx->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(form->selectedStream(), 3);
    EXPECT_EQ(form->ASGTx->item(3, 1)->background().color(), ResultGrid::kHighlight);
    EXPECT_EQ(form->ASGLatency->item(1, 1)->background().color(), QColor(Qt::white));
    EXPECT_EQ(form->RptChart->curve(3)->pen().width(), c.SelCurveWidth);
    // The selected curve takes the selected width and stream 3's selected colour (index 2,
    // counting from 0), compared without its alpha byte.
    EXPECT_EQ(form->RptChart->curve(3)->pen().color().rgb() & 0xFFFFFF,
              ColorRefToRgb(c.SelStreamColor[2]));
    // Every other curve is drawn dashed at the unselected width.
    EXPECT_EQ(form->RptChart->curve(1)->pen().style(), Qt::DashLine);
    EXPECT_EQ(form->RptChart->curve(1)->pen().width(), c.UnSelCurveWidth);
    // The Total row: highlighted, selection and curves unchanged.
    const QRect total = form->ASGTx->visualItemRect(form->ASGTx->item(9, 1));
    QTest::mouseClick(form->ASGTx->viewport(), Qt::LeftButton, {}, total.center());
    EXPECT_EQ(form->selectedStream(), 3);
    EXPECT_EQ(form->ASGRx->item(9, 3)->background().color(), ResultGrid::kHighlight);
    EXPECT_EQ(form->RptChart->curve(3)->pen().width(), c.SelCurveWidth);
    QTest::mouseClick(form->tbStopCtr, Qt::LeftButton);
    // advance(0) lets the clock deliver the stop before the run state is checked.
    clock.advance(0);
    EXPECT_FALSE(form->runInProgress());
}

TEST_F(Panel, ScaleSwitchAndTimeUnitChangeTheRateAxes) {
    form->VRotary->setFocus();
    // Two steps right on the switch put the top of the rate axis at 55; setPosition(10) gives 1.1
    // without any key press.
    QTest::keyClick(form->VRotary, Qt::Key_Right);
    QTest::keyClick(form->VRotary, Qt::Key_Right);
    EXPECT_DOUBLE_EQ(form->RptChart->yAxis->range().upper, 55);
    form->VRotary->setPosition(10);
    EXPECT_DOUBLE_EQ(form->RptChart->yAxis->range().upper, 1.1);

    form->engine().setDemoMode(true);
    QTest::mouseClick(form->tbReadCtr, Qt::LeftButton);
    clock.advance(4000);
    QTest::mouseClick(form->tbStopCtr, Qt::LeftButton);
    clock.advance(0);
    // Real time is the bottom axis's default label; the radio button switches it, and the first
    // sample then reads 0:0:0.
    EXPECT_EQ(form->RptChart->xAxis->label(), "Real Time (hh:mm:ss)");
    QTest::mouseClick(form->rbElapsedTime, Qt::LeftButton);
    EXPECT_EQ(form->RptChart->xAxis->label(), "Elapsed Time (hh:mm:ss)");
    // The replot computes the tick labels, so they are read in the new time format.
    form->RptChart->replot();
    EXPECT_TRUE(form->RptChart->xAxis->tickVectorLabels().contains("0:0:0"));
}

TEST_F(Panel, ClearDuringARunEmptiesTablesAndCharts) {
    QTest::mouseClick(form->tbReadCtr, Qt::LeftButton);
    clock.advance(5000);
    // Clearing mid-run empties the curves and grids and cuts the report back to its two header
    // lines, yet the run goes on: two more seconds bring two new points.
    QTest::mouseClick(form->tbClearCtr, Qt::LeftButton);
    EXPECT_EQ(form->RptChart->curve(1)->dataCount(), 0);
    EXPECT_EQ(form->ASGTx->cell(1, 1), "");
    // Rows past the count of enabled streams are marked, whichever streams are enabled.
    EXPECT_EQ(form->ASGTx->cell(1, 8), " ----- ");
    EXPECT_EQ(form->engine().reportLines().size(), 2);
    clock.advance(2000);
    EXPECT_EQ(form->RptChart->curve(1)->dataCount(), 2);
    EXPECT_TRUE(form->runInProgress());
    QTest::mouseClick(form->tbStopCtr, Qt::LeftButton);
    clock.advance(0);
}

TEST_F(Panel, SaveWritesTheRowsSoFar) {
    const QString target = dir.filePath("mine");
    // The chooser stands in for the file dialog; it must be offered the Log folder, and the panel
    // adds .csv to the name it returns.
    form->setSaveChooser([&](QWidget*, const QString& folder) {
        EXPECT_TRUE(folder.endsWith("/Log"));
        return target;
    });
    QTest::mouseClick(form->tbReadCtr, Qt::LeftButton);
    clock.advance(3000);
    QTest::mouseClick(form->tbSave, Qt::LeftButton);
    QFile saved(target + ".csv");
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Three seconds of run give three rows after the two header lines.
    EXPECT_EQ(saved.readAll().count("\r\n"), 2 + 3);
    form->setSaveChooser([](QWidget*, const QString&) { return QString(); });
    QTest::mouseClick(form->tbSave, Qt::LeftButton); // cancelled: nothing, no message
    EXPECT_TRUE(box.shown.empty());
    // FormClose ends the run in progress and hides the panel; advance(0) lets the stop go through.
    form->FormClose();
    clock.advance(0);
    EXPECT_FALSE(form->runInProgress());
    EXPECT_FALSE(form->isVisible());
}

TEST_F(Panel, StartWithNothingToMeasureOffersTheConfiguration) {
    // With no stream enabled, the read button must not start a run; it asks once, with Yes and No
    // buttons, whether to open the configuration.
    APInfo().Cfg.EnableStream.fill(0);
    for (const MessageAnswer answer : {MessageAnswer::Yes, MessageAnswer::No}) {
        // A fresh box for each answer, so shown holds only this round's message.
        box = ScriptedMessageBox{};
        box.answers = {answer};
        QSignalSpy asked(form.get(), &TTorvoQoSExecuteForm::testCfgRequested);
        QTest::mouseClick(form->tbReadCtr, Qt::LeftButton);
        EXPECT_FALSE(form->runInProgress());
        EXPECT_FALSE(form->tbReadCtr->isChecked());
        ASSERT_EQ(box.shown.size(), 1u);
        EXPECT_EQ(box.shown[0].buttons, MessageButtons::YesNo);
        EXPECT_NE(box.shown[0].text.find("enables no stream"), std::string::npos);
        // Only a Yes answer emits testCfgRequested.
        EXPECT_EQ(asked.size(), answer == MessageAnswer::Yes ? 1 : 0);
        // 80 s takes the clock past the 70 s test time, so a report from any run would exist by
        // now.
        clock.advance(80'000);
        EXPECT_FALSE(QDir(dir.filePath("Log")).exists()); // no empty report
    }
}

TEST_F(Panel, RemainingTimeCountsDownBesideTheElapsedTime) {
    QTest::mouseClick(form->tbReadCtr, Qt::LeftButton);
    // Before the first tick, the remaining time is the whole 70 s, shown as 0:1:10.
    EXPECT_EQ(form->edtRemainingTime->text(), "0:1:10"); // the test time, 70 s
    clock.advance(5000);                                 // ticks at 1.5 .. 4.5 s
    EXPECT_EQ(form->edtElapsedTime->text(), "0:0:4");
    // After four ticks, 70 − 4 = 66 s, shown as 0:1:6 without zero padding.
    EXPECT_EQ(form->edtRemainingTime->text(), "0:1:6");
    runToEnd();
    EXPECT_EQ(form->edtRemainingTime->text(), "0:0:0");
    // In the free space right above the elapsed time, clear of it.
    EXPECT_EQ(form->edtRemainingTime->x(), form->edtElapsedTime->x());
    EXPECT_LT(form->edtRemainingTime->geometry().bottom(), form->edtElapsedTime->y());
}

TEST_F(Panel, ProgressWindowShowsTheSecondsOfAFixedWait) {
    qx::test::FakeTester tester;
    QMdiArea area;
    auto* progress = new TTorvoQoSProgressBarForm(&area, {});
    // With demo mode off, the run goes through the fake tester and its timed set-up steps, which
    // the progress window counts down.
    APInfo().DemoMode = 0;
    form->setTesterApi(tester);
    form->setProgressWindow(progress);
    QTest::mouseClick(form->tbReadCtr, Qt::LeftButton); // on a whole second: WaitSeconds(3) is 4 s
    EXPECT_EQ(progress->windowTitle(), "Change media type of receive port");
    EXPECT_EQ(progress->barText(), "4 s left");
    clock.advance(1000);
    EXPECT_EQ(progress->barText(), "3 s left");
    // One second in: 3 s left and the bar at position 1.
    EXPECT_EQ(progress->position(), 1);
    clock.advance(3000);
    // At 4 s the first wait is over, and the next step's title shows with 2 s left.
    EXPECT_EQ(progress->windowTitle(), "Send learning packet");
    EXPECT_EQ(progress->barText(), "2 s left");
    clock.advance(2000); // set-up over: the window is closed and its bar empty
    EXPECT_FALSE(progress->subWindow()->isVisible());
    EXPECT_EQ(progress->barText(), "");
    QTest::mouseClick(form->tbStopCtr, Qt::LeftButton);
    clock.advance(0);
    EXPECT_FALSE(form->runInProgress());
}

TEST_F(Panel, FitToDataAndHoverLabels) {
    QTest::mouseClick(form->tbReadCtr, Qt::LeftButton);
    clock.advance(10'000);
    RateChart* chart = form->RptChart;
    // Finds the highest value of any point on any curve, the reference for the fitted range.
    auto highest = [chart] {
        double top = 0;
        for (int n = 1; n <= RateChart::kStreams; ++n)
            for (const QCPGraphData& d : *chart->curve(n)->data())
                top = std::max(top, d.value);
        return top;
    };
    auto* fit = form->findChild<QCheckBox*>("chkFitToData");
    ASSERT_NE(fit, nullptr);
    QTest::mouseClick(fit, Qt::LeftButton);
    // Fit to data starts the axis at 0 and sets its top above the highest point but below 1.5
    // times it; the right axis copies the left.
    EXPECT_EQ(chart->yAxis->range().lower, 0);
    EXPECT_GT(chart->yAxis->range().upper, highest());
    EXPECT_LT(chart->yAxis->range().upper, highest() * 1.5);
    EXPECT_EQ(chart->yAxis2->range(), chart->yAxis->range());
    clock.advance(5000); // still fitted as samples come
    EXPECT_GT(chart->yAxis->range().upper, highest());
    EXPECT_LT(chart->yAxis->range().upper, highest() * 1.5);

    // Hovering the newest point of stream 8 names it, its time and its rate; above every curve,
    // nothing.
    chart->replot();
    // The replot above brings the pixel mapping up to date; the newest point of stream 8 is the
    // last entry of its data.
    const QCPGraphData last = *(chart->curve(8)->data()->constEnd() - 1);
    const QPointF at(chart->xAxis->coordToPixel(last.key), chart->yAxis->coordToPixel(last.value));
    const QString text = chart->hoverText(at);
    EXPECT_TRUE(text.startsWith(chart->lastLabel() + "\n")) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Stream 8: %1 Mb/s").arg(last.value, 0, 'f', 2)))
        << text.toStdString();
    EXPECT_EQ(chart->hoverText({at.x(), chart->yAxis->coordToPixel(chart->yAxis->range().upper)}),
              "");

    // The latency bar of stream 8 (key 7, halfway along on the log axis).
    LatencyChart* bars = form->LChart;
    bars->replot();
    // The bar runs from kMinMs to the stream's latency on a log axis, so its middle is the
    // geometric mean sqrt(kMinMs × latency); keys start at 0, so stream 8 sits at key 7.
    const QPointF bar(bars->xAxis->coordToPixel(std::sqrt(LatencyChart::kMinMs * bars->latency(8))),
                      bars->yAxis->coordToPixel(7));
    EXPECT_TRUE(bars->hoverText(bar).startsWith("Stream 8\n" + chart->lastLabel() + "\nLatency "))
        << bars->hoverText(bar).toStdString();

    // Turning the switch chooses its scale again.
    form->VRotary->setPosition(2);
    // Turning the switch unticks fit to data; position 2 gives the same 55 top as two right
    // presses.
    EXPECT_FALSE(fit->isChecked());
    EXPECT_DOUBLE_EQ(chart->yAxis->range().upper, 55);
    QTest::mouseClick(form->tbStopCtr, Qt::LeftButton);
    clock.advance(0);
}

// The line at the end of a run, as a user reads it: where the report went and the verdict under
// the profile last chosen, whole within the status bar; a click on it asks for the verdict
// window. A new run clears it; a stopped run gets no verdict.
TEST_F(Panel, EndOfRunLineGivesReportAndVerdictAndOpensTheVerdict) {
    // The profile 4q-sp must appear in the verdict as "4 queues, standard map, strict priority"; a
    // 5 s test time keeps the full run short.
    APInfo().DutProfile = "4q-sp";
    APInfo().Cfg.TestTime = 5;
    // The label holds HTML; the text is compared as plain text through QTextDocument.
    auto shown = [this] {
        QTextDocument d;
        d.setHtml(form->lblRunEnd->text());
        return d.toPlainText();
    };
    QTest::mouseClick(form->tbReadCtr, Qt::LeftButton);
    runToEnd();
    const QString report = form->engine().lastReportPath();
    ASSERT_FALSE(report.isEmpty());
    const QString text = shown();
    EXPECT_TRUE(text.startsWith("Report saved to Log/" + QFileInfo(report).fileName() +
                                "; QoS verdict under 4 queues, standard map, strict priority: "))
        << text.toStdString();
    // Either verdict is accepted; only the ending of the line is checked.
    EXPECT_TRUE(text.endsWith(": PASS") || text.endsWith(": FAIL")) << text.toStdString();
    EXPECT_TRUE(box.shown.empty()) << "the line is not a message box";
    QStatusBar* bar = form->findChild<QStatusBar*>("StatusBar1");
    ASSERT_TRUE(bar);
    EXPECT_TRUE(form->lblRunEnd->isVisible());
    // The label is wide enough for its whole text and ends within the status bar.
    EXPECT_GE(form->lblRunEnd->width(), form->lblRunEnd->sizeHint().width());
    EXPECT_LE(form->lblRunEnd->geometry().right(), bar->width());

    QSignalSpy asked(form.get(), &TTorvoQoSExecuteForm::verdictRequested);
    QTest::mouseClick(form->lblRunEnd, Qt::LeftButton, {},
                      QPoint(8, form->lblRunEnd->height() / 2));
    EXPECT_EQ(asked.count(), 1);

    // A new run clears the line as soon as the clock delivers the start.
    QTest::mouseClick(form->tbReadCtr, Qt::LeftButton);
    clock.advance(0);
    EXPECT_EQ(shown(), "");
    clock.advance(3000);
    // Stopped 3 s into a 5 s test, the line gives the reason instead of a verdict.
    QTest::mouseClick(form->tbStopCtr, Qt::LeftButton);
    runToEnd();
    EXPECT_TRUE(
        shown().endsWith("; no QoS verdict: the run was stopped before its test time was over"))
        << shown().toStdString();
}

} // namespace
