/*
 * Renders a QosVerdict three ways: a fixed-width text table, a JSON object (also as indented
 * text), and the one line the test panel shows at the end of a run. The table and the JSON read
 * only the verdict with its options and expectation, the configuration and an optional Diagnosis;
 * a null diagnosis leaves its line or object out. RunEndSummary makes its own verdict: it resolves
 * the DUT profile, converts the run's report lines and passes them through VerdictOfReportLines,
 * so a run is judged the same way as its saved file.
 */
#include "core/verdict/verdict_output.h"

#include "core/verdict/dut_profile.h"
#include "core/verdict/report_samples.h"

#include <QDir>

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <cstdio>

namespace qx::cli {

namespace {

// Two decimals, as the report file has them; JSON numbers keep them exactly.
double round2(double v) {
    // E.g. 3.14159 becomes 314.159, rounds to 314 and gives 3.14; -0.001 rounds to -0, which the
    // comparison below turns into 0.
    const double r = std::round(v * 100) / 100;
    return r == 0 ? 0 : r; // no "-0"
}

QString macText(const std::array<uint8_t, qx::app::kMacLength>& mac) {
    QString s;
    for (size_t i = 0; i < mac.size(); ++i)
        s += QString::asprintf(i ? "-%02X" : "%02X", mac[i]);
    return s;
}

QString priorityText(const StreamExpectation& e) {
    // Untagged streams show their priority with a trailing u, which the table's footnote explains.
    return e.tagged ? QString::number(e.priority) : QStringLiteral("%1u").arg(e.priority);
}

} // namespace

std::string FormatVerdictTable(const QosVerdict& v, const Diagnosis* diagnosis) {
    // The measured transmit rate is judged too, but shown only in a stream's note when it is
    // not what the configuration offers. Under today's profile the queue is the priority.
    const bool queues = !(v.options.dut == qx::proto::DefaultEgressQueues());
    std::string out = queues ? "Stream  CoS  Queue  Offered  Expected  Rx Mb/s  Deviation  Result\n"
                             : "Stream  CoS  Offered  Expected  Rx Mb/s  Deviation  Result\n";
    char line[256];
    for (const StreamVerdict& s : v.streams) {
        const StreamExpectation& e = s.expectation;
        // Stays empty without the Queue column, so the %s in the row format prints nothing.
        char queue[16] = "";
        if (queues)
            std::snprintf(queue, sizeof queue, "%5d  ", e.queue);
        // The deviation goes through round2 first, so a tiny negative such as -0.001 prints as
        // +0.00 and not -0.00; a note, when there is one, follows the result after a colon.
        std::snprintf(line, sizeof line, "%6d  %3s  %s%7.2f  %8.2f  %7.2f  %+9.2f  %s%s%s\n",
                      e.stream, priorityText(e).toStdString().c_str(), queue, e.offered, e.expected,
                      s.measuredRx, round2(s.deviation), s.pass ? "PASS" : "FAIL",
                      s.note.empty() ? "" : ": ", s.note.c_str());
        out += line;
    }
    out += "DUT profile: " + qx::proto::DescribeEgressQueues(v.options.dut) + "\n";
    std::snprintf(line, sizeof line,
                  "Available %.1f %% of %g Mb/s, expected %.2f Mb/s; tolerance %.2f Mb/s (%g %% "
                  "of the line); %zu of %zu samples used\n",
                  v.expectation.freeShare * 100, v.expectation.rxLineMbps,
                  v.expectation.capacityMbps, v.toleranceMbps, v.options.tolerancePct,
                  v.samplesUsed, v.samplesTotal);
    out += line;
    // The footnote on untagged priority is printed only when at least one stream is untagged.
    bool untagged = false;
    for (const StreamVerdict& s : v.streams)
        untagged = untagged || !s.expectation.tagged;
    if (untagged) {
        std::snprintf(line, sizeof line, "Untagged streams (u) count at priority %d.\n",
                      v.options.untaggedPriority);
        out += line;
    }
    if (diagnosis)
        out += "Diagnosis: " + diagnosis->text + "\n";
    // The last line always ends in PASS or FAIL, taken from v.honoured.
    out += v.honoured ? "Priorities honoured: PASS\n" : "Priorities honoured: FAIL\n";
    return out;
}

QJsonObject VerdictJson(const QosVerdict& v, const qx::app::TestConfig& cfg,
                        const VerdictSource& source, const Diagnosis* diagnosis) {
    QJsonArray cfgStreams;
    // Every one of the kStreamCount configured streams is listed, enabled or not; the streams
    // array further down holds only the verdict's streams.
    for (int i = 0; i < qx::app::kStreamCount; ++i) {
        cfgStreams.append(QJsonObject{
            {"stream", i + 1},
            {"enabled", cfg.EnableStream[i] != 0},
            {"vlan", cfg.EnableVLAN[i] != 0},
            {"vid", cfg.VID[i]},
            {"cos", cfg.CoS[i]},
            {"length", cfg.PktLen[i]},
            {"gap", static_cast<double>(static_cast<uint32_t>(cfg.TxFrameGap[i]))},
        });
    }
    const QJsonObject config{
        {"file", source.configFile},
        {"testTime", static_cast<double>(cfg.TestTime)},
        {"direction", cfg.TestDirection == 0 ? "A->B" : "B->A"},
        {"txMedia", cfg.TxMeditType},
        {"rxMedia", cfg.RxMeditType},
        {"availableUtilizationPct", cfg.RxUtil * 5},
        {"da", macText(cfg.DA)},
        {"sa", macText(cfg.SA)},
        {"streams", cfgStreams},
    };
    const QosExpectation& e = v.expectation;
    const QJsonObject model{
        {"txLineMbps", e.txLineMbps},        {"rxLineMbps", e.rxLineMbps},
        {"freeSharePct", e.freeShare * 100}, {"pauseGap", e.pauseGap},
        {"capacityMbps", e.capacityMbps},    {"untaggedPriority", v.options.untaggedPriority},
        {"scheduler", "strict priority"},
    };
    const qx::proto::EgressQueues& q = v.options.dut;
    QJsonArray map, weights;
    for (uint8_t m : q.map)
        map.append(m);
    // Only the first weighted() weights are written, while map holds every entry of q.map.
    for (int i = 0; i < q.weighted(); ++i)
        weights.append(static_cast<double>(q.weights[static_cast<size_t>(i)]));
    const QJsonObject dut{
        {"description", QString::fromStdString(qx::proto::DescribeEgressQueues(q))},
        {"queues", q.queues},
        {"map", map},
        {"strictQueues", q.strict},
        {"weightUnit", q.unit == qx::proto::WeightUnit::Frames ? "frames" : "bytes"},
        {"weights", weights},
    };
    QJsonArray streams;
    for (const StreamVerdict& s : v.streams) {
        streams.append(QJsonObject{
            {"stream", s.expectation.stream},
            {"priority", s.expectation.priority},
            {"queue", s.expectation.queue},
            {"tagged", s.expectation.tagged},
            {"offeredMbps", round2(s.expectation.offered)},
            {"expectedMbps", round2(s.expectation.expected)},
            {"lowMbps", round2(s.expectation.low)},
            {"highMbps", round2(s.expectation.high)},
            {"boundary", s.expectation.boundary},
            {"measuredTxMbps", round2(s.measuredTx)},
            {"measuredRxMbps", round2(s.measuredRx)},
            {"deviationMbps", round2(s.deviation)},
            {"result", s.pass ? "PASS" : "FAIL"},
            {"note", QString::fromStdString(s.note)},
        });
    }
    QJsonObject out{
        {"configuration", config},
        {"report", source.reportFile},
        {"demo", source.demo},
        {"model", model},
        {"tolerancePct", v.options.tolerancePct},
        {"toleranceMbps", v.toleranceMbps},
        {"samples", QJsonObject{{"total", static_cast<double>(v.samplesTotal)},
                                {"used", static_cast<double>(v.samplesUsed)}}},
        {"streams", streams},
        {"prioritiesHonoured", v.honoured},
        {"verdict", v.honoured ? "PASS" : "FAIL"},
        {"dut", dut},
    };
    // Without a diagnosis the key is absent, not null.
    if (diagnosis) {
        QJsonArray alike;
        for (const std::string& a : diagnosis->alike)
            alike.append(QString::fromStdString(a));
        out["diagnosis"] = QJsonObject{
            {"fits", diagnosis->fits},
            {"profile", QString::fromStdString(diagnosis->bestText)},
            {"maxDeviationPct", round2(diagnosis->maxDeviationPct)},
            {"fitsAsWell", alike},
            {"candidates", static_cast<double>(diagnosis->candidates)},
            {"text", QString::fromStdString(diagnosis->text)},
        };
    }
    return out;
}

QByteArray VerdictJsonText(const QosVerdict& v, const qx::app::TestConfig& cfg,
                           const VerdictSource& source, const Diagnosis* diagnosis) {
    return QJsonDocument(VerdictJson(v, cfg, source, diagnosis)).toJson(QJsonDocument::Indented);
}

RunEndLine RunEndSummary(const qx::app::TestConfig& cfg, const QStringList& reportLines,
                         const QString& reportPath, const QString& startDir,
                         const std::string& profile, bool stopped) {
    QString where = QStringLiteral("Report not written");
    if (!reportPath.isEmpty()) {
        // The path is shown relative to startDir only when startDir is set and the relative form
        // does not climb out of it with "..". E.g. Log/104512.csv under startDir, but the full
        // path for a file elsewhere.
        const QString relative = QDir(startDir).relativeFilePath(reportPath);
        where = QStringLiteral("Report saved to ") +
                (startDir.isEmpty() || relative.startsWith(QStringLiteral("..")) ? reportPath
                                                                                 : relative);
    }
    // Every no-verdict line keeps the report location and leaves honoured empty, so a caller can
    // tell "no verdict" apart from FAIL.
    auto noVerdict = [&](const std::string& why) {
        return RunEndLine{where + QStringLiteral("; no QoS verdict: ") +
                              QString::fromStdString(why),
                          std::nullopt};
    };
    // A stopped run is not judged at all, and the profile is not even read.
    if (stopped)
        return noVerdict("the run was stopped before its test time was over");
    // A profile that cannot be resolved ends the summary here, with its error text as the reason.
    const auto opts = VerdictOptionsForProfile(profile);
    if (const auto* err = std::get_if<VerdictError>(&opts))
        return noVerdict(err->text);
    std::vector<std::string> lines;
    for (const QString& l : reportLines)
        lines.push_back(l.toStdString());
    // Errors here include a report without its column header yet and a row that fails to convert,
    // both reported by VerdictOfReportLines.
    const auto verdict = VerdictOfReportLines(cfg, lines, std::get<VerdictOptions>(opts));
    if (const auto* err = std::get_if<VerdictError>(&verdict))
        return noVerdict(err->text);
    const QosVerdict& v = std::get<QosVerdict>(verdict);
    // honoured is set only on this path, and the text names the profile the verdict actually used.
    return {where + QStringLiteral("; QoS verdict under ") +
                QString::fromStdString(qx::proto::DescribeEgressQueues(v.options.dut)) +
                (v.honoured ? QStringLiteral(": PASS") : QStringLiteral(": FAIL")),
            v.honoured};
}

} // namespace qx::cli
