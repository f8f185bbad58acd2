// The program's shell driven as a user would: demo-mode start, menus, child window places,
// the about window's keys and the close sequence.
#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>

#include "shell/about_form.h"
#include "shell/ap_info.h"
#include "shell/main_form.h"
#include "shell/message_box.h"
#include "shell/program.h"
#include "stats/info_form.h"

#include "fake_tester.h"

using namespace qx::app;

class ShellWindowsTest : public QObject {
    Q_OBJECT

private:
    qx::test::FakeTester tester;
    ScriptedMessageBox box;
    QTemporaryDir lockDir;
    StartedProgram program;

    StartedProgram start() {
        StartOptions o;
        o.checkCapture = false;
        o.lockDir = lockDir.path().toStdString();
        return StartProgram(tester, o);
    }

private slots:
    void init() {
        box = ScriptedMessageBox{};
        setMessageBox(&box);
        tester = qx::test::FakeTester{};
    }
    void cleanup() {
        program = StartedProgram{};
        setMessageBox(nullptr);
    }

    void demoModeStart() {
        box.answers = {MessageAnswer::Yes};
        program = start();
        QCOMPARE(program.exitStatus, -1);
        QVERIFY(program.mainForm);
        TTorvoQoSMainForm& main = *program.mainForm;
        QCOMPARE(box.shown.size(), size_t(1));
        QCOMPARE(box.shown[0].text,
                 std::string("QX-250VT not detected! Do you want to run demo mode?"));
        QCOMPARE(main.windowTitle(), QString("QX-250VT-QoS [Demo Mode]"));
        QVERIFY(main.demoPanel()->isVisible());
        QCOMPARE(main.windows().info->mediaText(1), QString("100 FULL"));
        QCOMPARE(main.windows().info->mediaText(2), QString("100 FULL"));
        QCOMPARE(main.windows().info->mediaColor(1), QColor(0, 255, 0));
        main.About1Click();
        QVERIFY(main.aboutForm());
        QVERIFY(main.aboutForm()->versionText().contains("Hardware version: 1.0"));
        // Demo mode calls nothing but the set-up of the library.
        for (const auto& call : tester.calls)
            QVERIFY2(call == "DetectTorvoDevice" || call == "Init" || call == "GetAPIVerNum" ||
                         call == "SetMessagePump" || call == "SetMessageBox",
                     call.c_str());
    }
};

QTEST_MAIN(ShellWindowsTest)
#include "test_shell_windows.moc"
