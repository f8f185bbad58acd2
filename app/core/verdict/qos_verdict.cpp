#include "core/verdict/qos_verdict.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <utility>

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
    const qx::proto::EgressQueues& dut = opts.dut;
    if (dut.queues < 1 || dut.queues > qx::proto::kMaxQueues || dut.strict < 0 ||
        dut.strict > dut.queues)
        return VerdictError{
            format("the DUT profile has %d queues of which %d strict", dut.queues, dut.strict)};
    for (uint8_t q : dut.map)
        if (q >= dut.queues)
            return VerdictError{
                format("the DUT profile maps a priority to queue %d of %d", q, dut.queues)};
    for (int q = 0; q < dut.weighted(); ++q)
        if (dut.weights[static_cast<size_t>(q)] == 0)
            return VerdictError{format("the DUT profile gives queue %d no weight", q)};
    if (enabled == 0)
        return VerdictError{"the configuration enables no stream"};
    if (cfg.NumOfStream != static_cast<uint32_t>(enabled))
        return VerdictError{
            format("NumOfStream is %u but %d streams are enabled", cfg.NumOfStream, enabled)};
    if (cfg.RxUtil < 0 || cfg.RxUtil > 20)
        return VerdictError{format("RxUtil %d is not within 0..20", cfg.RxUtil)};
    return std::nullopt;
}

// Per stream what weighs in the DUT's scheduling: its line bits per frame and per frame byte.
struct StreamCost {
    double slot = 0;  // line bits of a frame
    double bytes = 0; // frame bytes with FCS, what DWRR counts
};

struct Fill {
    std::vector<double> rate;        // by stream
    std::vector<bool> boundaryQueue; // by queue: gets part of its offer
    bool weightedBoundary = false;   // the boundary is the weighted group
};

// Serves the streams' offers from `capacity` as the profile does: strict queues highest first,
// then the weighted queues max-min fair by weight; streams of a queue in proportion to offer.
Fill fill(const std::vector<StreamExpectation>& streams, const std::vector<StreamCost>& cost,
          const qx::proto::EgressQueues& dut, double capacity) {
    const auto n = static_cast<size_t>(dut.queues);
    std::vector<double> demand(n, 0), frames(n, 0), bits(n, 0), bytes(n, 0);
    for (size_t k = 0; k < streams.size(); ++k) {
        const auto q = static_cast<size_t>(streams[k].queue);
        const double f = streams[k].offered / cost[k].slot; // frames per microsecond
        demand[q] += streams[k].offered;
        frames[q] += f;
        bits[q] += f * cost[k].slot;
        bytes[q] += f * cost[k].bytes;
    }
    Fill out;
    out.boundaryQueue.assign(n, false);
    std::vector<double> grant(n, 1.0); // share of the offer each queue gets
    double left = capacity;
    bool short_ = false; // a queue got less than its offer: the boundary is found
    for (size_t q = n; q-- > static_cast<size_t>(dut.weighted());) {
        if (demand[q] <= left + kEpsilon) {
            left -= demand[q];
            continue;
        }
        grant[q] = left > 0 ? left / demand[q] : 0.0;
        out.boundaryQueue[q] = !std::exchange(short_, true);
        left = 0;
    }
    // Water filling: each queue still short of its offer gets its weight's part of what is
    // left; a queue whose offer fits in its part takes its offer and leaves the rest.
    std::vector<size_t> active;
    for (size_t q = 0; q < static_cast<size_t>(dut.weighted()); ++q)
        if (demand[q] > 0)
            active.push_back(q);
    auto factor = [&](size_t q) {
        const double perUnit =
            dut.unit == qx::proto::WeightUnit::Frames ? bits[q] / frames[q] : bits[q] / bytes[q];
        return dut.weights[q] * perUnit;
    };
    while (!active.empty()) {
        double sum = 0;
        for (size_t q : active)
            sum += factor(q);
        const double pool = std::max(left, 0.0);
        std::vector<size_t> still;
        for (size_t q : active) {
            if (demand[q] <= pool * factor(q) / sum + kEpsilon)
                left -= demand[q];
            else
                still.push_back(q);
        }
        if (still.size() == active.size()) {
            for (size_t q : active) {
                grant[q] = pool * factor(q) / sum / demand[q];
                out.boundaryQueue[q] = !short_;
            }
            out.weightedBoundary = !short_;
            break;
        }
        active = std::move(still);
    }
    for (const auto& s : streams)
        out.rate.push_back(s.offered * grant[static_cast<size_t>(s.queue)]);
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
    std::vector<StreamCost> cost;
    for (int i = 0; i < kStreamCount; ++i) {
        if (!cfg.EnableStream[i])
            continue;
        StreamExpectation s;
        s.stream = i + 1;
        s.tagged = cfg.EnableVLAN[i] != 0;
        s.priority = s.tagged ? cfg.CoS[i] : opts.untaggedPriority;
        s.queue = opts.dut.map[static_cast<size_t>(s.priority)];
        s.offered = roundsPerSecond * slotBits(cfg, i) / 1e6;
        e.streams.push_back(s);
        cost.push_back({slotBits(cfg, i), static_cast<double>(cfg.PktLen[i]) + 4});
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

    const Fill low = fill(e.streams, cost, opts.dut, capLow);
    const Fill high = fill(e.streams, cost, opts.dut, capHigh);
    // The frame that overhangs a free window is one of those that fill the window's end: the
    // boundary queues'. A strict queue's is taken as half its largest frame; in a weighted group
    // frames of several lengths interleave, and the one caught by the window's end is on
    // average sum(slot^2) / (2 sum(slot)) over the frames sent.
    double expectedCap = capLow;
    if (cycleBits > 0) {
        double largest = 0, sumSlot = 0, sumSlot2 = 0;
        for (size_t k = 0; k < e.streams.size(); ++k) {
            if (!low.boundaryQueue[static_cast<size_t>(e.streams[k].queue)])
                continue;
            largest = std::max(largest, cost[k].slot);
            const double frames = low.rate[k] / cost[k].slot;
            sumSlot += frames * cost[k].slot;
            sumSlot2 += frames * cost[k].slot * cost[k].slot;
        }
        const double overhang =
            low.weightedBoundary && sumSlot > 0 ? sumSlot2 / sumSlot / 2 : largest / 2;
        expectedCap = e.rxLineMbps * (freeBits + overhang) / cycleBits;
    }
    e.capacityMbps = expectedCap;
    const std::vector<double> expected = fill(e.streams, cost, opts.dut, expectedCap).rate;

    // A queue is at the boundary when it gets part of its offer, or when the overhanging frame
    // changes what it gets.
    std::map<int, std::pair<double, double>> queueRange; // queue: total low, total high
    std::map<int, int> queueSize;
    for (size_t k = 0; k < e.streams.size(); ++k) {
        auto& r = queueRange[e.streams[k].queue];
        r.first += low.rate[k];
        r.second += high.rate[k];
        ++queueSize[e.streams[k].queue];
    }
    for (size_t k = 0; k < e.streams.size(); ++k) {
        StreamExpectation& s = e.streams[k];
        const auto [queueLow, queueHigh] = queueRange[s.queue];
        s.expected = expected[k];
        s.boundary = queueHigh > queueLow + kEpsilon ||
                     (queueLow > kEpsilon && low.rate[k] < s.offered - kEpsilon);
        s.shared = s.boundary && queueSize[s.queue] > 1;
        if (s.shared) {
            s.low = 0;
            s.high = std::min(s.offered, queueHigh);
            s.sharedLow = queueLow;
            s.sharedHigh = queueHigh;
        } else {
            s.low = low.rate[k];
            s.high = high.rate[k];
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
    const QosExpectation& expected = std::get<QosExpectation>(expectation);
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

    std::vector<double> tx, rx;
    const double used = static_cast<double>(samples.size() - 2);
    for (const StreamExpectation& e : expected.streams) {
        const int i = e.stream - 1;
        double sumTx = 0, sumRx = 0;
        for (size_t n = 1; n + 1 < samples.size(); ++n) {
            sumTx += samples[n].txLineRate[i];
            sumRx += samples[n].rxLineRate[i];
        }
        tx.push_back(sumTx / used);
        rx.push_back(sumRx / used);
    }
    QosVerdict judged = JudgeMeans(expected, tx, rx, opts);
    judged.samplesTotal = samples.size();
    judged.samplesUsed = samples.size() - 2;
    return judged;
}

QosVerdict JudgeMeans(const QosExpectation& expectation, const std::vector<double>& measuredTx,
                      const std::vector<double>& measuredRx, const VerdictOptions& opts) {
    QosVerdict v;
    v.expectation = expectation;
    v.options = opts;
    v.toleranceMbps = v.expectation.rxLineMbps * opts.tolerancePct / 100;
    const double txTolerance = v.expectation.txLineMbps * opts.tolerancePct / 100;
    v.honoured = true;
    std::map<int, double> queueRx;                // measured totals of the shared boundary queues
    std::map<int, std::set<int>> queuePriorities; // to name a queue by its one priority
    for (size_t k = 0; k < v.expectation.streams.size(); ++k) {
        const StreamExpectation& e = v.expectation.streams[k];
        StreamVerdict s;
        s.expectation = e;
        s.measuredTx = measuredTx[k];
        s.measuredRx = measuredRx[k];
        // One figure for the table, the JSON and the note: how far the rate lies outside the
        // accepted range (the boundary queue's range is wider than its expected rate).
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
            queueRx[e.queue] += s.measuredRx;
        queuePriorities[e.queue].insert(e.priority);
        v.streams.push_back(std::move(s));
    }
    for (StreamVerdict& s : v.streams) {
        const StreamExpectation& e = s.expectation;
        if (e.shared && s.note.empty()) {
            const double total = queueRx[e.queue];
            const std::string who = queuePriorities[e.queue].size() == 1
                                        ? format("priority %d", e.priority)
                                        : format("queue %d", e.queue);
            if (total < e.sharedLow - v.toleranceMbps || total > e.sharedHigh + v.toleranceMbps)
                s.note = format("%s forwarded %.2f Mb/s in all where %.2f..%.2f is left for it",
                                who.c_str(), total, e.sharedLow, e.sharedHigh);
        }
        s.pass = s.note.empty();
        v.honoured = v.honoured && s.pass;
    }
    return v;
}

} // namespace qx::cli
