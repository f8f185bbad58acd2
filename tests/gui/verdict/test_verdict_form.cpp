// The QoS verdict window as a user sees it: the verdict of the test panel's run and of saved
// reports, its messages when there is none, and its command in the main window's Test menu.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "core/config/cfg_file.h"
#include "core/shell/message_box.h"
#include "report_fixture.h"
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

const std::vector<double> kStrict = {0, 0, 0, 0.67, 12.5, 12.5, 12.5, 12.5};
const std::vector<double> kFifo(8, 6.33);

} // namespace

class VerdictFormTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::optional<cli::VerdictSources::Run> run;
    QStringList open;
    QString chosen;

    cli::VerdictSources sources() {
        cli::VerdictSources s;
        s.currentRun = [this] { return run; };
        s.openReports = [this] { return open; };
        s.currentConfig = [] { return example(); };
        s.chooseReport = [this](QWidget*) { return chosen; };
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

    void commandInTheTestMenu() {
        qx::test::FakeTester tester;
        app::ScriptedMessageBox box;
        box.answers = {app::MessageAnswer::Yes}; // demo mode
        app::setMessageBox(&box);
        app::StartOptions o;
        o.checkCapture = false;
        o.lockDir = dir.path().toStdString();
        app::StartedProgram program = app::StartProgram(tester, o);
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
        app::setMessageBox(nullptr);
    }
};

QTEST_MAIN(VerdictFormTest)
#include "test_verdict_form.moc"
