// The report windows as a user drives them: saved report viewers opened from a run's report,
// their slots, pictures and scales; the chart colour dialog applied to two viewers; the counter
// window's refreshes; the log-saving dialog's interval; the alarm window.
#include "../../unit/config/temp_dir.h"
#include "core/execute/report.h"
#include "core/shell/ap_info.h"
#include "core/shell/gui_settings.h"
#include "core/shell/message_box.h"
#include "ui/execute/execute_form.h"
#include "ui/reports/alarm_form.h"
#include "ui/reports/chart_color_form.h"
#include "ui/reports/counter_panel.h"
#include "ui/reports/open_saved_report.h"
#include "ui/reports/save_log_cfg_form.h"
#include "ui/reports/show_saved_chart_form.h"
#include "widgets/latency_chart.h"
#include "widgets/rate_chart.h"
#include "widgets/result_grid.h"
#include "widgets/rotary_switch.h"

#include <qcustomplot.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

using namespace qx::app;

namespace {

// A fresh program state per test: start folder, slots, message box, colours.
class ReportWindows : public ::testing::Test {
protected:
    void SetUp() override {
        // A US English default locale, so thousands separators, decimal points and conversion
        // messages match the expected texts.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        APInfo().StartDir = dir.path().string();
        // All viewer slots start free, with an empty file name in each.
        APInfo().ReportFileName.fill("");
        chartColors() = ChartColors{};
        setMessageBox(&box);
        area.resize(1300, 900);
        area.show();
    }
    void TearDown() override {
        // closeAllSubWindows only schedules deletion; sending the DeferredDelete events deletes
        // the viewers now, which frees their slots before the next test.
        area.closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setMessageBox(nullptr);
    }

    // A report the way a run writes it: streams 1 and 2 enabled, `rows` samples.
    QString runReport(const std::string& name, int rows) {
        TestConfig cfg;
        // Only streams 1 and 2 are enabled, so the rows of streams 3 to 8 read N/A in the viewer.
        cfg.EnableStream[0] = 1;
        cfg.EnableStream[1] = 1;
        QStringList lines;
        const QDate date(2026, 12, 12);
        // A fixed date and fixed device fields make the header the same on every run.
        WriteReportHeader(lines, date, {"00-11-22-33-44-55", "1.2", "v1.2b002"});
        for (int i = 0; i < rows; ++i) {
            Sample s;
            s.index = uint32_t(i);
            // Times are not zero-padded: sample 61 becomes 14:1:1 and 0:1:1.
            s.RealTimeText = QString("14:%1:%2").arg(i / 60).arg(i % 60);
            s.ElapsedTimeText = QString("0:%1:%2").arg(i / 60).arg(i % 60);
            for (int k = 0; k < 8; ++k) {
                s.TxPacketRate[k] = 18601;
                s.RxPacketRate[k] = 18000 + uint64_t(k);
                s.TxLineRate[k] = 12.5f;
                // The Rx line rate cycles 12.0, 12.1 … 12.9 every ten samples, so sample 4 has
                // 12.4.
                s.RxLineRate[k] = 12.0f + float(i % 10) / 10.0f;
                s.LossRate[k] = LossRate(s.TxLineRate[k], s.RxLineRate[k]);
                // Latency grows by stream: 0.5 for stream 1, 1.0 for stream 2, up to 4.0 for
                // stream 8.
                s.Latency[k] = 0.5f * float(k + 1);
                s.LatencyValid[k] = 1;
            }
            lines << ReportRow(s, cfg, date);
        }
        const QString path = QString::fromStdString((dir / name).string());
        // The test expects false from a save that worked.
        EXPECT_FALSE(SaveReportLines(path, lines));
        return path;
    }

    QString text(QTableWidget* t, int r, int c) { return t->item(r, c)->text(); }

    TempDir dir;
    ScriptedMessageBox box;
    QMdiArea area;
};

TEST_F(ReportWindows, ViewerShowsARunsReport) {
    const QString path = runReport("run.csv", 5);
    // The first viewer takes slot 0, takes the path as its title and sits at the first slot's
    // place, 15,20, size 993×674.
    ASSERT_TRUE(OpenSavedReport(&area, path));
    TTorvoQoSShowSavedChartForm* v = ViewerOfSlot(0);
    ASSERT_TRUE(v);
    EXPECT_EQ(APInfo().ReportFileName[0], path.toStdString());
    EXPECT_EQ(area.activeSubWindow()->windowTitle(), path);
    EXPECT_EQ(area.activeSubWindow()->geometry(), QRect(15, 20, 993, 674));

    // Two curves of five points; bars for streams 1 and 2 only.
    QCustomPlot* chart = v->savedChart();
    // Five rows give five points on each enabled curve; the third curve stays empty.
    EXPECT_EQ(chart->graph(0)->dataCount(), 5);
    EXPECT_EQ(chart->graph(1)->dataCount(), 5);
    EXPECT_EQ(chart->graph(2)->dataCount(), 0);
    // Fifth point, i = 4: 12.0 + 4/10 = 12.4.
    EXPECT_DOUBLE_EQ(chart->graph(1)->data()->at(4)->value, 12.4);
    EXPECT_EQ(chart->graph(0)->name(), "Rx 1 Rate");
    EXPECT_EQ(chart->graph(0)->pen().style(), Qt::DashLine);
    // Stream 2's latency is 0.5 × 2 = 1.0; stream 3 is disabled, so it reads 0.
    EXPECT_DOUBLE_EQ(v->latencyChart()->latency(2), 1.0);
    EXPECT_EQ(v->latencyChart()->latency(3), 0.0);

    QTableWidget* tx = v->table(0);
    QTableWidget* rx = v->table(1);
    QTableWidget* lat = v->table(2);
    EXPECT_EQ(text(tx, 0, 1), "Tx Packet Rate");
    EXPECT_EQ(text(rx, 0, 1), "Rx Packet Rate ");
    EXPECT_EQ(text(lat, 9, 0), "Average");
    // The grids show the last row without thousands separators; disabled streams read N/A.
    EXPECT_EQ(text(tx, 1, 1), "18601");
    EXPECT_EQ(text(tx, 3, 1), "N/A");
    EXPECT_EQ(text(rx, 8, 3), "N/A");
    // Totals over streams 1 and 2: 2 × 18601 = 37202 and 2 × 12.5 = 25.00 on Tx; 18000 + 18001 =
    // 36001 and 2 × 12.4 = 24.80 on Rx; loss 0.20 = 25.00 − 24.80; mean latency (0.5 + 1.0) / 2 =
    // 0.750.
    EXPECT_EQ(text(tx, 9, 1), "37202");
    EXPECT_EQ(text(tx, 9, 2), "25.00");
    EXPECT_EQ(text(rx, 9, 1), "36001");
    EXPECT_EQ(text(rx, 9, 2), "24.80");
    EXPECT_EQ(text(rx, 9, 3), "0.20");
    EXPECT_EQ(text(lat, 9, 1), "0.750");
    // Start and end come from the real time of the first and last rows, 14:0:0 and 14:0:4, after
    // the report date.
    EXPECT_EQ(v->startTime()->text(), ReportDateText(QDate(2026, 12, 12)) + " 14:0:0");
    EXPECT_EQ(v->endTime()->text(), ReportDateText(QDate(2026, 12, 12)) + " 14:0:4");
    EXPECT_TRUE(box.shown.empty());

    // Clicking the Total row highlights it and keeps stream 1 selected.
    QTest::mouseClick(rx->viewport(), Qt::LeftButton, {},
                      rx->visualItemRect(rx->item(9, 2)).center());
    EXPECT_EQ(rx->item(9, 2)->background().color(), QColor(218, 236, 254));
    EXPECT_EQ(v->SelectedStream, 1);
    QTest::mouseClick(tx->viewport(), Qt::LeftButton, {},
                      tx->visualItemRect(tx->item(2, 1)).center());
    // Clicking row 2 of the Tx grid moves the selection to stream 2.
    EXPECT_EQ(v->SelectedStream, 2);
}

TEST_F(ReportWindows, SlotsPlacementAndReuse) {
    const QString a = runReport("a.csv", 2);
    const QString b = runReport("b.csv", 2);
    ASSERT_TRUE(OpenSavedReport(&area, a));
    ASSERT_TRUE(OpenSavedReport(&area, b));
    // The second viewer opens 20 pixels below the first, at top 40.
    EXPECT_EQ(area.activeSubWindow()->geometry().top(), 40); // 20 pixels lower
    // A report already open in a slot is not opened again, and the window count stays 2.
    EXPECT_FALSE(OpenSavedReport(&area, a));                 // already open
    EXPECT_EQ(area.subWindowList().size(), 2);

    ViewerOfSlot(0)->parentWidget()->close();
    // Only after the deferred delete is slot 0 free again; the next report reuses it, back at top
    // 20.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(APInfo().ReportFileName[0], "");
    EXPECT_EQ(ViewerOfSlot(0), nullptr);
    const QString c = runReport("c.csv", 2);
    ASSERT_TRUE(OpenSavedReport(&area, c));
    EXPECT_EQ(APInfo().ReportFileName[0], c.toStdString());
    EXPECT_EQ(area.activeSubWindow()->geometry().top(), 20);
}

TEST_F(ReportWindows, MissingAndForeignFiles) {
    // A missing file: an empty viewer, no message.
    const QString missing = QString::fromStdString((dir / "none.csv").string());
    ASSERT_TRUE(OpenSavedReport(&area, missing));
    EXPECT_EQ(ViewerOfSlot(0)->RowTotal, 0);
    EXPECT_TRUE(box.shown.empty());

    // A picture renamed to .csv: said so, no viewer, the slot stays free.
    std::ofstream(dir / "pic.csv", std::ios::binary) << std::string("\x89PNG\r\n\x1a\n\0\0", 10);
    const QString pic = QString::fromStdString((dir / "pic.csv").string());
    EXPECT_FALSE(OpenSavedReport(&area, pic));
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].caption, "Error");
    EXPECT_EQ(box.shown[0].text,
              "\"" + pic.toStdString() + "\" is not a QX-250VT QoS test report.");
    // Slot 1 stays free; slot 0 already holds the viewer of the missing file.
    EXPECT_EQ(APInfo().ReportFileName[1], "");

    // A hand-edited value: the conversion error, the viewer still opens.
    std::string bad = "h\r\n" + ReportColumnLine().toStdString() + "\r\nd,1:2:3,0:0:0";
    // One data row of 51 fields, a date and two times followed by fields 3 to 50, with field 28
    // set to x, gives the conversion error as the second message.
    for (int i = 3; i < 51; ++i)
        bad += i == 28 ? ",x" : ",1";
    std::ofstream(dir / "bad.csv", std::ios::binary) << bad << "\r\n";
    ASSERT_TRUE(OpenSavedReport(&area, QString::fromStdString((dir / "bad.csv").string())));
    ASSERT_EQ(box.shown.size(), 2u);
    EXPECT_EQ(box.shown[1].text, "'x' is not a valid floating point value");
}

TEST_F(ReportWindows, FullRangeRotaryAndTimeLabels) {
    struct Case {
        int rows;
        double upper;
    };
    // Full range reaches one past the row count: 59 rows give 0..60 and 61 rows give 0..62;
    // unticking returns to the 0..60 window in both cases.
    for (const Case c : {Case{59, 60}, Case{61, 62}}) {
        SCOPED_TRACE(c.rows);
        ASSERT_TRUE(
            OpenSavedReport(&area, runReport("r" + std::to_string(c.rows) + ".csv", c.rows)));
        TTorvoQoSShowSavedChartForm* v =
            static_cast<TTorvoQoSShowSavedChartForm*>(area.activeSubWindow()->widget());
        QTest::mouseClick(v->fullRange(), Qt::LeftButton, {}, QPoint(8, 10));
        ASSERT_TRUE(v->fullRange()->isChecked());
        EXPECT_EQ(v->savedChart()->xAxis->range(), QCPRange(0, c.upper));
        v->fullRange()->setChecked(false);
        EXPECT_EQ(v->savedChart()->xAxis->range(), QCPRange(0, 60));
    }
    auto* v = static_cast<TTorvoQoSShowSavedChartForm*>(area.activeSubWindow()->widget());
    v->rotary()->setFocus();
    // Three steps right give a top of 27.5; Refresh All returns the switch to 0 and the top to
    // 110.
    QTest::keyClick(v->rotary(), Qt::Key_Right);
    QTest::keyClick(v->rotary(), Qt::Key_Right);
    QTest::keyClick(v->rotary(), Qt::Key_Right);
    EXPECT_DOUBLE_EQ(v->savedChart()->yAxis->range().upper, 27.5);
    v->btnRefreshAllClick();
    EXPECT_EQ(v->rotary()->position(), 0);
    EXPECT_DOUBLE_EQ(v->savedChart()->yAxis->range().upper, 110);

    v->elapsedTime()->click();
    EXPECT_EQ(v->savedChart()->xAxis->label(), "Elapsed Time (hh:mm:ss)");
    // The tick labels drawn at the end of the 61 samples.
    auto labels = [v] {
        // Keys 54 to 60 are shown and the chart replotted so the ticks exist; sample 60 reads
        // 0:1:0 as elapsed time and 14:1:0 as real time.
        v->savedChart()->setKeyRange(54, 60);
        v->savedChart()->replot();
        return v->savedChart()->xAxis->tickVectorLabels();
    };
    EXPECT_TRUE(labels().contains("0:1:0")) << labels().join(' ').toStdString();
    v->realTime()->click();
    EXPECT_TRUE(labels().contains("14:1:0")) << labels().join(' ').toStdString();

    chartColors().PanelColor = 0x0000C000; // not the chart's black, so the box shows
    QTest::keyClicks(v->title(), "Strict priority");
    QTest::keyClick(v->title(), Qt::Key_Return);
    auto* title = qobject_cast<QCPTextElement*>(v->savedChart()->plotLayout()->element(0, 0));
    // Set Title with an empty edit keeps the title.
    v->title()->clear();
    // Set Title with an empty edit must leave the title typed before.
    v->btnSetTitleClick();
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "Strict priority");
    // The title sits in a box of the panel colour, its text in the axis colour.
    const QImage shot = v->savedChart()->toPixmap().toImage();
    // A pixel just inside the title's left edge, at its middle height, must have the panel colour.
    EXPECT_EQ(QColor(shot.pixel(title->rect().left() + 1, title->rect().center().y())),
              QColor::fromRgb(ColorRefToRgb(chartColors().PanelColor)));
    EXPECT_EQ(title->textColor(), QColor::fromRgb(ColorRefToRgb(chartColors().AxisColor)));
}

TEST_F(ReportWindows, SavedPicturesAndThePlotFolder) {
    ASSERT_TRUE(OpenSavedReport(&area, runReport("p.csv", 3)));
    TTorvoQoSShowSavedChartForm* v = ViewerOfSlot(0);
    // The Plot folder does not exist before the first save, which must create it.
    const std::filesystem::path plot = dir / "Plot";
    ASSERT_FALSE(std::filesystem::exists(plot));
    struct Case {
        const char* name;
        bool jpegFilter;
        QByteArray magic;
    };
    const Case cases[] = {
        {"c.jpg", true, "\xFF\xD8\xFF"}, {"c.bmp", false, "BM"}, {"c.png", false, "\x89PNG"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The chooser is static; it sets the JPEG filter flag through its reference and returns
        // the folder with the name appended, so the folder comes with its trailing separator.
        TTorvoQoSShowSavedChartForm::setSaveChooser([&](QWidget*, const QString& folder, bool& j) {
            j = c.jpegFilter;
            return folder + c.name;
        });
        v->btnSaveChartClick();
        QFile f(QString::fromStdString((plot / c.name).string()));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The first bytes of each file must match the signature of the format its name gives.
        EXPECT_TRUE(f.read(c.magic.size()) == c.magic);
    }
    // Nothing but the three pictures: no temporary bitmap or side file.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(plot)) {
        ++files;
        EXPECT_NE(e.path().filename(), "tmpbmp.bmp");
    }
    EXPECT_EQ(files, 3);
    // Cancelled dialog: nothing saved, nothing said.
    TTorvoQoSShowSavedChartForm::setSaveChooser(
        [](QWidget*, const QString&, bool&) { return QString(); });
    v->btnSaveChartClick();
    // An unwritable place: a clear message.
    const QString error = v->SaveChart("/proc/no/such/c.bmp", false);
    // SaveChart returns an error text for a place it cannot write, instead of showing a box.
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(box.shown.empty());
}

TEST_F(ReportWindows, ColourApplyReachesEveryViewer) {
    ASSERT_TRUE(OpenSavedReport(&area, runReport("1.csv", 3)));
    ASSERT_TRUE(OpenSavedReport(&area, runReport("2.csv", 3)));
    // The first viewer opened wrote the default colour file.
    EXPECT_EQ(chartColors(), DefaultChartColors());
    // The colour file lives under the start folder.
    const std::filesystem::path file = ColorFilePath(dir.path());
    ASSERT_TRUE(std::filesystem::exists(file));

    {
        // "Default" and then "Cancel" changes nothing.
        TTorvoQoSSetChartColorForm form;
        form.show();
        // Edit with a blue picker, then Default, then Cancel must leave the colours at their
        // defaults.
        TTorvoQoSSetChartColorForm::setColorPicker(
            [](QWidget*, const QColor&) { return QColor(0, 0, 255); });
        form.btnEdtColorClick();
        form.btnDefaultClick();
        form.btnCancelClick();
        EXPECT_EQ(chartColors(), DefaultChartColors());
    }
    // An idle test panel is open too, so the applied colours must reach its chart as well.
    TTorvoQoSExecuteForm panel; // the test panel, open but idle
    TTorvoQoSSetChartColorForm form;
    form.show();
    // The dialog opens on radio 0 with width 2.
    EXPECT_TRUE(form.radio(0)->isChecked());
    EXPECT_EQ(form.selWidth()->currentText(), "2");
    form.radio(17)->click(); // axis colour
    // The picker still returns blue from the block above, so the axis colour becomes 0,0,255.
    form.btnEdtColorClick();
    form.radio(0)->click(); // selected stream 1
    TTorvoQoSSetChartColorForm::setColorPicker(
        [](QWidget*, const QColor&) { return QColor(10, 20, 30); });
    form.btnEdtColorClick();
    // Index 4 stands for width 5, as checked below.
    form.selWidth()->setCurrentIndex(4);
    form.btnOKClick();

    for (int slot : {0, 1}) {
        SCOPED_TRACE(slot);
        TTorvoQoSShowSavedChartForm* v = ViewerOfSlot(slot);
        const QPen pen = v->savedChart()->graph(0)->pen();
        EXPECT_EQ(pen.color(), QColor(10, 20, 30));
        EXPECT_EQ(pen.width(), 5);
        EXPECT_EQ(v->savedChart()->xAxis->basePen().color(), QColor(0, 0, 255));
        // Only stream 1's selected colour was edited; the second curve does not take the picked
        // colour.
        EXPECT_EQ(v->savedChart()->graph(1)->pen().color(), QColor(191, 96, 0));
    }
    EXPECT_EQ(panel.RptChart->graph(0)->pen().color(), QColor(10, 20, 30));
    EXPECT_EQ(panel.RptChart->graph(0)->pen().width(), 5);
    std::ifstream in(file, std::ios::binary);
    const std::string written{std::istreambuf_iterator<char>(in), {}};
    // Colours are stored with red in the lowest byte: 10,20,30 is 0x0A,0x14,0x1E read from the
    // right, and blue 0,0,255 becomes 0x00FF0000; each line ends in CRLF.
    EXPECT_NE(written.find("SelStream1Color=0x001E140A\r\n"), std::string::npos);
    EXPECT_NE(written.find("AxisColor=0x00FF0000\r\n"), std::string::npos);
    EXPECT_NE(written.find("SelCurveWidth=5\r\n"), std::string::npos);
}

TEST_F(ReportWindows, CounterWindowRefreshes) {
    auto& info = APInfo();
    // Port statistics are shared program state; they are zeroed at the start and again at the end
    // so other tests see none.
    info.PortStats.zeroAll();
    info.Device.setMediaType(1, 7);
    info.Device.setMediaType(2, 255);
    // Each report stamps both ports with LastReportTime t; a refresh compares that stamp with the
    // one before.
    auto report = [&](uint32_t t) {
        info.PortStats.modify(1, [t](qx::stats::PortStat& p) {
            p.RxPktRate = 148810;
            p.RxUtilization = 50;
            p.CrcError = 1000;
            p.LastReportTime = t;
        });
        info.PortStats.modify(2, [t](qx::stats::PortStat& p) {
            p.CrcError = 2500;
            p.LastReportTime = t;
        });
    };
    TfrmCounterPanel panel;
    EXPECT_EQ(panel.windowTitle(), "Counter Window");
    QTableWidget* g = panel.grid();
    // 57 counter rows in 4 columns; column 3 holds the totals.
    ASSERT_EQ(g->rowCount(), 57);
    ASSERT_EQ(g->columnCount(), 4);
    EXPECT_EQ(g->item(0, 3)->text(), "Total: 2 ports");
    EXPECT_EQ(g->item(48, 0)->text(), "CRC Error");
    EXPECT_EQ(g->item(48, 0)->foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(g->item(3, 3)->text(), "N/A");

    report(1000);
    panel.TimerRefreshCounterTimer();
    EXPECT_EQ(g->item(1, 1)->text(), "100 FULL");
    EXPECT_EQ(g->item(1, 2)->text(), "Link Down");
    EXPECT_EQ(g->item(2, 1)->text(), "148,810");
    EXPECT_EQ(g->item(4, 1)->text(), "50.00");
    // Total CRC errors: 1000 + 2500 = 3,500; rate rows have no total and read N/A.
    EXPECT_EQ(g->item(48, 3)->text(), "3,500");
    EXPECT_EQ(g->item(2, 3)->text(), "N/A");
    panel.TimerRefreshCounterTimer(); // no new report: one more refresh with the rates
    EXPECT_EQ(g->item(2, 1)->text(), "148,810");
    panel.TimerRefreshCounterTimer(); // then zeros, counters kept
    EXPECT_EQ(g->item(2, 1)->text(), "0");
    EXPECT_EQ(g->item(4, 1)->text(), "0.00");
    EXPECT_EQ(g->item(48, 1)->text(), "1,000");
    report(1001);
    // A new stamp, 1001, brings the rates back.
    panel.TimerRefreshCounterTimer();
    EXPECT_EQ(g->item(2, 1)->text(), "148,810");

    // Selecting a cell highlights its row in both ports and its port column.
    g->setCurrentCell(10, 2);
    EXPECT_EQ(g->item(10, 1)->background().color(), QColor(218, 236, 254));
    EXPECT_EQ(g->item(30, 2)->background().color(), QColor(218, 236, 254));
    // The selected port column gets its own colour, apart from the row highlight.
    EXPECT_EQ(g->item(30, 3)->background().color(), QColor(255, 215, 193));

    // Shown: refreshing; hidden: not.
    panel.show();
    // The panel refreshes only while shown.
    EXPECT_TRUE(panel.refreshing());
    panel.hide();
    EXPECT_FALSE(panel.refreshing());
    info.PortStats.zeroAll();
}

TEST_F(ReportWindows, LogSavingInterval) {
    APInfo().SaveLogInterval = 1800;
    APInfo().EnableSaveLog = 1;
    int saved = 0;
    // The settings load and save are replaced, so OK only counts the saves.
    TTorvoQoSLogCfgForm::setSettingsFile([] {}, [&] { ++saved; });
    TTorvoQoSLogCfgForm form;
    form.show();
    EXPECT_EQ(form.interval()->text(), "1800");
    struct Case {
        const char* text;
        const char* message;
    };
    // Intervals from 60 to 3600 are kept; an empty edit gets its own message.
    const Case cases[] = {{"59", "Input value of interval is wrong!"},
                          {"60", nullptr},
                          {"3600", nullptr},
                          {"3601", "Input value of interval is wrong!"},
                          {"", "Please input value interval!"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        box.shown.clear();
        form.interval()->setText(c.text);
        // The exit check returns whether the value was kept; a rejected value puts the last
        // accepted 1800 back.
        const bool kept = form.edtSaveIntervalExit();
        EXPECT_EQ(kept, c.message == nullptr);
        if (c.message) {
            ASSERT_EQ(box.shown.size(), 1u);
            EXPECT_EQ(box.shown[0].caption, "Error");
            EXPECT_EQ(box.shown[0].text, c.message);
            EXPECT_EQ(form.interval()->text(), "1800");
        } else {
            EXPECT_TRUE(box.shown.empty());
        }
    }
    // The key filter: letters and signs are dropped; at most four characters.
    form.interval()->clear();
    QTest::keyClicks(form.interval(), "1a-2b00");
    EXPECT_EQ(form.interval()->text(), "1200");
    form.enable()->setChecked(false);
    // OK stores the interval and the unticked enable flag and saves once.
    form.btnOKClick();
    EXPECT_EQ(APInfo().SaveLogInterval, 1200);
    EXPECT_EQ(APInfo().EnableSaveLog, 0);
    EXPECT_EQ(saved, 1);
    // The real settings load and save are restored for the round trip through the file.
    TTorvoQoSLogCfgForm::setSettingsFile([] { LoadGuiSettings(); }, [] { SaveGuiSettings(); });
    // Through the real file: what Apply stored is what the dialog shows next time.
    TTorvoQoSLogCfgForm again;
    again.interval()->setText("700");
    again.btnOKClick();
    // The value is zeroed in memory, so the third dialog can show 700 only by reading the file.
    APInfo().SaveLogInterval = 0;
    TTorvoQoSLogCfgForm third;
    third.show();
    EXPECT_EQ(third.interval()->text(), "700");
}

TEST_F(ReportWindows, AlarmWindowSavesAndClears) {
    TTorvoQoSAlarmForm form;
    form.memo()->setPlainText("first\nsecond");
    QString folderSeen;
    TTorvoQoSAlarmForm::setSaveChooser([&](QWidget*, const QString& folder) {
        folderSeen = folder;
        return folder + "a.alm";
    });
    form.btnSaveClick();
    // The chooser is offered the Alarm folder with a trailing separator.
    EXPECT_TRUE(folderSeen.endsWith("/Alarm/"));
    std::ifstream in(dir / "Alarm" / "a.alm", std::ios::binary);
    // Each memo line is written with CRLF, the last one included.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "first\r\nsecond\r\n");
    form.btnClearClick();
    EXPECT_TRUE(form.memo()->toPlainText().isEmpty());
    TTorvoQoSAlarmForm::setSaveChooser([](QWidget*, const QString&) { return QString(); });
    form.btnSaveClick();
    // A cancelled save writes nothing and shows no message.
    EXPECT_TRUE(box.shown.empty());
}

} // namespace
