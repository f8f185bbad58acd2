// Report lines and files.
#include "core/execute/report.h"

#include <QFile>
#include <QLocale>
#include <QSaveFile>

namespace qx::app {

namespace {

// QString::number ignores the user's locale, so every report number uses "." and no grouping,
// whatever language the program runs in.
QString Fixed(float v, int d) {
    return QString::number(static_cast<double>(v), 'f', d);
}

// Stream i's cell of group g; na where the value is not measured.
QString Cell(const Sample& s, ReportGroup g, int i, const QString& na) {
    // Decimals come from the group's entry in the report column table, so Latency and the rate
    // groups can differ without any change here.
    const int d = ReportGroupOf(g).decimals;
    switch (g) {
    case ReportGroup::TxPacketRate:
        // Packet rates are integers and are written without decimals.
        return QString::number(s.TxPacketRate[i]);
    case ReportGroup::TxLineRate:
        return Fixed(s.TxLineRate[i], d);
    case ReportGroup::RxPacketRate:
        return QString::number(s.RxPacketRate[i]);
    case ReportGroup::RxLineRate:
        return Fixed(s.RxLineRate[i], d);
    case ReportGroup::LossRate:
        return Fixed(s.LossRate[i], d);
    case ReportGroup::Latency:
        // A stream can be enabled yet have no valid latency; that cell gets the same marker as a
        // disabled stream.
        return s.LatencyValid[i] ? Fixed(s.Latency[i], d) : na;
    }
    // Reached only for a group value outside the enumerators handled above.
    return na;
}

} // namespace

// QLocale() is the default locale, so the date field, unlike the numbers, follows the user's
// settings.
QString ReportDateText(const QDate& date) {
    return QLocale().toString(date, QLocale::ShortFormat);
}

QString ReportTitleLine(const QDate& date, const ReportIdentity& id) {
    return QStringLiteral("Quellon QX-250VT QoS Test Report, Date: ") + ReportDateText(date) +
           QStringLiteral(", QX-250VT MAC: ") + id.TesterMAC +
           QStringLiteral(", Hardware version: ") + id.HWVersion +
           QStringLiteral(", QX-250VT-QoS version: ") + id.APVersion;
}

QString ReportColumnLine() {
    QStringList names;
    names.reserve(kReportColumns);
    for (int c = 0; c < kReportColumns; ++c)
        names << QString::fromStdString(ReportColumnName(c));
    return names.join(QStringLiteral(", "));
}

void WriteReportHeader(QStringList& lines, const QDate& date, const ReportIdentity& id) {
    // Any earlier lines are dropped, so after this call the list holds exactly the two header
    // lines.
    lines.clear();
    lines << ReportTitleLine(date, id) << ReportColumnLine();
}

QString ReportRow(const Sample& s, const TestConfig& cfg, const QDate& date) {
    QStringList f;
    f.reserve(kReportColumns);
    // Date, real time and elapsed time are the first three columns, before any stream data.
    f << ReportDateText(date) << s.RealTimeText << s.ElapsedTimeText;
    const QString na = QString::fromLatin1(kReportNotAvailable.data(),
                                           static_cast<qsizetype>(kReportNotAvailable.size()));
    // Columns go group by group, each with streams 0..kStreamCount-1, so with 8 streams Tx Packet
    // Rate fills fields 3..10 and Tx Line Rate fields 11..18.
    for (const ReportGroupFormat& g : kReportGroups)
        for (int i = 0; i < kStreamCount; ++i)
            f << (cfg.EnableStream[i] ? Cell(s, g.group, i, na) : na);
    return f.join(QLatin1Char(','));
}

std::optional<QString> SaveReportLines(const QString& path, const QStringList& lines) {
    // QSaveFile writes to a temporary file and replaces `path` only on commit().
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    for (const QString& line : lines) {
        // Each line is converted with the local 8-bit encoding and ended with CR LF.
        const QByteArray bytes = line.toLocal8Bit() + "\r\n";
        if (file.write(bytes) != bytes.size())
            return file.errorString(); // the temporary file is removed, `path` untouched
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

RunReportResult SaveRunReport(const QString& logDir, const QTime& end, const QStringList& lines) {
    RunReportResult r;
    QDir dir(logDir);
    // mkpath(".") creates logDir and any missing parent folders, and succeeds if it already
    // exists.
    if (!dir.mkpath(QStringLiteral("."))) {
        r.error = QStringLiteral("Cannot create the folder %1").arg(logDir);
        return r;
    }
    // 24-hour time, e.g. an end at 14:05:09 gives "140509.csv", then "140509-2.csv",
    // "140509-3.csv" for later runs ending in that second.
    const QString stem = end.toString(QStringLiteral("HHmmss"));
    // At most 999 names are tried per second of end time.
    for (int n = 1; n < 1000; ++n) {
        const QString name =
            n == 1 ? stem + QStringLiteral(".csv") : QStringLiteral("%1-%2.csv").arg(stem).arg(n);
        const QString path = dir.filePath(name);
        QFile reserve(path);
        // NewOnly fails when the file exists; that case moves to the next name, while any other
        // failure, such as no permission, ends the save with the error.
        if (!reserve.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (QFile::exists(path))
                continue;
            r.error = reserve.errorString();
            return r;
        }
        // The empty reserved file holds the name; SaveReportLines then replaces it with the full
        // report.
        reserve.close();
        if (auto err = SaveReportLines(path, lines)) {
            // The reserved empty file is removed so that a failed save leaves no file under that
            // name.
            QFile::remove(path);
            r.error = err;
            return r;
        }
        r.path = path;
        return r;
    }
    r.error = QStringLiteral("Too many reports named %1").arg(stem);
    return r;
}

} // namespace qx::app
