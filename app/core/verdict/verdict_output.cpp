#include "core/verdict/verdict_output.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <cstdio>

namespace qx::cli {

namespace {

// Two decimals, as the report file has them; JSON numbers keep them exactly.
double round2(double v) {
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
    return e.tagged ? QString::number(e.priority) : QStringLiteral("%1u").arg(e.priority);
}

} // namespace

std::string FormatVerdictTable(const QosVerdict& v) {
    // The measured transmit rate is judged too, but shown only in a stream's note when it is
    // not what the configuration offers.
    std::string out = "Stream  CoS  Offered  Expected  Rx Mb/s  Deviation  Result\n";
    char line[256];
    for (const StreamVerdict& s : v.streams) {
        const StreamExpectation& e = s.expectation;
        std::snprintf(line, sizeof line, "%6d  %3s  %7.2f  %8.2f  %7.2f  %+9.2f  %s%s%s\n",
                      e.stream, priorityText(e).toStdString().c_str(), e.offered, e.expected,
                      s.measuredRx, round2(s.deviation), s.pass ? "PASS" : "FAIL",
                      s.note.empty() ? "" : ": ", s.note.c_str());
        out += line;
    }
    std::snprintf(line, sizeof line,
                  "Available %.1f %% of %g Mb/s, expected %.2f Mb/s; tolerance %.2f Mb/s (%g %% "
                  "of the line); %zu of %zu samples used\n",
                  v.expectation.freeShare * 100, v.expectation.rxLineMbps,
                  v.expectation.capacityMbps, v.toleranceMbps, v.options.tolerancePct,
                  v.samplesUsed, v.samplesTotal);
    out += line;
    bool untagged = false;
    for (const StreamVerdict& s : v.streams)
        untagged = untagged || !s.expectation.tagged;
    if (untagged) {
        std::snprintf(line, sizeof line, "Untagged streams (u) count at priority %d.\n",
                      v.options.untaggedPriority);
        out += line;
    }
    out += v.honoured ? "Priorities honoured: PASS\n" : "Priorities honoured: FAIL\n";
    return out;
}

QJsonObject VerdictJson(const QosVerdict& v, const qx::app::TestConfig& cfg,
                        const VerdictSource& source) {
    QJsonArray cfgStreams;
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
    QJsonArray streams;
    for (const StreamVerdict& s : v.streams) {
        streams.append(QJsonObject{
            {"stream", s.expectation.stream},
            {"priority", s.expectation.priority},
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
    return QJsonObject{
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
    };
}

QByteArray VerdictJsonText(const QosVerdict& v, const qx::app::TestConfig& cfg,
                           const VerdictSource& source) {
    return QJsonDocument(VerdictJson(v, cfg, source)).toJson(QJsonDocument::Indented);
}

} // namespace qx::cli
