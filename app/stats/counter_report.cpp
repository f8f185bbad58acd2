// Counter report decoding and the rates derived from it.
#include "stats/counter_report.h"

#include <charconv>

#include "stats/byte_order.h"
#include "stats/rate_calc.h"

namespace qx::stats {

namespace {

// Byte offsets inside a counter report. Every field is read as a big-endian 64-bit counter except
// the 32-bit time stamp.
constexpr size_t kOffRxPkt = 16;
constexpr size_t kOffRxByte = 32;
constexpr size_t kOffTxPkt = 328;
constexpr size_t kOffTxByte = 336;
constexpr size_t kOffRxStream = 392; // + 32 i: frames, bytes, latency sum
constexpr size_t kRxStreamStride = 32;
constexpr size_t kOffTxStream = 904; // + 16 i: frames, bytes
constexpr size_t kTxStreamStride = 16;
constexpr size_t kOffTimeStamp = 1160;

// Appends v in decimal, independent of the locale. 24 characters are enough for any 64-bit integer
// with its sign.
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

} // namespace

// Decodes one report for port 1 or 2 into r, derives rates from the counter changes since the
// previous report, and appends text lines to lines. It returns false without touching r when the
// port is neither 1 nor 2 or the frame is shorter than kCounterReportLen.
bool DecodeCounterReport(const uint8_t* frame, size_t length, int port, PortStat& r,
                         const DecoderInputs& in, const HostClock& clock,
                         std::vector<std::string>& lines) {
    FrameReader f(frame, length);
    if ((port != 1 && port != 2) || !f.covers(0, kCounterReportLen))
        return false;

    // The tick counter is 32 bits: t - last modulo 2^32 is the elapsed time, also across a wrap.
    const uint32_t t = f.be32(kOffTimeStamp);
    // For example, a last stamp of 0xFFFFFFF0 and a new one of 0x10 give 0x20 ticks.
    const uint32_t ticks = t - r.LastTimeStamp;
    r.LastTimeStamp = t;
    const float dt = TicksToSeconds(ticks);
    // A report with the previous report's time stamp covers no time, so it gives no rate: the
    // figures of the last interval stand and its counts fall into the next interval.
    const bool interval = ticks != 0;

    const LinkLimits lim = LinkLimitsFor(in.MediaType);

    if (interval) {
        // Line rate and utilization are derived from the packet and byte rates just computed, so
        // these four calls must stay in this order.
        CalcPktRate(f.be64(kOffRxPkt), r.RxPkt, nullptr, r.RxPktRate, lim.FrameRate, dt);
        CalcByteRate(f.be64(kOffRxByte), r.RxByte, r.RxByteRate, lim.ByteRate, dt);
        CalcLineRate(r.RxByteRate, r.RxPktRate, lim.SpeedMbps, r.RxLineRateMbps);
        CalcUtil(r.RxLineRateMbps, lim.SpeedMbps, r.RxUtilization);
    }

    // These counters are copied as totals on every report, whether or not it covers an interval.
    r.Broadcast = f.be64(40);
    r.Multicast = f.be64(48);
    r.Unicast = f.be64(56);
    r.Pause = f.be64(64);
    r.Vlan = f.be64(72);
    r.TcpChecksumError = f.be64(96);
    r.IpChecksumError = f.be64(104);
    r.AlignmentError = f.be64(112);
    r.DribbleError = f.be64(120);
    r.CrcError = f.be64(128);
    r.ExtraCounter1 = f.be64(136);
    r.ExtraCounter2 = f.be64(144);
    r.BroadcastBytes = f.be64(192);
    r.MulticastBytes = f.be64(200);
    r.UnicastBytes = f.be64(208);

    if (interval) {
        CalcPktRate(f.be64(kOffTxPkt), r.TxPkt, nullptr, r.TxPktRate, lim.FrameRate, dt);
        CalcByteRate(f.be64(kOffTxByte), r.TxByte, r.TxByteRate, lim.ByteRate, dt);
        CalcLineRate(r.TxByteRate, r.TxPktRate, lim.SpeedMbps, r.TxLineRateMbps);
        CalcUtil(r.TxLineRateMbps, lim.SpeedMbps, r.TxUtilization);
    }

    // Per-stream transmit figures are kept only for the sending port. A text line for each stream
    // is added on every report, debug log or not, and shows the last rate when there was no
    // interval.
    if (port == in.TxPort) {
        for (int i = 0; i < kStreamCount; ++i) {
            const size_t off = kOffTxStream + kTxStreamStride * static_cast<size_t>(i);
            if (interval)
                CalcPktRate(f.be64(off), r.TxStreamPkt[i], nullptr, r.TxStreamPktRate[i],
                            static_cast<uint32_t>(in.StreamPktRate[i]), dt);
            std::string& s = lines.emplace_back(portLine(port));
            s += ", Stream ";
            appendNumber(s, i + 1);
            s += ", TxPktRate: ";
            appendNumber(s, r.TxStreamPktRate[i]);
        }
        // Byte rates come in a second pass because each stream's line rate needs the packet rate
        // from the first pass.
        if (interval) {
            for (int i = 0; i < kStreamCount; ++i) {
                const size_t off = kOffTxStream + kTxStreamStride * static_cast<size_t>(i) + 8;
                CalcByteRate(f.be64(off), r.TxStreamByte[i], r.TxStreamByteRate[i], lim.ByteRate,
                             dt);
                CalcLineRate(r.TxStreamByteRate[i], r.TxStreamPktRate[i], lim.SpeedMbps,
                             r.TxStreamLineRate[i]);
            }
        }
    }

    if (port == in.RxPort && interval) {
        for (int i = 0; i < kStreamCount; ++i) {
            const size_t off = kOffRxStream + kRxStreamStride * static_cast<size_t>(i);
            // CalcLatency below uses the packet delta stored here, so packet rates must be
            // computed before latency.
            CalcPktRate(f.be64(off), r.RxStreamPkt[i], &r.RxStreamPktDelta[i], r.RxStreamPktRate[i],
                        static_cast<uint32_t>(in.StreamPktRate[i]), dt);
        }
        for (int i = 0; i < kStreamCount; ++i) {
            const size_t off = kOffRxStream + kRxStreamStride * static_cast<size_t>(i) + 8;
            CalcByteRate(f.be64(off), r.RxStreamByte[i], r.RxStreamByteRate[i], lim.ByteRate, dt);
            CalcLineRate(r.RxStreamByteRate[i], r.RxStreamPktRate[i], lim.SpeedMbps,
                         r.RxStreamLineRate[i]);
        }
        for (int i = 0; i < kStreamCount; ++i) {
            const size_t off = kOffRxStream + kRxStreamStride * static_cast<size_t>(i) + 16;
            // The flag records whether CalcLatency gave a latency for this interval.
            r.RxStreamLatencyValid[i] = CalcLatency(f.be64(off), r.RxStreamLatencySum[i],
                                                    r.RxStreamLatency[i], r.RxStreamPktDelta[i]);
        }
    }

    // Host calendar time of the last decoded report, set even when the report covered no interval.
    r.LastReportTime = clock.calendarSeconds();

    // Debug lines repeat each stream's raw receive frame counter and the tick counter, printed as
    // a signed 32-bit number.
    if (in.DebugLogOn) {
        lines.emplace_back("==============================");
        lines.emplace_back(portLine(port));
        lines.emplace_back(clock.localDateTimeText());
        for (int i = 0; i < kStreamCount; ++i) {
            std::string& s = lines.emplace_back("Stream");
            appendNumber(s, i + 1);
            s += "RxPkt: ";
            appendNumber(s, f.be64(kOffRxStream + kRxStreamStride * static_cast<size_t>(i)));
        }
        std::string& s = lines.emplace_back("TimeStamp: ");
        appendNumber(s, static_cast<int32_t>(t));
    }
    return true;
}

} // namespace qx::stats
