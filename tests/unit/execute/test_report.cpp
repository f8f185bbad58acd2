// The report's lines and files: exact header and rows, locale-free numbers, file names that keep
// every run's report, and failures that keep the lines.
#include "core/execute/report.h"
#include "core/reports/report_file.h"
#include "engine_rig.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <sys/mount.h>
#include <unistd.h>

using qx::app::Sample;
using qx::app::TestConfig;

namespace {

// Rows and the header print this date as 12/12/26.
const QDate kDate(2026, 12, 12);

// An unreadable file yields "<missing>" rather than an empty array, so it cannot match an expected
// empty content.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

Sample TwoStreamSample() {
    Sample s;
    s.RealTimeText = "14:3:7";
    s.ElapsedTimeText = "0:0:12";
    for (int i = 0; i < 8; ++i) {
        s.TxPacketRate[i] = 18601;
        s.RxPacketRate[i] = 18000 + i;
        s.TxLineRate[i] = 12.5f;
        s.RxLineRate[i] = 12.096f;
        s.LossRate[i] = qx::app::LossRate(12.5f, 12.096f);
        s.Latency[i] = 0.0304f;
        s.LatencyValid[i] = 1;
    }
    s.LatencyValid[1] = 0;
    return s;
}

class Report : public ::testing::Test {
protected:
    // Every test starts in US English, and TearDown puts the C locale back so later tests do not
    // inherit it.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_F(Report, HeaderLines) {
    // The "old" entry must be gone afterwards, which shows the header replaces the list's contents
    // rather than adding to them.
    QStringList lines{"old"};
    qx::app::WriteReportHeader(lines, kDate, {"02-51-58-32-35-30", "1.2", "1.0.0"});
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "Quellon QX-250VT QoS Test Report, Date: 12/12/26, QX-250VT MAC: "
                        "02-51-58-32-35-30, Hardware version: 1.2, QX-250VT-QoS version: 1.0.0");
    const QStringList names = lines[1].split(", ");
    // 51 columns: date, real time and elapsed time, then six groups of eight streams. TxPacketRate
    // is 3–10, TxLineRate 11–18, RxPacketRate 19–26, RxLineRate 27–34, LossRate 35–42 and Latency
    // 43–50.
    ASSERT_EQ(names.size(), 51);
    EXPECT_EQ(names[0], "Date");
    EXPECT_EQ(names[2], "Elapsed Time");
    EXPECT_EQ(names[3], "Stream 1 TxPacketRate (packet/sec)");
    EXPECT_EQ(names[18], "Stream 8 TxLineRate (Mb/sec)");
    // The RxPacketRate names carry two spaces before the unit, and the test holds that spelling
    // exactly.
    EXPECT_EQ(names[19], "Stream 1 RxPacketRate  (packet/sec)");
    EXPECT_EQ(names[35], "Stream 1 LossRate (Mb/sec)");
    EXPECT_TRUE(lines[1].endsWith("Stream 7 Latency (ms), Stream 8 Latency (ms)"));
}

TEST_F(Report, RowOfTwoEnabledStreams) {
    TestConfig cfg{};
    // Only streams 1 and 2 are on, so six "N/A" fields fill each group. Stream 2's latency is also
    // "N/A", because its LatencyValid is 0 even though the stream is enabled.
    cfg.EnableStream = {1, 1, 0, 0, 0, 0, 0, 0};
    const QString row = qx::app::ReportRow(TwoStreamSample(), cfg, kDate);
    const QString na6 = "N/A,N/A,N/A,N/A,N/A,N/A";
    EXPECT_EQ(row, "12/12/26,14:3:7,0:0:12,"
                   "18601,18601," +
                       na6 + ",12.50,12.50," + na6 + ",18000,18001," + na6 + ",12.10,12.10," + na6 +
                       ",0.40,0.40," + na6 + ",0.030,N/A," + na6);
}

TEST_F(Report, NumbersIgnoreTheLocale) {
    // German uses a decimal comma, so a row built with this locale's numbers would split into more
    // than 51 fields.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TestConfig cfg{};
    cfg.EnableStream.fill(1);
    Sample s = TwoStreamSample();
    s.TxPacketRate[0] = 148809;
    s.TxLineRate[0] = 1234.5f;
    const QStringList f = qx::app::ReportRow(s, cfg, kDate).split(',');
    ASSERT_EQ(f.size(), 51);
    EXPECT_EQ(f[3], "148809");
    // Field 11 is stream 1's TxLineRate: two decimals, a point and no grouping.
    EXPECT_EQ(f[11], "1234.50");
    EXPECT_EQ(f[50], "0.030"); // stream 8 ends the row, no separator after it
}

// The writer and the reader take their columns from one table: every value written comes back
// in its own group and stream, and a stream that is off reads as "N/A" in every group.
TEST_F(Report, RowReadsBackIntoTheFieldsItWasWrittenFrom) {
    // Stream 6 (index 5) is off, and stream 3 (index 2) has an invalid latency. Every value is a
    // sum of binary fractions such as 10.25 or 0.125, exact in float and double and in the two- or
    // three-decimal text, so the exact equality checks hold.
    TestConfig cfg{};
    cfg.EnableStream.fill(1);
    cfg.EnableStream[5] = 0;
    Sample s;
    s.RealTimeText = "9:8:7";
    s.ElapsedTimeText = "0:1:2";
    for (int i = 0; i < 8; ++i) {
        s.TxPacketRate[i] = 1000 + i;
        s.RxPacketRate[i] = 2000 + i;
        s.TxLineRate[i] = 10.25f + i;
        s.RxLineRate[i] = 20.5f + i;
        s.LossRate[i] = 30.75f + i;
        s.Latency[i] = 0.125f + i;
        s.LatencyValid[i] = i != 2;
    }
    QStringList lines;
    qx::app::WriteReportHeader(lines, kDate, {"02-51-58-32-35-30", "1.2", "1.0.0"});
    lines << qx::app::ReportRow(s, cfg, kDate);
    // The lines are joined with CRLF and the last one terminated, as in a saved file.
    const std::string text = (lines.join("\r\n") + "\r\n").toStdString();

    qx::app::ReportLog log;
    const qx::app::ReportReadResult r = qx::app::ReadReportText(text, log);
    ASSERT_FALSE(r.notReport);
    ASSERT_EQ(r.dataRows, 1);
    EXPECT_EQ(log.fieldCount(1), qx::app::kReportColumns);
    qx::app::ReportSample back;
    // The test reads a false return as a successful parse.
    ASSERT_FALSE(qx::app::ParseReportSample(log, 1, back));
    EXPECT_EQ(back.date, "12/12/26");
    EXPECT_EQ(back.realTime, "9:8:7");
    EXPECT_EQ(back.elapsedTime, "0:1:2");
    for (size_t i = 0; i < 8; ++i) {
        // A stream that is off must read back as zero or empty in all six groups.
        if (i == 5) {
            EXPECT_FALSE(back.txPacketRate[i] || back.txLineRate[i] || back.rxPacketRate[i] ||
                         back.rxLineRate[i] || back.lossRate[i] || back.latency[i]);
            continue;
        }
        EXPECT_EQ(back.txPacketRate[i], 1000 + int64_t(i)) << i;
        EXPECT_EQ(back.rxPacketRate[i], 2000 + int64_t(i)) << i;
        EXPECT_EQ(back.txLineRate[i], 10.25 + double(i)) << i;
        EXPECT_EQ(back.rxLineRate[i], 20.5 + double(i)) << i;
        EXPECT_EQ(back.lossRate[i], 30.75 + double(i)) << i;
        if (i == 2)
            EXPECT_FALSE(back.latency[i]);
        else
            EXPECT_EQ(back.latency[i], 0.125 + double(i)) << i;
    }
}

TEST_F(Report, RunReportsOfTheSameSecondKeepBoth) {
    QTemporaryDir dir;
    const QString log = dir.filePath("Log"); // missing: created
    // The Log folder does not exist yet and must be created. A second report in the same second
    // gets a "-2" suffix instead of overwriting the first.
    const auto a = qx::app::SaveRunReport(log, QTime(9, 5, 3), {"first"});
    const auto b = qx::app::SaveRunReport(log, QTime(9, 5, 3), {"second", "x"});
    ASSERT_FALSE(a.error);
    ASSERT_FALSE(b.error);
    EXPECT_EQ(QFileInfo(a.path).fileName(), "090503.csv");
    EXPECT_EQ(QFileInfo(b.path).fileName(), "090503-2.csv");
    // Each line is written with its own CRLF, the last one included.
    EXPECT_EQ(ReadAll(a.path), "first\r\n");
    EXPECT_EQ(ReadAll(b.path), "second\r\nx\r\n");
}

TEST_F(Report, UnwritableLogFolderIsReportedAndLeavesNothing) {
    QTemporaryDir dir;
    // A plain file named Log blocks the folder from being created, so the save must fail with an
    // error and an empty path.
    QFile blocker(dir.filePath("Log")); // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const auto r = qx::app::SaveRunReport(dir.filePath("Log"), QTime(1, 2, 3), {"a"});
    EXPECT_TRUE(r.error);
    EXPECT_TRUE(r.path.isEmpty());
}

// A report larger than the disk: no cut file under the final name, a message, the lines kept
// and savable elsewhere. Needs root for the small tmpfs.
TEST(ReportDisk, FullDiskKeepsTheLinesAndLeavesNoCutReport) {
    QTemporaryDir dir;
    const QString mnt = dir.filePath("small");
    QDir().mkpath(mnt);
    // Mounting the 64 KB tmpfs needs root; without it the test is skipped.
    if (mount("tmpfs", mnt.toLocal8Bit().constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs (needs root)";
    // The detach unmount runs on every way out of the test, including a failed ASSERT.
    struct Unmount {
        QString p;
        ~Unmount() { umount2(p.toLocal8Bit().constData(), MNT_DETACH); }
    } unmount{mnt};

    EngineRig rig;
    rig.engine.setStartDir(mnt);
    rig.engine.setDemoMode(true);
    // 400 s with all eight streams enabled gives about 100 KB of rows, more than the 64 KB tmpfs
    // holds.
    TestConfig cfg = TwoStreamConfig(0, 10, 400); // about 100 KB of rows
    cfg.EnableStream.fill(1);
    QString failure;
    QObject::connect(&rig.engine, &qx::app::ExecuteEngine::reportFailed,
                     [&](const QString& e) { failure = e; });
    ASSERT_TRUE(rig.engine.start(cfg));
    rig.runToIdle();
    EXPECT_FALSE(failure.isEmpty());
    ASSERT_EQ(rig.box.shown.size(), 1u);
    EXPECT_EQ(rig.box.shown[0].caption, "Error");
    EXPECT_TRUE(rig.engine.lastReportPath().isEmpty());
    // Not even a hidden partial file may remain in Log.
    EXPECT_EQ(QDir(mnt + "/Log").entryList(QDir::Files | QDir::Hidden), QStringList());
    // Two header lines plus 401 rows, one for each second of the test time plus one.
    EXPECT_EQ(rig.engine.reportLines().size(), 2 + 401);
    const QString elsewhere = dir.filePath("saved.csv");
    // The test reads a false return as a successful save; the kept lines must write out in full,
    // every line ending in CRLF.
    EXPECT_FALSE(qx::app::SaveReportLines(elsewhere, rig.engine.reportLines()));
    EXPECT_EQ(ReadAll(elsewhere).count("\r\n"), 403);
}

} // namespace
