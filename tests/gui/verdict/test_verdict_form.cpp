// The QoS verdict window as a user sees it: the verdict of the test panel's run and of saved
// reports, its messages when there is none, the DUT profile it judges by and remembers, and its
// command in the main window's Test menu.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "core/config/cfg_file.h"
#include "core/shell/ap_info.h"
#include "core/shell/message_box.h"
#include "report_fixture.h"
#include "ui/execute/execute_form.h"
#include "ui/shell/main_form.h"
#include "ui/shell/program.h"
#include "ui/verdict/verdict_form.h"

#include "support/fake_tester.h"

using namespace qx;

namespace {

app::TestConfig example() {
    app::TestConfig cfg;
    app::ReadCfgFile(QX_SOURCE_DIR "/examples/qos-8-streams.cfg", cfg);
    return cfg;
}

// Report lines of the example where streams get the given receive rates.
QStringList lines(const std::vector<double>& rx, size_t streams = 8) {
    std::vector<std::string> rows;
    for (int n = 0; n < 6; ++n) {
        std::array<std::optional<test::Rates>, 8> rates;
        for (size_t i = 0; i < streams; ++i)
            rates[i] = test::Rates{12.5, rx[i], rx[i] > 0};
        rows.push_back(test::ReportRow("0:0:" + std::to_string(n), rates));
    }
    return QString::fromStdString(test::ReportText(rows)).split("\r\n", Qt::SkipEmptyParts);
}

// The program started as a user without a tester starts it: Yes to demo mode.
app::StartedProgram startInDemo(qx::test::FakeTester& tester, app::ScriptedMessageBox& box,
                                const QString& lockDir) {
    box.answers = {app::MessageAnswer::Yes};
    app::setMessageBox(&box);
    app::StartOptions o;
    o.checkCapture = false;
    o.lockDir = lockDir.toStdString();
    return app::StartProgram(tester, o);
}

const std::vector<double> kStrict = {0, 0, 0, 0.67, 12.5, 12.5, 12.5, 12.5};
const std::vector<double> kFifo(8, 6.33);

} // namespace

class VerdictFormTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::optional<cli::VerdictSources::Run> run;
    QStringList open;
    QString chosen;
    QString savedProfile, profileFile;

    cli::VerdictSources sources() {
        cli::VerdictSources s;
        s.currentRun = [this] { return run; };
        s.openReports = [this] { return open; };
        s.currentConfig = [] { return example(); };
        s.chooseReport = [this](QWidget*) { return chosen; };
        s.savedProfile = [this] { return savedProfile; };
        s.saveProfile = [this](const QString& p) { savedProfile = p; };
        s.chooseProfile = [this](QWidget*) { return profileFile; };
        return s;
    }
    QString report(const QString& name, const QStringList& l) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write((l.join("\r\n") + "\r\n").toUtf8());
        return f.fileName();
    }

private slots:
    void currentRunOfAStrictPriorityDut() {
        run = cli::VerdictSources::Run{example(), lines(kStrict)};
        cli::TQoSVerdictForm form(sources());
        form.resize(780, 400);
        form.show();
        QCOMPARE(form.cbSource->currentText(), QString("Current run of the Test Panel"));
        QCOMPARE(form.grdStreams->rowCount(), 8);
        QCOMPARE(form.grdStreams->item(3, 1)->text(), QString("3"));
        QCOMPARE(form.grdStreams->item(3, 3)->text(), QString("0.70"));
        QCOMPARE(form.grdStreams->item(3, 4)->text(), QString("0.67"));
        QCOMPARE(form.grdStreams->item(7, 6)->text(), QString("PASS"));
        QCOMPARE(form.grdStreams->item(7, 5)->text(), QString("+0.00"));
        QCOMPARE(form.lblVerdict->text(), QString("Priorities honoured: PASS"));
        QVERIFY(form.lblDetail->text().contains("4 of 6 samples used"));

        // A tighter tolerance, typed and judged from the keyboard: stream 4's 0.67 is still
        // within its range, so the verdict stands.
        form.edtTolerance->setFocus();
        form.edtTolerance->selectAll();
        QTest::keyClicks(form.edtTolerance, "0.5");
        QTest::keyClick(form.btnJudge, Qt::Key_Space);
        QCOMPARE(form.lblVerdict->text(), QString("Priorities honoured: PASS"));
        QVERIFY(form.lblDetail->text().contains("tolerance 0.50 Mb/s"));
    }

    void verdictTextLargerInTheProgramsPixelFont() {
        // The program's font is set in pixels, where a point size is unset.
        const QFont before = QApplication::font();
        QFont pixels = before;
        pixels.setPixelSize(11);
        QApplication::setFont(pixels);
        QTest::failOnWarning(QRegularExpression("QFont"));
        cli::TQoSVerdictForm form(sources());
        QCOMPARE(form.lblVerdict->font().pixelSize(), 14);
        QVERIFY(form.lblVerdict->font().bold());
        QApplication::setFont(before);
    }

    void savedReportsAndOtherFiles() {
        run.reset();
        open = {report("fifo.csv", lines(kFifo))};
        chosen = report("three.csv", lines({0, 0, 12.5}, 3));
        cli::TQoSVerdictForm form(sources());
        QCOMPARE(form.lblVerdict->text(), QString("No verdict"));
        QCOMPARE(form.lblDetail->text(), QString("No run in the Test Panel yet."));
        QCOMPARE(form.cbSource->count(), 3); // current run, fifo.csv, other report

        form.cbSource->setCurrentIndex(1);
        emit form.cbSource->activated(1);
        QCOMPARE(form.lblVerdict->text(), QString("Priorities honoured: FAIL"));
        QVERIFY(form.grdStreams->item(7, 6)->text().startsWith("FAIL: forwarded 6.17 Mb/s less"));

        // A report of another configuration gets no verdict, never a PASS.
        form.cbSource->setCurrentIndex(2);
        emit form.cbSource->activated(2);
        QCOMPARE(form.cbSource->currentText(), chosen);
        QCOMPARE(form.lblVerdict->text(), QString("No verdict"));
        QVERIFY(form.lblDetail->text().contains(
            "sample 1 has streams 1,2,3 but the configuration enables streams 1,2,3,4,5,6,7,8"));
        QCOMPARE(form.grdStreams->rowCount(), 0);

        // Not a report at all.
        chosen = report("not.csv", {"hello", "world"});
        emit form.cbSource->activated(form.cbSource->count() - 1);
        QCOMPARE(form.lblVerdict->text(), QString("No verdict"));
        QVERIFY(form.lblDetail->text().endsWith("not.csv is not a test report"));
    }

    // A FIFO switch's run: FAIL under today's profile, PASS under "fifo"; a four-queue profile
    // shows each stream's queue after its CoS; a profile file that does not read gives its one
    // line and no verdict; the choice is kept and comes back in the next window.
    void profileChosenJudgesAndIsKept() {
        run = cli::VerdictSources::Run{example(), lines(kFifo)};
        savedProfile.clear();
        cli::TQoSVerdictForm form(sources());
        form.resize(780, 400);
        form.show();
        QCOMPARE(form.cbProfile->currentText(), QString("default"));
        QCOMPARE(form.cbProfile->itemText(form.cbProfile->count() - 1), QString("Profile file..."));
        QCOMPARE(form.lblProfile->text(), QString("8 queues, identity map, strict priority"));
        QCOMPARE(form.lblVerdict->text(), QString("Priorities honoured: FAIL"));
        QVERIFY(form.grdStreams->isColumnHidden(7));

        auto choose = [&](const QString& text) {
            const int i = form.cbProfile->findText(text);
            QVERIFY(i >= 0);
            form.cbProfile->setCurrentIndex(i);
            emit form.cbProfile->activated(i);
        };
        choose("fifo");
        QCOMPARE(form.lblVerdict->text(), QString("Priorities honoured: PASS"));
        QCOMPARE(form.lblProfile->text(), QString("FIFO (one queue)"));
        QCOMPARE(savedProfile, QString("fifo"));
        QVERIFY(!form.grdStreams->isColumnHidden(7));
        QCOMPARE(form.grdStreams->horizontalHeader()->visualIndex(7), 2);
        QCOMPARE(form.grdStreams->horizontalHeaderItem(7)->text(), QString("Queue"));
        QCOMPARE(form.grdStreams->item(7, 7)->text(), QString("0"));

        choose("4q-sp");
        QCOMPARE(form.lblProfile->text(), QString("4 queues, standard map, strict priority"));
        const QString queues[] = {"1", "0", "0", "1", "2", "2", "3", "3"};
        for (int r = 0; r < 8; ++r)
            QCOMPARE(form.grdStreams->item(r, 7)->text(), queues[r]);
        QCOMPARE(form.lblVerdict->text(), QString("Priorities honoured: FAIL"));

        // A file: judged by it, shown in the list, kept; a cancelled choice changes nothing.
        QFile bad(dir.filePath("bad.dut"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("Queues=4\nScheduler=wrr\nStrict=5\n");
        bad.close();
        profileFile = bad.fileName();
        choose("Profile file...");
        QCOMPARE(form.cbProfile->currentText(), QString("bad.dut"));
        QCOMPARE(form.cbProfile->currentData().toString(), profileFile);
        QCOMPARE(savedProfile, profileFile);
        QCOMPARE(form.lblVerdict->text(), QString("No verdict"));
        QCOMPARE(form.lblDetail->text(),
                 profileFile + ": Strict=5: is more strict queues than the 4 queues");
        QCOMPARE(form.grdStreams->rowCount(), 0);
        profileFile.clear();
        choose("Profile file...");
        QCOMPARE(form.cbProfile->currentData().toString(), bad.fileName());
        QCOMPARE(savedProfile, bad.fileName());

        choose("fifo");
        cli::TQoSVerdictForm again(sources());
        QCOMPARE(again.cbProfile->currentText(), QString("fifo"));
        QCOMPARE(again.lblVerdict->text(), QString("Priorities honoured: PASS"));
    }

    void commandInTheTestMenu() {
        qx::test::FakeTester tester;
        app::ScriptedMessageBox box;
        app::StartedProgram program = startInDemo(tester, box, dir.path());
        QVERIFY(program.mainForm);
        QAction* action = program.mainForm->action("QosVerdict1");
        QVERIFY(action);
        QCOMPARE(action->text(), QString("QoS Verdict"));
        action->trigger();
        QMdiSubWindow* sub = program.mainForm->mdiArea()->activeSubWindow();
        QVERIFY(sub);
        auto* form = qobject_cast<cli::TQoSVerdictForm*>(sub->widget());
        QVERIFY(form);
        QVERIFY(sub->isVisible());
        QCOMPARE(form->windowTitle(), QString("QoS Verdict"));
        QCOMPARE(sub->geometry(), QRect(110, 120, 780, 400));
        QCOMPARE(form->lblVerdict->text(), QString("No verdict"));
        QTest::mouseClick(form->btnClose, Qt::LeftButton);
        QVERIFY(!sub->isVisible());
        action->trigger();
        QVERIFY(sub->isVisible()); // the same window again
        // The test panel's end-of-run line reaches the same command.
        QTest::mouseClick(form->btnClose, Qt::LeftButton);
        emit program.mainForm->windows().execute->verdictRequested();
        QVERIFY(sub->isVisible());
        QCOMPARE(program.mainForm->mdiArea()->activeSubWindow(), sub);
        app::setMessageBox(nullptr);
    }

    // The program reads the last profile at its start and writes a new choice to its settings
    // file in the working folder, the file's other settings kept.
    void programRemembersTheProfile() {
        QTemporaryDir work;
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work.path()));
        QVERIFY(QDir(work.path()).mkpath("cfg"));
        QFile gui(work.filePath("cfg/qoscfg.gui"));
        QVERIFY(gui.open(QIODevice::WriteOnly));
        gui.write("EnableSaveLog=0x01\r\nSaveLogInterval=600\r\nDutProfile=2q-sp\r\n##end##\r\n");
        gui.close();
        {
            qx::test::FakeTester tester;
            app::ScriptedMessageBox box;
            app::StartedProgram program = startInDemo(tester, box, work.path());
            QVERIFY(program.mainForm);
            QCOMPARE(app::APInfo().DutProfile, std::string("2q-sp"));
            program.mainForm->action("QosVerdict1")->trigger();
            auto* form = qobject_cast<cli::TQoSVerdictForm*>(
                program.mainForm->mdiArea()->activeSubWindow()->widget());
            QVERIFY(form);
            QCOMPARE(form->cbProfile->currentText(), QString("2q-sp"));
            const int i = form->cbProfile->findText("8q-dwrr");
            form->cbProfile->setCurrentIndex(i);
            emit form->cbProfile->activated(i);
            app::setMessageBox(nullptr);
        }
        QVERIFY(gui.open(QIODevice::ReadOnly));
        QCOMPARE(gui.readAll(), QByteArray("EnableSaveLog=0x01\r\nSaveLogInterval=600\r\n"
                                           "DutProfile=8q-dwrr\r\n##end##\r\n"));
        QVERIFY(QDir::setCurrent(before));
    }
};

QTEST_MAIN(VerdictFormTest)
#include "test_verdict_form.moc"
