// The program's shell driven as a user would: start in demo and normal mode, the demo-mode and
// instance questions, menus and tool buttons, child window places, the about window's keys, the
// information and debug log windows, and the close sequence.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLockFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "core/shell/ap_info.h"
#include "core/shell/message_box.h"
#include "core/shell/startup.h"
#include "core/stats/report_dispatcher.h"
#include "ui/config/cfg_form.h"
#include "ui/execute/execute_form.h"
#include "ui/execute/progress_form.h"
#include "ui/reports/counter_panel.h"
#include "ui/shell/about_form.h"
#include "ui/shell/main_form.h"
#include "ui/shell/program.h"
#include "ui/stats/debug_form.h"
#include "ui/stats/info_form.h"

#include "support/fake_tester.h"

using namespace qx::app;

namespace {

// Builds an 18-byte zero-filled frame: bytes 12 to 15 take fixed marker values, with only byte 15
// differing by port, and the 16-bit code goes into bytes 16 and 17, high byte first. Code 255, for
// example, gives 0x00 then 0xFF.
std::vector<uint8_t> mediaReport(int port, uint16_t code) {
    std::vector<uint8_t> f(18, 0);
    f[12] = 0xFF;
    f[13] = 0xAC;
    f[14] = port == 1 ? 0x04 : 0x04;
    f[15] = port == 1 ? 0x00 : 0x10;
    f[16] = static_cast<uint8_t>(code >> 8);
    f[17] = static_cast<uint8_t>(code);
    return f;
}

void feed(const std::vector<uint8_t>& f) {
    // Hands the frame to the statistics receive callback as if it had arrived from the tester; the
    // tests call this from a separate std::thread.
    qx::stats::RxPktCallback(f.data(), static_cast<uint32_t>(f.size()), 0, 0);
}

} // namespace

// Each slot starts the whole program through StartProgram against the fake tester and a scripted
// message box, then inspects windows, message texts and the recorded tester calls. APInfo() is
// process-wide, so init() resets the parts that one test changes and another reads.
class ShellWindowsTest : public QObject {
    Q_OBJECT

private:
    qx::test::FakeTester tester;
    // Answers questions from its queue and records every message shown, including caption, text
    // and buttons.
    ScriptedMessageBox box;
    // Instance lock files are kept in this temporary folder.
    QTemporaryDir lockDir;
    // Holds the running main form and exit status. Assigning a fresh StartedProgram ends the
    // instance and frees its lock, as secondStartWhileRunning checks.
    StartedProgram program;

    // Starts with the given answers to the demo-mode questions.
    TTorvoQoSMainForm* start(std::deque<MessageAnswer> answers = {MessageAnswer::Yes}) {
        box.answers = std::move(answers);
        StartOptions o;
        // Skips the capture-rights check; only missingCaptureRightsOfferDemoMode sets a capture
        // result instead.
        o.checkCapture = false;
        o.lockDir = lockDir.path().toStdString();
        // When the program runs, exitStatus is -1 and there is a main form; a refused start gives
        // status 1 and no form.
        program = StartProgram(tester, o);
        return program.mainForm.get();
    }

    QMdiSubWindow* sub(QWidget* form) { return program.mainForm->subWindowOf(form); }

private slots:
    // The box is reset before its address is installed. The global demo, log and media settings
    // are reset so that, for example, one test's demo mode does not carry into the next.
    void init() {
        box = ScriptedMessageBox{};
        setMessageBox(&box);
        tester = qx::test::FakeTester{};
        auto& info = APInfo();
        info.DemoMode = 0;
        info.EnableSaveLog = 0;
        info.SaveLogInterval = 0;
        info.Device.setMediaType(1, 0);
        info.Device.setMediaType(2, 0);
        info.Device.setVersions({});
    }
    void cleanup() {
        // Ends the program while the scripted box is still installed, then removes the hook.
        program = StartedProgram{};
        setMessageBox(nullptr);
    }

    // CaptureCheck{true, false} stands for the library present but the rights missing. The
    // question carries the adduser hint and offers demo mode; Yes runs with status -1 and DemoMode
    // 1, while No gives no form and status 1.
    void missingCaptureRightsOfferDemoMode() {
        // Yes: the program runs in demo mode; No: it ends, as it did before.
        for (const MessageAnswer answer : {MessageAnswer::Yes, MessageAnswer::No}) {
            box = ScriptedMessageBox{};
            box.answers = {answer};
            StartOptions o;
            o.capture = CaptureCheck{true, false};
            o.lockDir = lockDir.path().toStdString();
            program = StartProgram(tester, o);
            QCOMPARE(box.shown.size(), size_t(1));
            QCOMPARE(box.shown[0].buttons, MessageButtons::YesNo);
            QVERIFY(box.shown[0].text.find("sudo adduser $USER qx250vt") != std::string::npos);
            QVERIFY(box.shown[0].text.find("Do you want to run demo mode?") != std::string::npos);
            QCOMPARE(bool(program.mainForm), answer == MessageAnswer::Yes);
            QCOMPARE(program.exitStatus, answer == MessageAnswer::Yes ? -1 : 1);
            if (answer == MessageAnswer::Yes)
                QCOMPARE(int(APInfo().DemoMode), 1);
            // Ends this round's instance, whose lock would otherwise refuse the next round's
            // start.
            program = StartedProgram{};
        }
        // Without the capture library there is nothing to offer: OK ends the program.
        box = ScriptedMessageBox{};
        StartOptions o;
        // With the library absent, only an OK message is shown and the start fails with status 1.
        o.capture = CaptureCheck{false, false};
        o.lockDir = lockDir.path().toStdString();
        program = StartProgram(tester, o);
        QCOMPARE(box.shown.size(), size_t(1));
        QCOMPARE(box.shown[0].buttons, MessageButtons::Ok);
        QCOMPARE(program.exitStatus, 1);
    }

    void demoModeStart() {
        // The default answer Yes accepts the "not detected" question. Demo mode then fills in a
        // MAC address, a 3600 s test time and "100 FULL" in green for both ports.
        TTorvoQoSMainForm* main = start();
        QVERIFY(main);
        QCOMPARE(program.exitStatus, -1);
        QCOMPARE(box.shown.size(), size_t(1));
        QCOMPARE(box.shown[0].caption, std::string("Warning"));
        QCOMPARE(box.shown[0].text,
                 std::string("QX-250VT not detected! Do you want to run demo mode?"));
        QCOMPARE(main->windowTitle(), QString("QX-250VT-QoS [Demo Mode]"));
        QVERIFY(main->isVisible());
        QVERIFY(main->demoPanel()->isVisible());
        QCOMPARE(APInfo().TesterMAC, std::string("00-80-C8-00-00-01"));
        QCOMPARE(APInfo().Cfg.TestTime, 3600u);
        for (int port : {1, 2}) {
            QCOMPARE(main->windows().info->mediaText(port), QString("100 FULL"));
            QCOMPARE(main->windows().info->mediaColor(port), QColor(0, 255, 0));
        }
        main->About1Click();
        QVERIFY(main->aboutForm());
        QCOMPARE(main->aboutForm()->versionText(),
                 QString("Release date: 2011/02/10\nQX-250VT QoS version: v1.2b002\n"
                         "API version: 1.0.0\n\nHardware version: 1.0"));
        // Demo mode makes no tester call: only the library's own set-up.
        const std::vector<std::string> expected = {"SetMessagePump", "SetMessageBox",
                                                   "DetectTorvoDevice", "Init", "GetAPIVerNum"};
        // Demo mode stops after the library set-up: no connect, board, link or mode call follows.
        QCOMPARE(tester.calls, expected);
    }

    void normalModeStart() {
        tester.detectResult = 1;
        // Detect and connect both succeed, so no question is expected and the answer queue is
        // empty; box.shown staying empty confirms it.
        TTorvoQoSMainForm* main = start({});
        QVERIFY(main);
        QVERIFY(box.shown.empty());
        QCOMPARE(main->windowTitle(), QString("QX-250VT QoS"));
        QVERIFY(!main->demoPanel()->isVisible());
        QVERIFY(main->isMaximized());
        // Detect and connect come before Init. Then the version is read, the board and both links
        // are queried, and the tester is put in PG mode last.
        const std::vector<std::string> expected = {"SetMessagePump",
                                                   "SetMessageBox",
                                                   "DetectTorvoDevice",
                                                   "ConnectToTorvoDevice",
                                                   "Init",
                                                   "GetAPIVerNum",
                                                   "GetBoardStatus",
                                                   "GetLinkStatus 1",
                                                   "GetLinkStatus 2",
                                                   "ChangeToPGMode"};
        QCOMPARE(tester.calls, expected);
        QCOMPARE(APInfo().APVersion, std::string("v1.2b002"));
        // StartDir is the working directory at start.
        QCOMPARE(APInfo().StartDir, QDir::currentPath().toStdString());
    }

    void malformedDefaultConfiguration() {
        // The conversion error is shown, and the start goes on to the tester queries.
        QTemporaryDir startDir;
        QDir().mkpath(startDir.filePath("cfg"));
        QFile cfg(startDir.filePath("cfg/testcfg.cfg"));
        QVERIFY(cfg.open(QIODevice::WriteOnly));
        // The CRLF lines end with the ##end## marker. "ten" cannot be read as an integer, while
        // TestTime on the line before it is taken.
        cfg.write("TestTime=60\r\nRxUtil=ten\r\n##end##\r\n");
        cfg.close();
        const QString before = QDir::currentPath();
        // The configuration is read relative to the working directory, so it is switched for the
        // start only and restored at once for the tests that follow.
        QDir::setCurrent(startDir.path());
        tester.detectResult = 1;
        TTorvoQoSMainForm* main = start({});
        QDir::setCurrent(before);
        QVERIFY(main);
        QCOMPARE(box.shown.size(), size_t(1));
        QCOMPARE(box.shown[0].caption, std::string("Error"));
        QCOMPARE(box.shown[0].text, std::string("'ten' is not a valid integer value"));
        // The value read before the bad line stays, and the start still reaches ChangeToPGMode.
        QCOMPARE(APInfo().Cfg.TestTime, 60u);
        QCOMPARE(tester.calls.back(), std::string("ChangeToPGMode"));
    }

    // Detect 0 brings the "not detected" text. Detect 1 with connect 0 brings the "Unable to
    // connect" text. Only a Yes answer lets the program run.
    void demoQuestions_data() {
        QTest::addColumn<int>("detect");
        QTest::addColumn<int>("connect");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("runs");
        const QString notDetected = "QX-250VT not detected! Do you want to run demo mode?";
        const QString noConnect = "Unable to connect to QX-250VT! Do you want to run demo mode?";
        QTest::newRow("not detected, No")
            << 0 << 1 << int(MessageAnswer::No) << notDetected << false;
        QTest::newRow("no connection, No")
            << 1 << 0 << int(MessageAnswer::No) << noConnect << false;
        QTest::newRow("no connection, Yes")
            << 1 << 0 << int(MessageAnswer::Yes) << noConnect << true;
    }
    void demoQuestions() {
        QFETCH(int, detect);
        QFETCH(int, connect);
        QFETCH(int, answer);
        QFETCH(QString, question);
        QFETCH(bool, runs);
        tester.detectResult = static_cast<uint16_t>(detect);
        tester.connectResult = static_cast<uint16_t>(connect);
        TTorvoQoSMainForm* main = start({MessageAnswer(answer)});
        QCOMPARE(box.shown.size(), size_t(1));
        QCOMPARE(QString::fromStdString(box.shown[0].text), question);
        QCOMPARE(box.shown[0].buttons, MessageButtons::YesNo);
        if (runs) {
            QVERIFY(main);
            QCOMPARE(main->windowTitle(), QString("QX-250VT-QoS [Demo Mode]"));
            QCOMPARE(APInfo().DemoMode, uint16_t(1));
        } else {
            QCOMPARE(program.exitStatus, 1);
            QVERIFY(!main);
            // No window but the splash was ever left open.
            QApplication::processEvents();
            for (QWidget* w : QApplication::topLevelWidgets())
                QVERIFY2(!w->isVisible(), qPrintable(w->objectName()));
            // A refused start never reaches Init.
            QVERIFY(std::find(tester.calls.begin(), tester.calls.end(), "Init") ==
                    tester.calls.end());
        }
    }

    void singleInstance_data() {
        QTest::addColumn<QString>("heldLock");
        QTest::addColumn<QString>("message");
        QTest::newRow("another instance") << "qx-250vt qos.lock"
                                          << "QX-250VT QoS already exists!";
        QTest::newRow("the other program") << "qx-250vt window.lock"
                                           << "QX-250VT Window exists, please close it";
    }
    void singleInstance() {
        QFETCH(QString, heldLock);
        QFETCH(QString, message);
        // The test process holds the lock itself; tryLock(0) returns at once instead of waiting.
        QLockFile held(lockDir.filePath(heldLock));
        QVERIFY(held.tryLock(0));
        TTorvoQoSMainForm* main = start();
        QVERIFY(!main);
        QCOMPARE(program.exitStatus, 1);
        QCOMPARE(box.shown.size(), size_t(1));
        QCOMPARE(box.shown[0].caption, std::string("Note"));
        QCOMPARE(QString::fromStdString(box.shown[0].text), message);
        // The lock check comes before any tester call, so a refused start records none.
        QVERIFY(tester.calls.empty());
    }

    void secondStartWhileRunning() {
        QVERIFY(start());
        // The first instance holds its lock while it runs.
        InstanceLocks second(lockDir.path().toStdString());
        // acquire() returns a message while another holder has the lock, and returns nothing once
        // it has taken the lock.
        auto msg = second.acquire();
        QVERIFY(msg);
        QCOMPARE(msg->text, std::string("QX-250VT QoS already exists!"));
        program = StartedProgram{};
        InstanceLocks third(lockDir.path().toStdString());
        QVERIFY(!third.acquire());
    }

    void lockOfAnEndedInstanceIsNoObstacle() {
        // An instance that ended without unlocking (killed, or ended by the library) leaves its
        // lock file behind; the next start takes it over.
        const QString path = QString::fromStdString(
            InstanceLocks::lockPath(lockDir.path().toStdString(), "QX-250VT QoS"));
        // The child takes the lock and leaves through _exit, which skips the QLockFile destructor,
        // so the file stays behind without being unlocked. The parent waits for the child, so its
        // process is gone before the next acquire.
        const pid_t pid = fork();
        if (pid == 0) {
            QLockFile lock(path);
            _exit(lock.tryLock(0) ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(waitpid(pid, &status, 0), pid);
        QCOMPARE(WEXITSTATUS(status), 0);
        QVERIFY(QFile::exists(path));
        InstanceLocks next(lockDir.path().toStdString());
        // No message means the leftover lock was taken over.
        QVERIFY(!next.acquire());
    }

    void menus() {
        TTorvoQoSMainForm* main = start();
        struct Item {
            const char* menu;
            const char* name;
            const char* caption;
            bool visible;
            bool enabled;
            const char* shortcut;
        };
        // Items are listed in menu order. Each one is matched to the next non-separator action of
        // its menu.
        const Item items[] = {
            {"&File", "LoadReport1", "Load Report", true, true, ""},
            {"&File", "Exit1", "Exit", true, true, ""},
            {"&Configuration", "TestCfg", "Set Test Configuration", true, true, ""},
            {"&Configuration", "SetChartColor1", "Set Chart Color", true, true, ""},
            {"&Configuration", "LogWindow1", "Log Window", false, true, "Ctrl+Shift+J"},
            {"&Test", "TestPanel1", "Test Panel", true, true, ""},
            {"&Test", "AlarmReport1", "Alarm Report", false, true, ""},
            {"&Test", "DetailedCounter1", "Detailed Counter", true, true, ""},
            {"&Help", "Help2", "Help", true, false, ""},
            {"&Help", "About1", "About", true, true, ""},
        };
        QStringList menuTitles;
        for (QAction* a : main->menuBar()->actions())
            menuTitles << a->text();
        QCOMPARE(menuTitles, QStringList({"&File", "&Configuration", "&Test", "&Help"}));
        // One running index per top-level menu, all starting at 0.
        int index[4] = {};
        for (const Item& it : items) {
            const int m = menuTitles.indexOf(it.menu);
            QMenu* menu = main->menuBar()->actions()[m]->menu();
            QList<QAction*> acts;
            for (QAction* a : menu->actions())
                if (!a->isSeparator())
                    acts << a;
            // value() gives null past the end, so a menu with too few actions fails at the QVERIFY
            // below instead of crashing.
            QAction* a = acts.value(index[m]++);
            QVERIFY(a);
            QCOMPARE(a->objectName(), QString(it.name));
            QCOMPARE(a->text(), QString(it.caption));
            QCOMPARE(a->isVisible(), it.visible);
            // Qt turns a hidden action off; the window keeps the shortcut (logWindowShortcut).
            if (it.visible)
                QVERIFY2(a->isEnabled() == it.enabled, it.name);
            QCOMPARE(a->shortcut().toString(), QString(it.shortcut));
        }
        // In File, the action at index 1 is the separator between Load Report and Exit.
        QCOMPARE(main->menuBar()->actions()[0]->menu()->actions()[1]->isSeparator(), true);
    }

    void toolButtons() {
        TTorvoQoSMainForm* main = start();
        auto* bar = main->findChild<QToolBar*>("ToolBar1");
        QVERIFY(bar);
        QStringList names, hints;
        // Tool bar actions come back in bar order, so names and hints are compared as ordered
        // lists.
        for (QAction* a : bar->actions()) {
            names << a->objectName();
            hints << a->toolTip();
        }
        QCOMPARE(names, QStringList({"tbOpen", "tbShowCfgPanel", "tbShowDataLog", "tbShowCtr"}));
        QCOMPARE(hints, QStringList({"open log file", "show configuration panel", "show test panel",
                                     "show detailed counter"}));
        // Each button does what its menu item does.
        QTest::mouseClick(bar->findChild<QToolButton*>("tbShowDataLog"), Qt::LeftButton);
        QVERIFY(sub(main->windows().execute)->isVisible());
        QTest::mouseClick(bar->findChild<QToolButton*>("tbShowCtr"), Qt::LeftButton);
        QVERIFY(sub(main->windows().counter)->isVisible());
        QTest::mouseClick(bar->findChild<QToolButton*>("tbShowCfgPanel"), Qt::LeftButton);
        QVERIFY(sub(main->windows().cfg)->isVisible());
    }

    // Expected geometries are inside the MDI area. The alarm caption is empty, so its title is not
    // compared.
    void childPlaces_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("place");
        QTest::newRow("test panel") << "TestPanel1"
                                    << "Test Panel" << QRect(0, 0, 977, 655);
        QTest::newRow("configuration") << "TestCfg"
                                       << "Set Test Configuration" << QRect(100, 175, 803, 445);
        QTest::newRow("chart colour") << "SetChartColor1"
                                      << "Set Chart Color" << QRect(130, 175, 750, 441);
        QTest::newRow("log window") << "LogWindow1"
                                    << "Debug Window" << QRect(450, 20, 555, 590);
        QTest::newRow("alarm") << "AlarmReport1"
                               << "" << QRect(342, 175, 594, 487);
        QTest::newRow("counter") << "DetailedCounter1"
                                 << "Counter Panel" << QRect(15, 22, 696, 650);
        QTest::newRow("about") << "About1"
                               << "About" << QRect(342, 175, 240, 250);
    }
    void childPlaces() {
        QFETCH(QString, command);
        QFETCH(QString, caption);
        QFETCH(QRect, place);
        TTorvoQoSMainForm* main = start();
        QMdiArea* area = main->mdiArea();
        const auto before = area->subWindowList().size();
        main->action(command)->trigger();
        QMdiSubWindow* shown = area->activeSubWindow();
        QVERIFY(shown);
        QVERIFY(shown->isVisible());
        QCOMPARE(shown->geometry(), place);
        if (!caption.isEmpty())
            QCOMPARE(shown->windowTitle(), caption);
        // A moved window goes back to its place with the next command.
        shown->move(300, 300);
        shown->showMaximized();
        main->action(command)->trigger();
        QCOMPARE(area->activeSubWindow(), shown);
        QVERIFY(!shown->isMaximized());
        QCOMPARE(shown->geometry(), place);
        // Closing hides a long-lived window and destroys an on-demand one.
        QPointer<QMdiSubWindow> guard(shown);
        QPointer<QWidget> form(shown->widget());
        shown->close();
        QApplication::processEvents();
        // Deferred deletes are delivered by this explicit call, since processEvents alone does not
        // run them here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Only About and Set Chart Color are built on demand. Once closed, they are gone, and
        // triggering the command again builds a new one at the same place.
        const bool onDemand = command == "About1" || command == "SetChartColor1";
        if (onDemand) {
            QVERIFY(!guard);
            QVERIFY(!form);
            QCOMPARE(area->subWindowList().size(), before);
            main->action(command)->trigger();
            QVERIFY(area->activeSubWindow());
            QCOMPARE(area->activeSubWindow()->geometry(), place);
        } else {
            QVERIFY(guard);
            QVERIFY(form);
            QVERIFY(!guard->isVisible());
        }
    }

    void loadReportOpensTheLogFolder() {
        TTorvoQoSMainForm* main = start();
        QTemporaryDir startDir;
        APInfo().StartDir = startDir.path().toStdString();
        QStringList folders;
        // The chooser is replaced so that no dialog opens. It records the folder it is given and
        // returns an empty path, which counts as cancelled.
        main->setFileChooser([&](QWidget*, const QString& folder) {
            folders << folder;
            return QString(); // cancelled
        });
        const int before = main->mdiArea()->subWindowList().size();
        main->action("LoadReport1")->trigger();
        QTest::mouseClick(main->findChild<QToolButton*>("tbOpen"), Qt::LeftButton);
        // The menu command and the tool button both open StartDir plus "Log/", and the folder is
        // created for the dialog.
        QCOMPARE(folders, QStringList({startDir.filePath("Log/"), startDir.filePath("Log/")}));
        // The folder exists, so the dialog opens in it.
        QVERIFY(QDir(startDir.filePath("Log")).exists());
        // A cancelled choice opens no window.
        QCOMPARE(main->mdiArea()->subWindowList().size(), before);
    }

    void logWindowShortcut() {
        TTorvoQoSMainForm* main = start();
        // The main window has to be active before the key shortcut reaches it.
        QApplication::setActiveWindow(main);
        QVERIFY(QTest::qWaitForWindowActive(main));
        QMdiSubWindow* debug = main->windows().debug->subWindow();
        QVERIFY(!debug->isVisible());
        // The shortcut works even though its menu action is hidden.
        QTest::keyClick(main, Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(debug->isVisible());
        QCOMPARE(debug->windowTitle(), QString("Debug Window"));
        QCOMPARE(debug->pos(), QPoint(450, 20));
    }

    void demoPanelKeepsTopRight() {
        TTorvoQoSMainForm* main = start();
        // showNormal lets resize change the size; a maximised window ignores it.
        main->showNormal();
        for (int width : {640, 1000, 777}) {
            main->resize(width, 500);
            QApplication::processEvents();
            const QPoint at = main->demoPanel()->mapTo(main, QPoint(0, 0));
            // The panel stays 120 + 16 px left of the frame's right edge; a 640-wide frame, for
            // example, gives x = 504.
            QCOMPARE(at.x(), main->frameGeometry().width() - 120 - 16);
            QCOMPARE(main->demoPanel()->y(), 2);
            QCOMPARE(main->demoPanel()->size(), QSize(120, 24));
        }
    }

    void aboutKeys() {
        TTorvoQoSMainForm* main = start();
        // The first version is shown as the hardware version and the second as the debug version.
        APInfo().Device.setVersions({"1.2", "42"});
        main->About1Click();
        TTorvoQoSAboutForm* about = main->aboutForm();
        QVERIFY(about->versionText().endsWith("Hardware version: 1.2"));
        QVERIFY(!about->debugLineShown());
        // Only lowercase v toggles the debug line; V leaves it hidden.
        QTest::keyClick(about, 'V');
        QVERIFY(!about->debugLineShown());
        QTest::keyClick(about, 'v');
        QVERIFY(about->debugLineShown());
        QCOMPARE(about->debugLine(), QString("HW Debug Version: 42"));
        // Key preview: the focused button does not swallow the key.
        about->findChild<QPushButton*>("btnOk")->setFocus();
        // The key reaches the window even with the button focused, and a second v hides the line
        // again.
        QTest::keyClick(about->findChild<QPushButton*>("btnOk"), 'v');
        QVERIFY(!about->debugLineShown());
        // A reply after the window opened shows only when it is opened anew.
        APInfo().Device.setVersions({"2.0", "7"});
        // Versions are read when the window opens, so the new reply does not change the open
        // window.
        QVERIFY(about->versionText().endsWith("1.2"));
        // OK closes and deletes the window, so the form pointer is cleared once deferred deletes
        // have run.
        QTest::mouseClick(about->findChild<QPushButton*>("btnOk"), Qt::LeftButton);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!main->aboutForm());
        main->About1Click();
        QVERIFY(main->aboutForm()->versionText().endsWith("Hardware version: 2.0"));
    }

    void informationWindow_data() {
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        const QColor orange(255, 128, 0), lime(0, 255, 0), silver(192, 192, 192);
        // Each row gives a report code and the text and colour shown for it. Codes 255 and 8 both
        // show as "Link Down".
        QTest::newRow("B 10 full negotiated") << 2 << 5 << "10 FULL" << orange;
        QTest::newRow("A 10 half") << 1 << 0 << "10 HALF" << orange;
        QTest::newRow("A 100 half") << 1 << 6 << "100 HALF" << lime;
        QTest::newRow("B 100 full fixed") << 2 << 3 << "100 FULL" << lime;
        QTest::newRow("A link down") << 1 << 255 << "Link Down" << silver;
        QTest::newRow("B unknown code") << 2 << 8 << "Link Down" << silver;
    }
    void informationWindow() {
        QFETCH(int, port);
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(QColor, colour);
        tester.detectResult = 1;
        TTorvoQoSMainForm* main = start({});
        TTorvoQoSInfoForm* info = main->windows().info;
        // The information window has a fixed place and title.
        QCOMPARE(sub(info)->geometry(), QRect(0, 0, 345, 185));
        QCOMPARE(sub(info)->windowTitle(), QString("QX-250VT QoS Information"));
        // Before any report: the window's own first look.
        QCOMPARE(info->mediaText(1), QString("100 Full"));
        QCOMPARE(info->mediaColor(1), QColor(255, 128, 0));
        QCOMPARE(info->mediaColor(2), QColor(0, 255, 0));
        // From the receive thread; shown on the GUI thread.
        std::thread rx([&] { feed(mediaReport(port, static_cast<uint16_t>(code))); });
        // The thread has finished before the check, so the update is waiting in the queue;
        // QTRY_COMPARE runs the event loop until it is shown on the GUI thread.
        rx.join();
        QTRY_COMPARE(info->mediaText(port), text);
        QCOMPARE(info->mediaColor(port), colour);
        // 3 - port picks the other port (1 gives 2, 2 gives 1), which must keep its starting text.
        QCOMPARE(info->mediaText(3 - port), QString("100 Full"));
        // Closing only minimises it.
        sub(info)->close();
        // Closing only minimises the window; it stays visible.
        QVERIFY(sub(info)->isVisible());
        QVERIFY(sub(info)->isMinimized());
    }

    void mediaReportsShownInOrder() {
        tester.detectResult = 1;
        TTorvoQoSMainForm* main = start({});
        std::thread rx([] {
            // Five reports in a row; only the last, code 2, gives "100 HALF", so the window must
            // end on the final report.
            for (uint16_t code : {255, 5, 7, 255, 2})
                feed(mediaReport(1, code));
        });
        rx.join();
        QTRY_COMPARE(main->windows().info->mediaText(1), QString("100 HALF"));
    }

    void debugLogWindow() {
        TTorvoQoSMainForm* main = start();
        TTorvsQoSDebugForm* debug = main->windows().debug;
        // Debug logging starts switched on, both in the window and in the decoder inputs.
        QVERIFY(debug->debugLogOn());
        QVERIFY(APInfo().DecoderInputs.decoderInputs().DebugLogOn);
        std::thread rx([] {
            std::vector<std::string> lines = {"first", "second"};
            // Lines come from another thread in two batches and are shown joined by newlines.
            APInfo().DebugLog.appendLines(lines);
            std::vector<std::string> more = {"third"};
            APInfo().DebugLog.appendLines(more);
        });
        rx.join();
        QTRY_COMPARE(debug->text(), QString("first\nsecond\nthird"));
        auto* stop = debug->findChild<QPushButton*>("btnDebug");
        QCOMPARE(stop->text(), QString("Stop"));
        // The button toggles the decoder's DebugLogOn flag and swaps its caption between Stop and
        // Show.
        QTest::mouseClick(stop, Qt::LeftButton);
        QCOMPARE(stop->text(), QString("Show"));
        QVERIFY(!APInfo().DecoderInputs.decoderInputs().DebugLogOn);
        QTest::mouseClick(stop, Qt::LeftButton);
        QCOMPARE(stop->text(), QString("Stop"));
        QVERIFY(APInfo().DecoderInputs.decoderInputs().DebugLogOn);
        // Closed, it keeps its text and goes on collecting.
        main->LogWindow1Click();
        debug->subWindow()->close();
        QVERIFY(!debug->subWindow()->isVisible());
        std::vector<std::string> later = {"fourth"};
        // The closed window keeps collecting, and its text picks up the new line.
        APInfo().DebugLog.appendLines(later);
        QTRY_VERIFY(debug->text().endsWith("fourth"));
        QTest::mouseClick(debug->findChild<QPushButton*>("btnClear"), Qt::LeftButton);
        QCOMPARE(debug->text(), QString());

        // A window that falls behind loses the oldest lines, and says so where they were.
        auto& queue = APInfo().DebugLog;
        // The drop counter keeps growing over the life of the global queue, so only the difference
        // counts.
        const uint64_t droppedBefore = queue.droppedLines();
        std::thread flood([&] {
            std::vector<std::string> line(1);
            for (size_t i = 0; i < queue.capacity() + 5; ++i) {
                line[0] = "line " + std::to_string(i);
                queue.appendLines(line);
            }
        });
        flood.join();
        QCOMPARE(queue.droppedLines() - droppedBefore, uint64_t(5));
        // Pending lines are pulled in directly instead of waiting for the event loop.
        debug->appendPendingLines();
        const QStringList shown = debug->text().split('\n');
        // The marker takes the place of the dropped lines, followed by the oldest line kept.
        QCOMPARE(shown.first(), QString("(5 lines dropped here: the window fell behind)"));
        QCOMPARE(shown.value(1), QString("line 5"));
        QCOMPARE(shown.last(), QString("line %1").arg(queue.capacity() + 4));
    }

    void closeInDemoMode() {
        TTorvoQoSMainForm* main = start();
        // Clearing the calls leaves only those of the close sequence, and demo mode makes none.
        tester.clear();
        QStringList captions;
        TTorvoQoSProgressBarForm* progress = main->windows().progress;
        connect(progress, &QWidget::windowTitleChanged, this,
                [&](const QString& t) { captions << t; });
        main->close();
        QVERIFY(main->closing());
        // Each of the sixteen steps sets a new progress caption; the bar's maximum is 20.
        QCOMPARE(captions.size(), 16);
        QCOMPARE(captions.first(), QString("Port A: Disable Stream function"));
        QCOMPARE(captions.last(), QString("Terminate API"));
        QCOMPARE(progress->maximum(), 20);
        QCOMPARE(progress->subWindow()->geometry(), QRect(225, 225, 423, 52));
        QVERIFY(tester.calls.empty());
        // A second request does nothing.
        captions.clear();
        // Once closing() is true, a repeated close emits no captions.
        main->close();
        QVERIFY(captions.isEmpty());
    }

    void closeInNormalMode() {
        tester.detectResult = 1;
        TTorvoQoSMainForm* main = start({});
        tester.clear();
        // The test panel's stop comes first, then the trailers and the sixteen steps. That is why
        // StopTxPkt and StopCounterStatistics each appear twice per port.
        main->Exit1Click();
        // The test panel's stop, then the trailers and the sixteen steps.
        const std::vector<std::string> expected = {"StopTxPkt 1",
                                                   "StopTxPkt 2",
                                                   "StopCounterStatistics 1",
                                                   "StopCounterStatistics 2",
                                                   "SetTxXTrailer 1 000",
                                                   "SetTxXTrailer 2 000",
                                                   "SetRxXTrailer 1 0",
                                                   "SetRxXTrailer 2 0",
                                                   "SetStreamCounter 1 0",
                                                   "SetStreamCounter 2 0",
                                                   "StopRxCapture 1",
                                                   "StopRxCapture 2",
                                                   "StopRxUDFCounter 1",
                                                   "StopRxUDFCounter 2",
                                                   "StopCounterStatistics 1",
                                                   "StopCounterStatistics 2",
                                                   "SetRxCaptureConfiguration 1 1518 64 1024",
                                                   "SetRxCaptureConfiguration 2 1518 64 1024",
                                                   "SetMediaType 1 7 15",
                                                   "SetMediaType 2 7 15",
                                                   "StopTxPkt 1",
                                                   "StopTxPkt 2",
                                                   "ChangeToTAPMode",
                                                   "TerminateProcess"};
        QCOMPARE(tester.calls, expected);
        // Requests during or after the sequence are ignored.
        main->close();
        main->Exit1Click();
        QCOMPARE(tester.calls.size(), expected.size());
    }

    void closeDuringARunKeepsItsReport() {
        // The run stops, writes its report, and only then does the close sequence go on.
        QTemporaryDir startDir;
        const QString before = QDir::currentPath();
        // The report is written below the working directory at start, so Log/ ends up inside
        // startDir.
        QDir::setCurrent(startDir.path());
        TTorvoQoSMainForm* main = start();
        QDir::setCurrent(before);
        TTorvoQoSExecuteForm* panel = main->windows().execute;
        main->TestPanel1Click();
        // Starts a run, which is possible in demo mode.
        panel->tbReadCtrClick();
        QVERIFY(panel->runInProgress());
        QStringList captions;
        connect(main->windows().progress, &QWidget::windowTitleChanged, this,
                [&](const QString& t) { captions << t; });
        main->close();
        QVERIFY(main->closing());
        // QTRY is needed because the run has to stop and write its report before the steps go on
        // through the event loop.
        QTRY_COMPARE(captions.size(), 16);
        QVERIFY(!panel->runInProgress());
        const QStringList reports = QDir(startDir.filePath("Log")).entryList({"*.csv"});
        // Exactly one CSV report is written.
        QCOMPARE(reports.size(), 1);
    }

    void refusedStartOpensTheConfigurationOnYes() {
        // The panel asks through its signal; the main window shows the configuration window.
        TTorvoQoSMainForm* main = start();
        TTorvoQoSExecuteForm* panel = main->windows().execute;
        main->TestPanel1Click();
        // A default TestConfig makes the panel refuse to start and ask; the queued Yes makes the
        // main window show the configuration window.
        APInfo().Cfg = TestConfig{};
        box.answers = {MessageAnswer::Yes};
        QVERIFY(!sub(main->windows().cfg)->isVisible());
        panel->tbReadCtrClick();
        QVERIFY(!panel->runInProgress());
        QVERIFY(sub(main->windows().cfg)->isVisible());
    }

    void closeIgnoredWhileProgressBlocksCommands() {
        TTorvoQoSMainForm* main = start();
        // The progress window blocks commands and disables the menu bar while it is shown.
        main->windows().progress->ShowProgress(225, 225, 423, 52, 20);
        QVERIFY(main->commandsBlocked());
        QVERIFY(!main->menuBar()->isEnabled());
        main->close();
        // A close is ignored while the progress window is shown, and honoured once it has gone.
        QVERIFY(!main->closing());
        main->windows().progress->CloseProgress();
        QVERIFY(main->menuBar()->isEnabled());
        main->close();
        QVERIFY(main->closing());
    }

    void signalledCloseDuringSetupIsKeptUntilItEnds() {
        // SIGTERM while the set-up blocks commands: nothing closes then, but the close is
        // carried out once the progress window is gone.
        TTorvoQoSMainForm* main = start();
        main->windows().progress->ShowProgress(225, 225, 423, 52, 20);
        // The request is kept rather than dropped, and is carried out later through the event
        // loop, hence QTRY_VERIFY.
        main->requestClose();
        QVERIFY(!main->closing());
        main->windows().progress->CloseProgress();
        QTRY_VERIFY(main->closing());
    }
};

// QTEST_MAIN creates the QApplication that the widgets need.
QTEST_MAIN(ShellWindowsTest)
#include "test_shell_windows.moc"
