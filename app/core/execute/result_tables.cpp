// Result table texts.
#include "core/execute/result_tables.h"

namespace qx::app {

namespace {

const QString kDisabled = QStringLiteral(" ------ ");
const QString kInvalid = QStringLiteral(" N/A ");
const QString kUnused = QStringLiteral(" ----- ");

// The value as the table shows it: fixed with d decimals, read back.
float Rounded(float v, int d) {
    // Example: 1.234 shows as "1.23", so two such streams add to 2.46, matching the cells, instead
    // of the 2.47 that rounding the raw sum would give.
    return QString::number(static_cast<double>(v), 'f', d).toFloat();
}

QString Number(const QLocale& l, float v, int d) {
    // Unlike the report, these texts use the locale's decimal separator and digit grouping.
    return l.toString(static_cast<double>(v), 'f', d);
}

} // namespace

ResultTableTexts FormatResultTables(const Sample& s, const TestConfig& cfg, const QLocale& l) {
    ResultTableTexts t;
    uint64_t txPkt = 0, rxPkt = 0;
    float txLine = 0, rxLine = 0, loss = 0, latency = 0;
    // Counts only enabled streams with a valid latency; it is the divisor of the average.
    int valid = 0;
    for (int i = 0; i < kStreamCount; ++i) {
        if (!cfg.EnableStream[i]) {
            t.tx[i] = {kDisabled, kDisabled};
            t.rx[i] = {kDisabled, kDisabled, kDisabled};
            t.latency[i] = kDisabled;
            continue;
        }
        t.tx[i] = {l.toString(static_cast<qulonglong>(s.TxPacketRate[i])),
                   Number(l, s.TxLineRate[i], 2)};
        t.rx[i] = {l.toString(static_cast<qulonglong>(s.RxPacketRate[i])),
                   Number(l, s.RxLineRate[i], 2), Number(l, s.LossRate[i], 2)};
        // Packet totals are summed in 64 bits and cover enabled streams only.
        txPkt += s.TxPacketRate[i];
        rxPkt += s.RxPacketRate[i];
        txLine += Rounded(s.TxLineRate[i], 2);
        rxLine += Rounded(s.RxLineRate[i], 2);
        loss += Rounded(s.LossRate[i], 2);
        if (s.LatencyValid[i]) {
            t.latency[i] = Number(l, s.Latency[i], 3);
            latency += Rounded(s.Latency[i], 3);
            ++valid;
        } else {
            t.latency[i] = kInvalid;
        }
    }
    t.tx[8] = {l.toString(static_cast<qulonglong>(txPkt)), Number(l, txLine, 2)};
    t.rx[8] = {l.toString(static_cast<qulonglong>(rxPkt)), Number(l, rxLine, 2),
               Number(l, loss, 2)};
    // The average is over valid latencies only; with none it is "N/A" without the padding that
    // kInvalid has.
    t.latency[8] =
        valid ? Number(l, latency / static_cast<float>(valid), 3) : QStringLiteral("N/A");
    return t;
}

ResultTableTexts ClearedResultTables(uint32_t numOfStream) {
    ResultTableTexts t;
    // Only rows numOfStream..7 are marked; lower rows and the total row 8 keep empty strings, and
    // a count of 8 or more marks none.
    for (uint32_t r = numOfStream; r < 8; ++r) {
        t.tx[r] = {kUnused, kUnused};
        t.rx[r] = {kUnused, kUnused, kUnused};
        t.latency[r] = kUnused;
    }
    return t;
}

} // namespace qx::app
