// The verdict as people and pipelines read it: a text table, a JSON summary, and the test
// panel's one line at the end of a run.
#pragma once

#include "core/verdict/dut_diagnosis.h"
#include "core/verdict/qos_verdict.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>

namespace qx::cli {

// Where the figures came from, written into the JSON summary.
struct VerdictSource {
    QString configFile; // empty: the configuration in memory
    QString reportFile; // empty: not written
    bool demo = false;  // made-up values: the verdict says nothing about a DUT
};

// Per stream: priority (and its queue under a profile other than the default), offered,
// expected, measured, deviation, PASS/FAIL (and why), then the DUT profile, the tolerance, the
// samples used, the diagnosis when there is one, and the overall line ending in "PASS" or
// "FAIL".
std::string FormatVerdictTable(const QosVerdict& v, const Diagnosis* diagnosis = nullptr);

// The summary: configuration, model figures and DUT profile, per-stream figures, the
// diagnosis when there is one, and the verdict.
QJsonObject VerdictJson(const QosVerdict& v, const qx::app::TestConfig& cfg,
                        const VerdictSource& source, const Diagnosis* diagnosis = nullptr);
QByteArray VerdictJsonText(const QosVerdict& v, const qx::app::TestConfig& cfg,
                           const VerdictSource& source, const Diagnosis* diagnosis = nullptr);

// Where a run's report went and its verdict under the chosen DUT profile (a file or built-in
// name, "" the default), in one line: "Report saved to Log/104512.csv; QoS verdict under 4
// queues, standard map, strict priority: PASS". The report's path is shown from `startDir` when
// it lies there; an empty path says it was not written. No verdict (a run stopped before its
// test time, too few samples, a profile that cannot be read): the line says why.
struct RunEndLine {
    QString text;
    std::optional<bool> honoured; // none: no verdict
};
RunEndLine RunEndSummary(const qx::app::TestConfig& cfg, const QStringList& reportLines,
                         const QString& reportPath, const QString& startDir,
                         const std::string& profile, bool stopped = false);

} // namespace qx::cli
