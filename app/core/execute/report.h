// The CSV test report: two header lines and one row per sample, its columns as
// core/config/report_columns.h lists them. Numbers in it always use "." and no grouping, so a
// report reads back under any locale.
#pragma once

#include "core/config/report_columns.h"
#include "core/config/test_config.h"
#include "core/execute/sample.h"

#include <QDate>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

namespace qx::app {

// What line 1 names besides the date.
struct ReportIdentity {
    QString TesterMAC; // "00-11-22-33-44-55"
    QString HWVersion;
    QString APVersion;
};

// The date as reports write it: the locale's short date format.
QString ReportDateText(const QDate& date);

QString ReportTitleLine(const QDate& date, const ReportIdentity& id);
QString ReportColumnLine();
// WriteReportHeader: the lines replaced by the two header lines.
void WriteReportHeader(QStringList& lines, const QDate& date, const ReportIdentity& id);
// AppendReportRow's row; fields of disabled streams are "N/A".
QString ReportRow(const Sample& s, const TestConfig& cfg, const QDate& date);

// Writes the lines, each ended by CR LF, to a temporary file beside `path` and renames it over
// `path`, so a failure leaves no cut file. Returns the reason on failure.
std::optional<QString> SaveReportLines(const QString& path, const QStringList& lines);

// The report of a run that ended at `end`: "hhmmss.csv" in `logDir`, which is created when
// missing. A name already taken (another run ending in the same second) becomes
// "hhmmss-2.csv", "hhmmss-3.csv", ...; the name is reserved by creating the file.
struct RunReportResult {
    QString path; // empty when no file could be created
    std::optional<QString> error;
};
RunReportResult SaveRunReport(const QString& logDir, const QTime& end, const QStringList& lines);

} // namespace qx::app
