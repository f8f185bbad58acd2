// The shell's logic without windows: the GUI settings file, the waits and the stop event, the
// capture check's messages.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/wait.h>
#include <unistd.h>

#include "core/config/key_value_file.h"
#include "core/shell/ap_info.h"
#include "core/shell/gui_settings.h"
#include "core/shell/message_box.h"
#include "core/shell/startup.h"
#include "core/shell/waits.h"

using namespace qx::app;

namespace {

// Qt tests for the shell's non-window logic. Each test starts from init(), which empties a
// temporary start folder, points the shared APInfo() at it with the log settings and DUT profile
// reset, and installs a ScriptedMessageBox so every message is recorded instead of shown;
// cleanup() removes it again. The settings tests go from parsing and formatting the key=value text
// up to the functions that load cfg/defaultqoscfg.gui or cfg/qoscfg.gui into APInfo() and save it
// back. The other tests cover the waits that serve Qt events until a ManualResetEvent is set or
// time runs out, and the capture permission check and its messages. writeFile writes raw bytes to
// a path and records a test failure if the file cannot be opened.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class ShellCoreTest : public QObject {
    Q_OBJECT

private:
    // Used as APInfo().StartDir; its cfg subfolder holds the settings files.
    QTemporaryDir start;
    // Each message shown through setMessageBox is recorded in box.shown, so tests can check that
    // exactly one was shown, or none.
    ScriptedMessageBox box;

    QString cfgPath(const char* name) { return start.filePath(QString("cfg/") + name); }

private slots:
    // APInfo() is shared by all tests, so its fields are reset here and the folder is emptied;
    // each test therefore begins with no cfg folder.
    void init() {
        QDir(start.path()).removeRecursively();
        QDir().mkpath(start.path());
        APInfo().StartDir = start.path().toStdString();
        APInfo().EnableSaveLog = 0;
        APInfo().SaveLogInterval = 0;
        APInfo().DutProfile.clear();
        box = ScriptedMessageBox{};
        setMessageBox(&box);
    }
    void cleanup() { setMessageBox(nullptr); }

    // Columns: the raw file text, the EnableSaveLog and SaveLogInterval expected after reading,
    // and the expected error text, which is empty when there is none.
    void readSettings_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("enable");
        QTest::addColumn<int>("interval");
        QTest::addColumn<QString>("error");
        QTest::newRow("written form")
            << QByteArray("EnableSaveLog=0x01\r\nSaveLogInterval=600\r\n##end##\r\n") << 1 << 600
            << "";
        // EnableSaveLog is stored as 0 or 1, so any nonzero value reads as 1.
        QTest::newRow("any nonzero is on") << QByteArray("EnableSaveLog=2\n") << 1 << 0 << "";
        QTest::newRow("zero is off")
            << QByteArray("EnableSaveLog=0x00\nSaveLogInterval=-5") << 0 << -5 << "";
        QTest::newRow("keys are case-sensitive")
            << QByteArray("enablesavelog=1\nSAVELOGINTERVAL=9\n") << 0 << 0 << "";
        // A lone CR also ends a line, and a file without the end line is read to its end.
        QTest::newRow("no end line: read to the last line")
            << QByteArray("SaveLogInterval=30\rEnableSaveLog=1") << 1 << 30 << "";
        QTest::newRow("nothing after the end line")
            << QByteArray("SaveLogInterval=30\n##end##\nEnableSaveLog=1\n") << 0 << 30 << "";
        QTest::newRow("last of a repeated key wins")
            << QByteArray("SaveLogInterval=30\nSaveLogInterval=45\n") << 0 << 45 << "";
        QTest::newRow("value not trimmed") << QByteArray("EnableSaveLog=1\nSaveLogInterval=60 \n")
                                           << 1 << 0 << "'60 ' is not a valid integer value";
        // Reading stops at the first bad value and returns its error; values set on earlier lines
        // stay in the settings.
        QTest::newRow("error stops, earlier lines stay")
            << QByteArray("SaveLogInterval=10\nEnableSaveLog=yes\nSaveLogInterval=20\n") << 0 << 10
            << "'yes' is not a valid integer value";
        QTest::newRow("empty value")
            << QByteArray("SaveLogInterval=\n") << 0 << 0 << "'' is not a valid integer value";
        // 4294967296 does not fit in 32 bits, so it is rejected even though the key is known.
        QTest::newRow("out of range") << QByteArray("SaveLogInterval=4294967296\n") << 0 << 0
                                      << "'4294967296' is not a valid integer value";
        // A 0x prefix is read as hexadecimal: 0x708 is 1800.
        QTest::newRow("hexadecimal") << QByteArray("SaveLogInterval=0x708\n") << 0 << 1800 << "";
        // The length 38 is given so the embedded NUL byte is kept. A line whose key is unknown and
        // a line without '=' are both skipped.
        QTest::newRow("binary junk and key without =")
            << QByteArray("\x00\xff\x01=\x02\nSaveLogInterval\nEnableSaveLog=1\n", 38) << 1 << 0
            << "";
        // The key ends at the first '='. The first line has an empty key and is ignored; the
        // second has the value "=5", which fails.
        QTest::newRow("a key after the first =")
            << QByteArray("=SaveLogInterval=5\nSaveLogInterval==5\n") << 0 << 0
            << "'=5' is not a valid integer value";
    }
    void readSettings() {
        QFETCH(QByteArray, text);
        QFETCH(int, enable);
        QFETCH(int, interval);
        QFETCH(QString, error);
        // Each row starts from default settings, so a field the text never sets compares as 0.
        GuiSettings s;
        auto e = ReadGuiSettingsText(std::string_view(text.constData(), text.size()), s);
        QCOMPARE(int(s.EnableSaveLog), enable);
        QCOMPARE(s.SaveLogInterval, interval);
        QCOMPARE(e ? QString::fromStdString(e->text) : QString(), error);
        if (e)
            QCOMPARE(e->caption, std::string("Error"));
    }

    void writtenText() {
        // EnableSaveLog is written as two hex digits and the interval in decimal, with CRLF line
        // ends and a closing ##end## line; an empty DutProfile adds no line.
        QCOMPARE(FormatGuiSettingsText({1, 1800, {}}),
                 std::string("EnableSaveLog=0x01\r\nSaveLogInterval=1800\r\n##end##\r\n"));
        QCOMPARE(FormatGuiSettingsText({0, -1, {}}),
                 std::string("EnableSaveLog=0x00\r\nSaveLogInterval=-1\r\n##end##\r\n"));
    }

    // The verdict's DUT profile: written once chosen, read back as written (a file name may hold
    // spaces and "="), kept over a start; a file of the two settings alone chooses none.
    void dutProfileSetting() {
        const std::string file = "/home/qx/our switch=4q.dut";
        QCOMPARE(FormatGuiSettingsText({1, 1800, file}),
                 "EnableSaveLog=0x01\r\nSaveLogInterval=1800\r\nDutProfile=" + file +
                     "\r\n##end##\r\n");
        GuiSettings s;
        QVERIFY(!ReadGuiSettingsText("EnableSaveLog=1\nDutProfile=" + file + "\n", s));
        QCOMPARE(s.DutProfile, file);
        QCOMPARE(int(s.EnableSaveLog), 1);
        // A line cut at the reader's limit names no file: the profile before it stays.
        QVERIFY(!ReadGuiSettingsText("DutProfile=" + std::string(kKeyValueMaxLine, 'x') + "\n", s));
        QCOMPARE(s.DutProfile, file);

        // SaveGuiSettings writes APInfo's profile. LoadGuiSettings reads it back but leaves it as
        // it is when the file has no DutProfile key, whereas LoadDutProfileSetting clears it in
        // that case.
        APInfo().DutProfile = "4q-wrr";
        QVERIFY(SaveGuiSettings());
        APInfo().DutProfile.clear();
        LoadGuiSettings();
        QCOMPARE(APInfo().DutProfile, std::string("4q-wrr"));
        writeFile(cfgPath("qoscfg.gui"), "EnableSaveLog=0x00\r\nSaveLogInterval=0\r\n##end##\r\n");
        LoadGuiSettings();
        QCOMPARE(APInfo().DutProfile, std::string("4q-wrr")); // as the other settings: unchanged
        LoadDutProfileSetting();
        QCOMPARE(APInfo().DutProfile, std::string());
    }

    // The verdict window keeps its profile while the log settings are still only in the file
    // (they are read when their window opens): the file's settings survive, APInfo's stay.
    void dutProfileAloneKeepsTheFilesSettings() {
        // SaveDutProfileSetting starts from the file's settings, here those of the default file
        // since qoscfg.gui does not exist yet. So 0x01 and 600 are written, not APInfo's zeros,
        // and APInfo's own fields are left untouched.
        QDir().mkpath(start.filePath("cfg"));
        writeFile(cfgPath("defaultqoscfg.gui"),
                  "EnableSaveLog=0x01\r\nSaveLogInterval=600\r\n##end##\r\n");
        APInfo().DutProfile = "2q-sp";
        QVERIFY(SaveDutProfileSetting());
        QFile saved(cfgPath("qoscfg.gui"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("EnableSaveLog=0x01\r\nSaveLogInterval=600\r\n"
                                             "DutProfile=2q-sp\r\n##end##\r\n"));
        QCOMPARE(int(APInfo().EnableSaveLog), 0);
        APInfo().DutProfile.clear();
        LoadDutProfileSetting();
        QCOMPARE(APInfo().DutProfile, std::string("2q-sp"));
        QCOMPARE(APInfo().SaveLogInterval, 0);

        // A file that does not read whole is left for the log settings window to report.
        const QByteArray broken = "EnableSaveLog=0x1G\r\nDutProfile=fifo\r\n##end##\r\n";
        writeFile(cfgPath("qoscfg.gui"), broken);
        // The broken file clears the loaded profile, the save then returns false and leaves the
        // bytes as they were, and no message is shown.
        LoadDutProfileSetting();
        QCOMPARE(APInfo().DutProfile, std::string());
        APInfo().DutProfile = "8q-wrr";
        QVERIFY(!SaveDutProfileSetting());
        QFile kept(cfgPath("qoscfg.gui"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), broken);
        QVERIFY(box.shown.empty());
    }

    // Until qoscfg.gui exists, loading reads defaultqoscfg.gui; the save writes qoscfg.gui, which
    // the next load then prefers.
    void defaultFileUntilFirstSave() {
        QDir().mkpath(start.filePath("cfg"));
        writeFile(cfgPath("defaultqoscfg.gui"),
                  "EnableSaveLog=0x01\r\nSaveLogInterval=600\r\n##end##\r\n");
        LoadGuiSettings();
        QCOMPARE(int(APInfo().EnableSaveLog), 1);
        QCOMPARE(APInfo().SaveLogInterval, 600);
        APInfo().SaveLogInterval = 1800;
        QVERIFY(SaveGuiSettings());
        QFile saved(cfgPath("qoscfg.gui"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(),
                 QByteArray("EnableSaveLog=0x01\r\nSaveLogInterval=1800\r\n##end##\r\n"));
        // From now on the saved file counts, not the default one.
        APInfo().SaveLogInterval = 0;
        LoadGuiSettings();
        QCOMPARE(APInfo().SaveLogInterval, 1800);
        QVERIFY(box.shown.empty());
    }

    void missingFilesChangeNothing() {
        APInfo().EnableSaveLog = 1;
        APInfo().SaveLogInterval = 77;
        LoadGuiSettings(); // no cfg folder at all
        QCOMPARE(int(APInfo().EnableSaveLog), 1);
        QCOMPARE(APInfo().SaveLogInterval, 77);
        QVERIFY(box.shown.empty());
    }

    void saveCreatesTheFolder() {
        APInfo().EnableSaveLog = 1;
        QVERIFY(SaveGuiSettings());
        QVERIFY(QFile::exists(cfgPath("qoscfg.gui")));
    }

    void saveFailureKeepsOldFile() {
        // "cfg" is a file: nothing can be written, nothing is reported.
        writeFile(start.filePath("cfg"), "not a folder");
        QVERIFY(!SaveGuiSettings());
        QVERIFY(box.shown.empty());
    }

    void badFilesReportAndGoOn_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("malformed value") << "malformed";
        QTest::newRow("folder in place of the file") << "folder";
        QTest::newRow("enormous line") << "enormous";
    }
    // Each broken kind must give exactly one Error message while loading carries on. A malformed
    // value keeps the fields read before it, and an 8 MB line gives a short message with nothing
    // after it applied.
    void badFilesReportAndGoOn() {
        QFETCH(QString, kind);
        QDir().mkpath(start.filePath("cfg"));
        if (kind == "malformed") {
            writeFile(cfgPath("qoscfg.gui"), "SaveLogInterval=12\nEnableSaveLog=0x1G\n");
        } else if (kind == "folder") {
            QDir().mkpath(cfgPath("qoscfg.gui"));
        } else {
            QByteArray big = "SaveLogInterval=";
            big += QByteArray(8 << 20, '7');
            big += "\nEnableSaveLog=1\n";
            writeFile(cfgPath("qoscfg.gui"), big);
        }
        LoadGuiSettings();
        QCOMPARE(box.shown.size(), size_t(1));
        QCOMPARE(box.shown[0].caption, std::string("Error"));
        if (kind == "malformed") {
            QCOMPARE(box.shown[0].text, std::string("'0x1G' is not a valid integer value"));
            QCOMPARE(APInfo().SaveLogInterval, 12);
        }
        if (kind == "enormous") {
            QVERIFY(box.shown[0].text.size() < 200);
            QCOMPARE(int(APInfo().EnableSaveLog), 0);
        }
    }

    // WaitForStop returns false when the event is set and true when the timeout ends first, and it
    // serves Qt events while it waits, so timers fire.
    void waitForStopEndsOnStop() {
        ManualResetEvent stop;
        bool tick = false;
        QTimer::singleShot(20, [&] { tick = true; });
        QTimer::singleShot(50, [&] { stop.set(); });
        QVERIFY(!WaitForStop(stop, 60000));
        QVERIFY(tick); // events were served meanwhile
        // Already set: returns at once without serving anything.
        bool served = false;
        QTimer::singleShot(0, [&] { served = true; });
        QVERIFY(!WaitForStop(stop, 60000));
        QVERIFY(!served);
        // After reset, the 30 ms wait times out and returns true, and during it the zero-delay
        // timer left pending from before finally runs.
        stop.reset();
        QVERIFY(WaitForStop(stop, 30));
        QVERIFY(served);
    }

    // The inner wait runs inside a timer callback served by the outer wait. inner starts as true,
    // so reading false afterwards shows the inner wait returned because of the stop.
    void nestedWaitsEndInOrder() {
        // A stop set inside a nested wait ends both; the outer one reports the stop.
        ManualResetEvent stop;
        bool inner = true;
        QTimer::singleShot(10, [&] {
            QTimer::singleShot(20, [&] { stop.set(); });
            inner = WaitForStop(stop, 60000);
        });
        QVERIFY(!WaitForStop(stop, 60000));
        QVERIFY(!inner);
    }

    // The 5 ms timer can only tick if the 60 ms wait serves events.
    void waitMillisecondsServesEvents() {
        int ticks = 0;
        QTimer t;
        QObject::connect(&t, &QTimer::timeout, [&] { ++ticks; });
        t.start(5);
        WaitMilliseconds(60);
        QVERIFY(ticks > 0);
    }

    void captureRightsOfAnOrdinaryUser() {
        // As root: a child that gave up root may not capture; as an ordinary user, this
        // process may not either (unless it was given the capabilities).
        if (geteuid() != 0) {
            QVERIFY(!CheckCapture().mayCapture);
            return;
        }
        QVERIFY(CheckCapture().mayCapture);
        QVERIFY(CheckCapture().libraryLoads);
        // The child sets the group id before the user id, because once the user is no longer root
        // it cannot change its group. It exits with 2 if either call fails, and otherwise 0 when
        // it may not capture.
        const pid_t pid = fork();
        if (pid == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(2);
            _exit(CheckCapture().mayCapture ? 1 : 0);
        }
        int status = 0;
        QCOMPARE(waitpid(pid, &status, 0), pid);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    void captureMessages() {
        // With both flags true there is no message. A false first flag gives the library message,
        // and a false second flag alone gives the rights message naming the group.
        QVERIFY(!CaptureCheckMessage({true, true}));
        auto lib = CaptureCheckMessage({false, false});
        QVERIFY(lib);
        QCOMPARE(lib->caption, std::string("Error"));
        QCOMPARE(lib->text, std::string("Can not find WinPcap!"));
        auto rights = CaptureCheckMessage({true, false});
        QVERIFY(rights);
        QVERIFY(rights->text.find("join the group qx250vt once (sudo adduser $USER qx250vt) and "
                                  "log in again") != std::string::npos);
    }
};

// Runs the tests without a GUI application; the .moc include supplies the Q_OBJECT code for a
// class defined in this .cpp file.
QTEST_GUILESS_MAIN(ShellCoreTest)
#include "test_shell_core.moc"
