// Counter report decoding and the rates derived from it.
#include "core/stats/counter_report.h"

#include <charconv>

#include "api/proto/bytes.h"
#include "core/stats/rate_calc.h"

namespace qx::stats {

namespace {

using proto::FrameReader;

// Where the counters lie in the report (see counter_report.h).
constexpr size_t kOffTimeStamp = 1160;

// The totals of one direction and the fields their rates go to.
struct TotalsLayout {
    size_t pktOffset, byteOffset;
    uint64_t PortStat::*pkt;
    uint64_t PortStat::*byte;
    uint64_t PortStat::*pktRate;
    uint64_t PortStat::*byteRate;
    float PortStat::*lineRate;
    float PortStat::*utilization;
};
constexpr TotalsLayout kRxTotals{16,
                                 32,
                                 &PortStat::RxPkt,
                                 &PortStat::RxByte,
                                 &PortStat::RxPktRate,
                                 &PortStat::RxByteRate,
                                 &PortStat::RxLineRateMbps,
                                 &PortStat::RxUtilization};
constexpr TotalsLayout kTxTotals{328,
                                 336,
                                 &PortStat::TxPkt,
                                 &PortStat::TxByte,
                                 &PortStat::TxPktRate,
                                 &PortStat::TxByteRate,
                                 &PortStat::TxLineRateMbps,
                                 &PortStat::TxUtilization};

// The counters copied as they stand.
struct PlainCounter {
    size_t offset;
    uint64_t PortStat::*field;
};
constexpr PlainCounter kPlainCounters[] = {
    {40, &PortStat::Broadcast},
    {48, &PortStat::Multicast},
    {56, &PortStat::Unicast},
    {64, &PortStat::Pause},
    {72, &PortStat::Vlan},
    {96, &PortStat::TcpChecksumError},
    {104, &PortStat::IpChecksumError},
    {112, &PortStat::AlignmentError},
    {120, &PortStat::DribbleError},
    {128, &PortStat::CrcError},
    {136, &PortStat::ExtraCounter1},
    {144, &PortStat::ExtraCounter2},
    {192, &PortStat::BroadcastBytes},
    {200, &PortStat::MulticastBytes},
    {208, &PortStat::UnicastBytes},
};

// Per-stream blocks: stream i + 1 starts at base + stride x i.
struct StreamLayout {
    size_t base, stride;
    size_t at(int i, size_t field) const { return base + stride * static_cast<size_t>(i) + field; }
};
constexpr StreamLayout kRxStreams{392, 32}; // + 0 frames, + 8 bytes, + 16 latency sum
constexpr StreamLayout kTxStreams{904, 16}; // + 0 frames, + 8 bytes
constexpr size_t kStreamPkt = 0, kStreamByte = 8, kStreamLatencySum = 16;

template <typename T> void appendNumber(std::string& s, T v) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    s.append(buf, res.ptr);
}

std::string portLine(int port) {
    std::string s = "Port ID: ";
    appendNumber(s, port);
    return s;
}

void decodeTotals(FrameReader& f, const TotalsLayout& t, PortStat& r, const LinkLimits& lim,
                  float dt) {
    CalcPktRate(f.be64(t.pktOffset), r.*t.pkt, nullptr, r.*t.pktRate, lim.FrameRate, dt);
    CalcByteRate(f.be64(t.byteOffset), r.*t.byte, r.*t.byteRate, lim.ByteRate, dt);
    CalcLineRate(r.*t.byteRate, r.*t.pktRate, lim.SpeedMbps, r.*t.lineRate);
    CalcUtil(r.*t.lineRate, lim.SpeedMbps, r.*t.utilization);
}

// Transmit streams. The rate lines are written for every report of the transmitting port, also
// one that covers no time (its rates then stay those of the last interval).
void decodeTxStreams(FrameReader& f, int port, PortStat& r, const DecoderInputs& in,
                     const LinkLimits& lim, float dt, bool interval,
                     std::vector<std::string>& lines) {
    for (int i = 0; i < kStreamCount; ++i) {
        if (interval)
            CalcPktRate(f.be64(kTxStreams.at(i, kStreamPkt)), r.TxStreamPkt[i], nullptr,
                        r.TxStreamPktRate[i], static_cast<uint32_t>(in.StreamPktRate[i]), dt);
        std::string& s = lines.emplace_back(portLine(port));
        s += ", Stream ";
        appendNumber(s, i + 1);
        s += ", TxPktRate: ";
        appendNumber(s, r.TxStreamPktRate[i]);
    }
    if (!interval)
        return;
    for (int i = 0; i < kStreamCount; ++i) {
        CalcByteRate(f.be64(kTxStreams.at(i, kStreamByte)), r.TxStreamByte[i],
                     r.TxStreamByteRate[i], lim.ByteRate, dt);
        CalcLineRate(r.TxStreamByteRate[i], r.TxStreamPktRate[i], lim.SpeedMbps,
                     r.TxStreamLineRate[i]);
    }
}

// Receive streams: frame rates first (they give the deltas), then byte and line rates, then
// the latencies over those deltas.
void decodeRxStreams(FrameReader& f, PortStat& r, const DecoderInputs& in, const LinkLimits& lim,
                     float dt) {
    for (int i = 0; i < kStreamCount; ++i)
        CalcPktRate(f.be64(kRxStreams.at(i, kStreamPkt)), r.RxStreamPkt[i], &r.RxStreamPktDelta[i],
                    r.RxStreamPktRate[i], static_cast<uint32_t>(in.StreamPktRate[i]), dt);
    for (int i = 0; i < kStreamCount; ++i) {
        CalcByteRate(f.be64(kRxStreams.at(i, kStreamByte)), r.RxStreamByte[i],
                     r.RxStreamByteRate[i], lim.ByteRate, dt);
        CalcLineRate(r.RxStreamByteRate[i], r.RxStreamPktRate[i], lim.SpeedMbps,
                     r.RxStreamLineRate[i]);
    }
    for (int i = 0; i < kStreamCount; ++i)
        r.RxStreamLatencyValid[i] =
            CalcLatency(f.be64(kRxStreams.at(i, kStreamLatencySum)), r.RxStreamLatencySum[i],
                        r.RxStreamLatency[i], r.RxStreamPktDelta[i]);
}

void appendDebugBlock(FrameReader& f, int port, uint32_t t, const HostClock& clock,
                      std::vector<std::string>& lines) {
    lines.emplace_back("==============================");
    lines.emplace_back(portLine(port));
    lines.emplace_back(clock.localDateTimeText());
    for (int i = 0; i < kStreamCount; ++i) {
        std::string& s = lines.emplace_back("Stream");
        appendNumber(s, i + 1);
        s += "RxPkt: ";
        appendNumber(s, f.be64(kRxStreams.at(i, kStreamPkt)));
    }
    std::string& s = lines.emplace_back("TimeStamp: ");
    appendNumber(s, static_cast<int32_t>(t));
}

} // namespace

bool DecodeCounterReport(const uint8_t* frame, size_t length, int port, PortStat& r,
                         const DecoderInputs& in, const HostClock& clock,
                         std::vector<std::string>& lines) {
    FrameReader f(frame, length);
    if ((port != 1 && port != 2) || !f.has(0, kCounterReportLen))
        return false;

    // The tick counter is 32 bits: t - last modulo 2^32 is the elapsed time, also across a wrap.
    const uint32_t t = f.be32(kOffTimeStamp);
    const uint32_t ticks = t - r.LastTimeStamp;
    r.LastTimeStamp = t;
    const float dt = TicksToSeconds(ticks);
    // A report with the previous report's time stamp covers no time, so it gives no rate: the
    // figures of the last interval stand and its counts fall into the next interval.
    const bool interval = ticks != 0;
    const LinkLimits lim = LinkLimitsFor(in.MediaType);

    if (interval)
        decodeTotals(f, kRxTotals, r, lim, dt);
    for (const PlainCounter& c : kPlainCounters)
        r.*c.field = f.be64(c.offset);
    if (interval)
        decodeTotals(f, kTxTotals, r, lim, dt);
    if (port == in.TxPort)
        decodeTxStreams(f, port, r, in, lim, dt, interval, lines);
    if (port == in.RxPort && interval)
        decodeRxStreams(f, r, in, lim, dt);

    r.LastReportTime = clock.calendarSeconds();
    if (in.DebugLogOn)
        appendDebugBlock(f, port, t, clock, lines);
    return true;
}

} // namespace qx::stats
