#include "core/verdict/qos_verdict.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <optional>

namespace qx::cli {

using qx::app::kStreamCount;
using qx::app::TestConfig;

namespace {

constexpr double kPreambleFcsBits = (8 + 4) * 8; // on the wire besides the frame
constexpr double kLineExtraBytes = 4 + 8 + 12;   // FCS, preamble, minimum gap: a line slot
constexpr double kMinGapBits = 96;
constexpr double kPauseFrameBits = (60 + 4 + 8) * 8; // a PAUSE frame on the wire
constexpr double kHoldGapBits = 65535;               // after the holding PAUSE frame
constexpr uint32_t kMaxGapBits = 1324217727;
constexpr double kEpsilon = 1e-9; // Mb/s: sums of equal shares that should meet exactly

__attribute__((format(printf, 1, 2))) std::string format(const char* fmt, ...) {
    char buf[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, args);
    va_end(args);
    return buf;
}

// The tester sends gaps in units of four bit times, rounded up, and no shorter than 96.
double gapOnWire(double bits) {
    return std::max(kMinGapBits, std::ceil(bits / 4) * 4);
}

double lineRateMbps(int32_t mediaCode) {
    return mediaCode == qx::app::kMediaNWay10Full ? 10.0 : 100.0;
}

// Line bits a frame of the stream takes in a rate the decoder reports (and a DUT slot).
double slotBits(const TestConfig& cfg, int i) {
    return (static_cast<double>(cfg.PktLen[i]) + kLineExtraBytes) * 8;
}

std::optional<VerdictError> checkConfig(const TestConfig& cfg, const VerdictOptions& opts) {
    if (!(opts.tolerancePct > 0 && opts.tolerancePct <= 100))
        return VerdictError{format("tolerance %g %% is not within 0..100 %%", opts.tolerancePct)};
    if (opts.untaggedPriority < 0 || opts.untaggedPriority > 7)
        return VerdictError{
            format("untagged priority %d is not within 0..7", opts.untaggedPriority)};
    int enabled = 0;
    for (int i = 0; i < kStreamCount; ++i) {
        if (!cfg.EnableStream[i])
            continue;
        ++enabled;
        const bool tagged = cfg.EnableVLAN[i] != 0;
        const int32_t minLen = tagged ? 64 : 60;
        const int32_t maxLen = tagged ? 1518 : 1514;
        if (cfg.PktLen[i] < minLen || cfg.PktLen[i] > maxLen)
            return VerdictError{format("stream %d: frame length %d is not within %d..%d", i + 1,
                                       cfg.PktLen[i], minLen, maxLen)};
        const auto gap = static_cast<uint32_t>(cfg.TxFrameGap[i]);
        if (gap < kMinGapBits || gap > kMaxGapBits)
            return VerdictError{
                format("stream %d: frame gap %u is not within 96..%u", i + 1, gap, kMaxGapBits)};
        if (tagged && (cfg.CoS[i] < 0 || cfg.CoS[i] > 7))
            return VerdictError{format("stream %d: CoS %d is not within 0..7", i + 1, cfg.CoS[i])};
    }
    if (enabled == 0)
        return VerdictError{"the configuration enables no stream"};
    if (cfg.NumOfStream != static_cast<uint32_t>(enabled))
        return VerdictError{
            format("NumOfStream is %u but %d streams are enabled", cfg.NumOfStream, enabled)};
    if (cfg.RxUtil < 0 || cfg.RxUtil > 20)
        return VerdictError{format("RxUtil %d is not within 0..20", cfg.RxUtil)};
    return std::nullopt;
}

// Strict priority: each priority, highest first, gets what it offers while capacity lasts;
// the streams of the priority that meets the limit share the rest in proportion.
std::vector<double> fill(const std::vector<StreamExpectation>& streams, double capacity,
                         int* boundaryPriority = nullptr) {
    std::map<int, double, std::greater<>> demand;
    for (const auto& s : streams)
        demand[s.priority] += s.offered;
    std::map<int, double> grant; // share of the offer each priority gets
    double left = capacity;
    if (boundaryPriority)
        *boundaryPriority = -1;
    for (const auto& [priority, d] : demand) {
        if (d <= left + kEpsilon) {
            grant[priority] = 1.0;
            left -= d;
            continue;
        }
        grant[priority] = left > 0 && d > 0 ? left / d : 0.0;
        if (boundaryPriority && *boundaryPriority < 0)
            *boundaryPriority = priority;
        left = 0;
    }
    std::vector<double> out;
    for (const auto& s : streams)
        out.push_back(s.offered * grant[s.priority]);
    return out;
}

} // namespace

std::variant<QosExpectation, VerdictError> ExpectQos(const TestConfig& cfg,
                                                     const VerdictOptions& opts) {
    if (auto err = checkConfig(cfg, opts))
        return *err;
    QosExpectation e;
    e.txLineMbps = lineRateMbps(cfg.TxMeditType);
    e.rxLineMbps = lineRateMbps(cfg.RxMeditType);

    // Templates go out in turn, one frame each: every stream sends one frame per round.
    double roundBits = 0;
    double largestSlot = 0;
    for (int i = 0; i < kStreamCount; ++i) {
        if (!cfg.EnableStream[i])
            continue;
        roundBits += static_cast<double>(cfg.PktLen[i]) * 8 + kPreambleFcsBits +
                     gapOnWire(static_cast<uint32_t>(cfg.TxFrameGap[i]));
        largestSlot = std::max(largestSlot, slotBits(cfg, i));
    }
    const double roundsPerSecond = e.txLineMbps * 1e6 / roundBits;
    for (int i = 0; i < kStreamCount; ++i) {
        if (!cfg.EnableStream[i])
            continue;
        StreamExpectation s;
        s.stream = i + 1;
        s.tagged = cfg.EnableVLAN[i] != 0;
        s.priority = s.tagged ? cfg.CoS[i] : opts.untaggedPriority;
        s.offered = roundsPerSecond * slotBits(cfg, i) / 1e6;
        e.streams.push_back(s);
    }

    // Free time of the DUT's egress towards the receiving port, in its bit times.
    double capLow = 0, capHigh = 0;
    double freeBits = 0, cycleBits = 0;
    if (cfg.RxUtil >= 20) {
        e.freeShare = 1;
        capLow = capHigh = e.rxLineMbps;
    } else if (cfg.RxUtil > 0) {
        TestConfig c = cfg;
        qx::app::CalcPauseGap(c);
        e.pauseGap = c.PauseGap;
        const double releaseGap = gapOnWire(static_cast<uint32_t>(c.PauseGap));
        freeBits = releaseGap + kPauseFrameBits;
        cycleBits = gapOnWire(kHoldGapBits) + releaseGap + 2 * kPauseFrameBits;
        e.freeShare = freeBits / cycleBits;
        capLow = e.rxLineMbps * e.freeShare;
        capHigh = e.rxLineMbps * (freeBits + largestSlot) / cycleBits;
    }

    int boundary = -1;
    const std::vector<double> low = fill(e.streams, capLow, &boundary);
    const std::vector<double> high = fill(e.streams, capHigh);
    // The frame that overhangs a free window is, on average, half a frame of the streams
    // that fill the window's end: those at the boundary.
    double expectedCap = capLow;
    if (boundary >= 0 && cycleBits > 0) {
        double slot = 0;
        for (int i = 0; i < kStreamCount; ++i) {
            const bool tagged = cfg.EnableVLAN[i] != 0;
            const int priority = tagged ? cfg.CoS[i] : opts.untaggedPriority;
            if (cfg.EnableStream[i] && priority == boundary)
                slot = std::max(slot, slotBits(cfg, i));
        }
        expectedCap = e.rxLineMbps * (freeBits + slot / 2) / cycleBits;
    }
    e.capacityMbps = expectedCap;
    const std::vector<double> expected = fill(e.streams, expectedCap);

    // A priority is at the boundary when it gets part of its offer, or when the overhanging
    // frame changes what it gets.
    std::map<int, std::pair<double, double>> classRange; // priority: total low, total high
    std::map<int, int> classSize;
    for (size_t k = 0; k < e.streams.size(); ++k) {
        auto& r = classRange[e.streams[k].priority];
        r.first += low[k];
        r.second += high[k];
        ++classSize[e.streams[k].priority];
    }
    for (size_t k = 0; k < e.streams.size(); ++k) {
        StreamExpectation& s = e.streams[k];
        const auto [classLow, classHigh] = classRange[s.priority];
        s.expected = expected[k];
        s.boundary = classHigh > classLow + kEpsilon ||
                     (classLow > kEpsilon && low[k] < s.offered - kEpsilon);
        s.shared = s.boundary && classSize[s.priority] > 1;
        if (s.shared) {
            s.low = 0;
            s.high = std::min(s.offered, classHigh);
            s.sharedLow = classLow;
            s.sharedHigh = classHigh;
        } else {
            s.low = low[k];
            s.high = high[k];
        }
    }
    return e;
}

std::variant<QosVerdict, VerdictError> JudgeQos(const TestConfig& cfg,
                                                const std::vector<MeasuredSample>& samples,
                                                const VerdictOptions& opts) {
    auto expectation = ExpectQos(cfg, opts);
    if (auto* err = std::get_if<VerdictError>(&expectation))
        return *err;
    QosVerdict v;
    v.expectation = std::move(std::get<QosExpectation>(expectation));
    v.options = opts;
    v.samplesTotal = samples.size();
    if (samples.size() < kMinSamples)
        return VerdictError{format("the run has %zu samples; a verdict needs at least %zu (the "
                                   "first and the last are not used)",
                                   samples.size(), kMinSamples)};

    auto list = [](auto has) {
        std::string s;
        for (int i = 0; i < kStreamCount; ++i)
            if (has(i))
                s += (s.empty() ? "" : ",") + std::to_string(i + 1);
        return s.empty() ? std::string("none") : s;
    };
    for (size_t n = 0; n < samples.size(); ++n) {
        for (int i = 0; i < kStreamCount; ++i) {
            if (samples[n].present[i] != (cfg.EnableStream[i] != 0))
                return VerdictError{
                    format("sample %zu has streams %s but the configuration enables streams %s",
                           n + 1, list([&](int k) { return samples[n].present[k]; }).c_str(),
                           list([&](int k) { return cfg.EnableStream[k] != 0; }).c_str())};
            if (samples[n].present[i] && !(std::isfinite(samples[n].txLineRate[i]) &&
                                           std::isfinite(samples[n].rxLineRate[i])))
                return VerdictError{format("sample %zu: stream %d has no rate", n + 1, i + 1)};
        }
    }

    v.samplesUsed = samples.size() - 2;
    v.toleranceMbps = v.expectation.rxLineMbps * opts.tolerancePct / 100;
    const double txTolerance = v.expectation.txLineMbps * opts.tolerancePct / 100;
    v.honoured = true;
    std::map<int, double> classRx; // measured totals of the shared boundary priorities
    for (const StreamExpectation& e : v.expectation.streams) {
        StreamVerdict s;
        s.expectation = e;
        const int i = e.stream - 1;
        for (size_t n = 1; n + 1 < samples.size(); ++n) {
            s.measuredTx += samples[n].txLineRate[i];
            s.measuredRx += samples[n].rxLineRate[i];
        }
        s.measuredTx /= static_cast<double>(v.samplesUsed);
        s.measuredRx /= static_cast<double>(v.samplesUsed);
        // One figure for the table, the JSON and the note: how far the rate lies outside the
        // accepted range (the boundary priority's range is wider than its expected rate).
        s.deviation = s.measuredRx < e.low    ? s.measuredRx - e.low
                      : s.measuredRx > e.high ? s.measuredRx - e.high
                                              : 0.0;
        if (std::abs(s.measuredTx - e.offered) > txTolerance)
            s.note = format("sent %.2f Mb/s where the configuration gives %.2f", s.measuredTx,
                            e.offered);
        else if (s.deviation < -v.toleranceMbps)
            s.note = format("forwarded %.2f Mb/s less than its priority is due", -s.deviation);
        else if (s.deviation > v.toleranceMbps)
            s.note = format("forwarded %.2f Mb/s more than its priority leaves it", s.deviation);
        if (e.shared)
            classRx[e.priority] += s.measuredRx;
        v.streams.push_back(std::move(s));
    }
    for (StreamVerdict& s : v.streams) {
        const StreamExpectation& e = s.expectation;
        if (e.shared && s.note.empty()) {
            const double total = classRx[e.priority];
            if (total < e.sharedLow - v.toleranceMbps || total > e.sharedHigh + v.toleranceMbps)
                s.note = format("priority %d forwarded %.2f Mb/s in all where %.2f..%.2f is left "
                                "for it",
                                e.priority, total, e.sharedLow, e.sharedHigh);
        }
        s.pass = s.note.empty();
        v.honoured = v.honoured && s.pass;
    }
    return v;
}

} // namespace qx::cli
