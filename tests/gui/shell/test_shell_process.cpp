// The program as a process: demo mode from the command line, a second instance refused, and a
// termination signal handled as a close (demo mode ends with status 0).
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

class ShellProcessTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir runtime;
    QTemporaryDir work;

    std::unique_ptr<QProcess> launch() {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(work.path());
        p->start(QX_PROGRAM, {"--demo"});
        return p;
    }

    static void terminate(QProcess& p) { ::kill(static_cast<pid_t>(p.processId()), SIGTERM); }

private slots:
    void initTestCase() {
        QFile::setPermissions(runtime.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void secondInstanceAndTermination() {
        auto first = launch();
        QVERIFY(first->waitForStarted());
        // Its lock shows that it runs.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(runtime.filePath("qx-250vt qos.lock")), 10000);

        auto second = launch();
        QVERIFY(second->waitForStarted());
        // It says so and waits for OK; a termination signal ends it.
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT(
            (said += second->readAllStandardError()).contains("Note: QX-250VT QoS already exists!"),
            10000);
        terminate(*second);
        QVERIFY(second->waitForFinished(10000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 1);
        QCOMPARE(first->state(), QProcess::Running);

        // The first closes as if the user closed it: demo mode ends with status 0.
        terminate(*first);
        QVERIFY(first->waitForFinished(20000));
        QCOMPARE(first->exitStatus(), QProcess::NormalExit);
        QCOMPARE(first->exitCode(), 0);
        QVERIFY(!first->readAllStandardError().contains("Error"));
        // Demo mode read its settings folder but wrote nothing there.
        QVERIFY(!QFile::exists(work.filePath("cfg/qoscfg.gui")));
    }
};

QTEST_GUILESS_MAIN(ShellProcessTest)
#include "test_shell_process.moc"
