// Settings checks, the duration estimate and the line-rate arithmetic of the benchmarks.
#include "core/benchmark/bench_settings.h"

#include "core/benchmark/bench_search.h"
#include "core/config/ifg_converter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qx::app::bench {

namespace {

constexpr double kPreambleBits = 64;
constexpr uint32_t kMinGapBits = 96;
constexpr double kGapStepBits = 4; // the tester's gap step at 10 and 100 Mb/s
constexpr int kMaxTrialSeconds = 3600;
constexpr int kMaxWaitAfterStopMs = 60'000;
constexpr int kMaxRepeats = 1000;
// Set-up before the first trial, as the run does it: the media calls (the flow control call
// waits 2 s per port for the PHY), the media wait (at most 4 s to the next calendar second plus
// 3) and the learning frames' 2 s.
constexpr int64_t kMediaMs = 4000 + 4000;
constexpr int64_t kSetupMs = kMediaMs + 2000;
// The expected duration's DUT passes bursts of this share of the longest.
constexpr int64_t kTypicalBurstShare = 64;
// A burst's trial waits its length rounded up to this, plus this.
constexpr int64_t kBurstSlackMs = 100;

bool UsableUnicast(const std::array<uint8_t, kMacLength>& mac) {
    const bool zero = std::all_of(mac.begin(), mac.end(), [](uint8_t b) { return b == 0; });
    return !zero && (mac[0] & 1) == 0;
}

std::string MacText(const std::array<uint8_t, kMacLength>& m) {
    char b[32];
    std::snprintf(b, sizeof b, "%02X-%02X-%02X-%02X-%02X-%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
    return b;
}

std::string Number(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%g", v);
    return b;
}

} // namespace

const char* TestName(Test t) {
    switch (t) {
    case Test::Throughput:
        return "throughput";
    case Test::Latency:
        return "latency";
    case Test::Loss:
        return "loss";
    case Test::BackToBack:
        return "b2b";
    }
    return "";
}

const char* DirectionName(Direction d) {
    return d == Direction::AtoB ? "a-b" : "b-a";
}

const char* DirectionsName(Directions d) {
    return d == Directions::AtoB ? "a-b" : d == Directions::BtoA ? "b-a" : "both";
}

bool Settings::wants(Test t) const {
    switch (t) {
    case Test::Throughput:
        return throughput;
    case Test::Latency:
        return latency;
    case Test::Loss:
        return loss;
    case Test::BackToBack:
        return backToBack;
    }
    return false;
}

std::vector<int> Settings::defaultFrameSizes(bool tagged) {
    std::vector<int> sizes = {64, 128, 256, 512, 1024, 1280, 1518};
    if (tagged)
        for (int& s : sizes)
            s += kVlanTagBytes;
    return sizes;
}

std::vector<int> Settings::sizes(const TestConfig& cfg) const {
    return frameSizes.empty() ? defaultFrameSizes(BenchStreamOf(cfg).tagged) : frameSizes;
}

std::vector<Direction> Settings::directionList() const {
    switch (directions) {
    case Directions::AtoB:
        return {Direction::AtoB};
    case Directions::BtoA:
        return {Direction::BtoA};
    case Directions::Both:
        break;
    }
    return {Direction::AtoB, Direction::BtoA};
}

std::vector<std::string> Settings::validate(const TestConfig& cfg) const {
    std::vector<std::string> bad;
    if (!throughput && !latency && !loss && !backToBack)
        bad.push_back("no test chosen (throughput, latency, loss, b2b)");
    const bool tagged = BenchStreamOf(cfg).tagged;
    const int largest = kMaxFrameSize + (tagged ? kVlanTagBytes : 0);
    for (int s : frameSizes)
        if (s < kMinFrameSize || s > largest)
            bad.push_back("frame size " + std::to_string(s) + " is outside " +
                          std::to_string(kMinFrameSize) + ".." + std::to_string(largest) +
                          (tagged ? " (tagged frames)" : ""));
    if (trialSeconds < 1 || trialSeconds > kMaxTrialSeconds)
        bad.push_back("trial time " + std::to_string(trialSeconds) + " s is outside 1.." +
                      std::to_string(kMaxTrialSeconds) + " s");
    if (waitAfterStopMs < kMinWaitAfterStopMs || waitAfterStopMs > kMaxWaitAfterStopMs)
        bad.push_back("wait after stop " + std::to_string(waitAfterStopMs) + " ms is outside " +
                      std::to_string(kMinWaitAfterStopMs) + ".." +
                      std::to_string(kMaxWaitAfterStopMs) +
                      " ms (the tester reports its counters once a second)");
    if (searchesThroughput() && !(resolutionPct >= kMinResolutionPct && resolutionPct <= 100))
        bad.push_back("resolution " + Number(resolutionPct) + " % is outside " +
                      Number(kMinResolutionPct) + "..100 % of line");
    if (latency && (latencyTrials < 1 || latencyTrials > kMaxRepeats))
        bad.push_back("latency trials " + std::to_string(latencyTrials) + " is outside 1.." +
                      std::to_string(kMaxRepeats));
    if (loss && !(lossStepPct > 0 && lossStepPct <= 100))
        bad.push_back("loss step " + Number(lossStepPct) + " % is outside (0, 100] % of line");
    if (backToBack && (backToBackSeconds < 1 || backToBackSeconds > kMaxTrialSeconds))
        bad.push_back("back-to-back trial length " + std::to_string(backToBackSeconds) +
                      " s is outside 1.." + std::to_string(kMaxTrialSeconds) + " s");
    if (backToBack && (backToBackRepeats < 1 || backToBackRepeats > kMaxRepeats))
        bad.push_back("back-to-back repeats " + std::to_string(backToBackRepeats) +
                      " is outside 1.." + std::to_string(kMaxRepeats));
    if (!UsableUnicast(cfg.SA) || !UsableUnicast(cfg.DA) || cfg.SA == cfg.DA)
        bad.push_back("no usable MAC addresses: source " + MacText(cfg.SA) + " and destination " +
                      MacText(cfg.DA) + " must be two different unicast addresses");
    return bad;
}

namespace {

// The most trials a throughput search can take, over every answer a DUT can give.
int MostTrials(const ThroughputSearch& s) {
    if (s.done())
        return s.trials();
    ThroughputSearch pass = s, fail = s;
    pass.record(true);
    fail.record(false);
    return std::max(MostTrials(pass), MostTrials(fail));
}

} // namespace

Settings::Duration Settings::estimateDuration(const TestConfig& cfg) const {
    // Trial counts from the searches themselves: on a DUT that loses nothing (shortest), on one
    // that loses frames above 80 % of line and passes bursts of a 64th of the longest, a buffer
    // of some tens of milliseconds as switches have (expected), and
    // on the longest path of each search (bound: any path of the throughput search; for the
    // bursts the path that passes every burst after the first, the longest in trials and in
    // frames at every step).
    const int64_t trialMs =
        static_cast<int64_t>(trialSeconds) * 1000 + waitAfterStopMs + kTrialCommandsMs;
    Duration d;
    d.shortestMs = d.expectedMs = d.boundMs = learning ? kSetupMs : kMediaMs;
    const auto add = [&d](int64_t shortest, int64_t expected, int64_t bound) {
        d.shortestMs += shortest;
        d.expectedMs += expected;
        d.boundMs += bound;
    };
    for (Direction dir : directionList()) {
        for (int size : sizes(cfg)) {
            const LineRate line = LineRateOf(cfg, dir, size);
            const auto below80 = [&](uint32_t gap) { return line.pctOf(gap) <= 80.0; };
            if (searchesThroughput()) {
                ThroughputSearch typical(line, resolutionPct);
                add(trialMs, RunToEnd(typical, below80) * trialMs,
                    MostTrials(ThroughputSearch(line, resolutionPct)) * trialMs);
            }
            if (latency)
                add(latencyTrials * trialMs, latencyTrials * trialMs, latencyTrials * trialMs);
            if (loss) {
                LossCurveSearch typical(line, lossStepPct), longest(line, lossStepPct);
                add(2 * trialMs, RunToEnd(typical, below80) * trialMs,
                    RunToEnd(longest, [](uint32_t) { return false; }) * trialMs);
            }
            if (backToBack) {
                const int64_t longest = LongestBurst(line, backToBackSeconds);
                const auto burstMs = [&](int64_t frames) {
                    const double ms = std::ceil(frames / line.maxFps() * 10) * 100;
                    return static_cast<int64_t>(ms) + kBurstSlackMs + waitAfterStopMs +
                           kTrialCommandsMs;
                };
                const auto searchMs = [&](int64_t limit) {
                    int64_t ms = 0;
                    BackToBackSearch s(longest);
                    RunToEnd(s, [&](int64_t burst) {
                        ms += burstMs(burst);
                        return burst <= limit;
                    });
                    return ms;
                };
                add(searchMs(longest) * backToBackRepeats,
                    searchMs(longest / kTypicalBurstShare) * backToBackRepeats,
                    searchMs(longest - 1) * backToBackRepeats);
            }
        }
    }
    return d;
}

BenchStream BenchStreamOf(const TestConfig& cfg) {
    for (int i = 0; i < kStreamCount; ++i)
        if (cfg.EnableStream[i])
            return {i, cfg.EnableVLAN[i] != 0, cfg.VID[i], cfg.CoS[i]};
    return {};
}

double LineRate::maxFps() const {
    return fpsOf(kMinGapBits);
}

uint32_t LineRate::gapFor(double pct) const {
    const double overhead = frameSize * 8.0 + kPreambleBits;
    if (!(pct > 0))
        pct = 1e-3;
    const double gap = IfgConverter::StepGap(bitsPerSecond, overhead,
                                             maxFps() * std::min(pct, 100.0) / 100, kGapStepBits);
    return static_cast<uint32_t>(std::clamp(gap, double{kMinGapBits}, 4e9));
}

double LineRate::pctOf(uint32_t gapBits) const {
    return fpsOf(gapBits) / maxFps() * 100;
}

double LineRate::fpsOf(uint32_t gapBits) const {
    return bitsPerSecond / (frameSize * 8.0 + kPreambleBits + gapBits);
}

LineRate LineRateOf(const TestConfig& cfg, Direction d, int frameSize) {
    // The sending port's media: the configuration's transmit port sends A to B when its
    // direction is A to B.
    const bool configTx = (d == Direction::AtoB) == (cfg.TestDirection == 0);
    const int32_t media = configTx ? cfg.TxMeditType : cfg.RxMeditType;
    return {media == kMediaNWay10Full ? 10e6 : 100e6, frameSize};
}

const Result* Results::find(Test t, Direction d, int frameSize) const {
    for (const Result& r : results)
        if (r.test == t && r.direction == d && r.frameSize == frameSize)
            return &r;
    return nullptr;
}

} // namespace qx::app::bench
