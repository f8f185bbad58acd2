// Sampling of the statistics records.
#include "core/execute/sample.h"

#include <cmath>
#include <ctime>

namespace qx::app {

namespace {

// The fields go through arg() without padding, so 9:05:03 prints as "9:5:3". Both time texts are
// built here.
QString HmsText(const std::tm& t) {
    return QStringLiteral("%1:%2:%3").arg(t.tm_hour).arg(t.tm_min).arg(t.tm_sec);
}

// The classic linear congruential generator: R is 0..32767, as demo values expect.
class DemoRandom {
public:
    // The seed is the calendar second, so two calls with the same `now` draw the same sequence,
    // and both demo records get identical values.
    explicit DemoRandom(uint32_t seed) : state_(seed) {}
    uint32_t next() {
        // The unsigned arithmetic wraps modulo 2^32. Bits 16..30 of the new state form the
        // 0..32767 result.
        state_ = state_ * 214013u + 2531011u;
        return (state_ >> 16) & 0x7FFF;
    }

private:
    uint32_t state_;
};

// Rates, line rates and utilizations are overwritten on each call, while the packet and byte
// counters grow by one second's worth. The eight rx draws come first and the eight latency draws
// after them, since braced initializers are evaluated left to right.
void FillDemoRecord(stats::PortStat& s, uint32_t now) {
    constexpr uint64_t kTxRate = 18601;
    DemoRandom r(now);
    const uint64_t rx[kStreamCount] = {2500 + r.next() % 700,  3000 + r.next() % 500,
                                       5500 + r.next() % 700,  6000 + r.next() % 500,
                                       9500 + r.next() % 500,  10000 + r.next() % 500,
                                       14500 + r.next() % 400, 15000 + r.next() % 300};
    const float latency[kStreamCount] = {static_cast<float>(8200 + r.next() % 100),
                                         static_cast<float>(8300 + r.next() % 100),
                                         static_cast<float>(800 + r.next() % 100),
                                         static_cast<float>(830 + r.next() % 100),
                                         static_cast<float>(88 + (r.next() % 100) * 0.01),
                                         static_cast<float>(80 + (r.next() % 100) * 0.01),
                                         static_cast<float>(6.2 + (r.next() % 100) * 0.01),
                                         static_cast<float>(6 + (r.next() % 100) * 0.01)};
    uint64_t txSum = 0, rxSum = 0;
    for (int i = 0; i < kStreamCount; ++i) {
        s.TxStreamPktRate[i] = kTxRate;
        s.RxStreamLatencyValid[i] = 1;
        s.RxStreamPktRate[i] = rx[i];
        s.TxStreamLineRate[i] = 12.5f;
        // Each frame counts as 84 bytes of 8 bits, in millions per second: rx 2500 gives 2500 * 84
        // * 8 / 1e6 = 1.68.
        s.RxStreamLineRate[i] = static_cast<float>(rx[i] * 84 * 8 / 1000000.0);
        s.RxStreamLatency[i] = latency[i];
        s.TxStreamPkt[i] += kTxRate;
        s.RxStreamPkt[i] += rx[i];
        s.TxStreamByte[i] += 64 * kTxRate;
        s.RxStreamByte[i] += 64 * rx[i];
        txSum += kTxRate;
        rxSum += rx[i];
    }
    s.TxPktRate = txSum;
    s.RxPktRate = rxSum;
    s.TxByteRate = 64 * txSum;
    s.RxByteRate = 64 * rxSum;
    s.TxPkt += txSum;
    s.RxPkt += rxSum;
    s.TxByte += 64 * txSum;
    s.RxByte += 64 * rxSum;
    // Utilization is the rate as a percentage of 148810 frames per second: txSum = 8 * 18601 =
    // 148808 gives about 99.998.
    s.RxUtilization = static_cast<float>(rxSum / 148810.0 * 100);
    s.TxUtilization = static_cast<float>(txSum / 148810.0 * 100);
    s.LastReportTime = now;
}

} // namespace

QString RealTimeText(uint32_t seconds) {
    const std::time_t t = seconds;
    std::tm local{};
    localtime_r(&t, &local);
    return HmsText(local);
}

// The seconds are read as a UTC time of day, so 3725 gives "1:2:5" in any time zone. Values of
// 86400 and above start the clock again.
QString ElapsedTimeText(uint32_t seconds) {
    const std::time_t t = seconds;
    std::tm utc{};
    gmtime_r(&t, &utc);
    return HmsText(utc);
}

// For example, tx 12.5 and rx 1.68 give 10.82, and rx above tx gives 0.
float LossRate(float tx, float rx) {
    const float d = tx - rx;
    return std::isnan(d) || d < 0 ? 0.0f : d;
}

// Time 0 is never accepted. A new time is accepted and resets the count. With reports at 100, the
// first tick that sees 100 and the next two are accepted, and a fourth waits for a new time.
bool StaleRule::accept(uint32_t t) {
    if (t == 0)
        return false;
    if (t == LastReportSeen) {
        if (StaleTicks >= 2)
            return false;
        ++StaleTicks;
        return true;
    }
    LastReportSeen = t;
    StaleTicks = 0;
    return true;
}

bool TakeSample(stats::PortStatStore& store, StaleRule& rule, const TickContext& ctx, uint32_t now,
                Sample& out) {
    stats::PortStat rx;
    store.snapshot(ctx.rxPort, rx);
    if (!rule.accept(rx.LastReportTime))
        return false;
    // SampleCount is read from the snapshot and not advanced here. The sample's index is this n,
    // and a full SampleTime array only skips the store.
    const uint32_t n = rx.SampleCount;
    store.modify(ctx.rxPort, [&](stats::PortStat& s) {
        if (n < stats::kSampleCapacity)
            s.SampleTime[n] = now;
    });
    // StartTime index 1 belongs to port 2 and index 0 to any other receiving port. It is set once,
    // on the first sample while it is still 0.
    uint32_t& start = (*ctx.startTime)[static_cast<size_t>(ctx.rxPort == 2 ? 1 : 0)];
    if (start == 0 && n == 0)
        start = now;
    out.index = n;
    out.time = now;
    out.elapsed = now - start;
    out.RealTimeText = RealTimeText(now);
    out.ElapsedTimeText = ElapsedTimeText(out.elapsed);
    // The index, times and texts are already in `out` when the time bound refuses the sample.
    if (out.elapsed > ctx.testTime)
        return false;

    stats::PortStat tx;
    store.snapshot(ctx.txPort, tx);
    // Transmit values come from the transmitting port's record, and receive values and latency
    // from the receiving record taken at the start.
    for (int i = 0; i < kStreamCount; ++i) {
        out.TxPacketRate[i] = tx.TxStreamPktRate[i];
        out.RxPacketRate[i] = rx.RxStreamPktRate[i];
        out.TxLineRate[i] = tx.TxStreamLineRate[i];
        out.RxLineRate[i] = rx.RxStreamLineRate[i];
        out.Latency[i] = rx.RxStreamLatency[i];
        out.LatencyValid[i] = rx.RxStreamLatencyValid[i];
        out.LossRate[i] = LossRate(out.TxLineRate[i], out.RxLineRate[i]);
    }
    return true;
}

void GenerateDemoSample(stats::PortStatStore& store, uint32_t now) {
    for (int port : {1, 2})
        store.modify(port, [now](stats::PortStat& s) { FillDemoRecord(s, now); });
}

} // namespace qx::app
