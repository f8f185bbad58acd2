// The benchmarks' searches.
#include "core/benchmark/bench_search.h"

#include <algorithm>
#include <cmath>

namespace qx::app::bench {

namespace {
constexpr uint32_t kMinGap = 96;
constexpr uint32_t kGapStep = 4;
} // namespace

ThroughputSearch::ThroughputSearch(const LineRate& line, double resolutionPct)
    : line_(line), resolution_(resolutionPct > 0 ? resolutionPct : 100), next_(kMinGap) {}

void ThroughputSearch::record(bool lossFree) {
    if (done_)
        return;
    ++trials_;
    const double pct = line_.pctOf(next_);
    if (lossFree) {
        passPct_ = pct;
        passGap_ = next_;
    } else {
        failPct_ = pct;
    }
    plan();
}

void ThroughputSearch::plan() {
    // Line rate lost nothing, or the interval is down to the resolution.
    if (failPct_ == 0 || failPct_ - passPct_ <= resolution_ + 1e-9) {
        done_ = true;
        return;
    }
    // The midpoint on the gap scale: gapFor rounds towards the higher rate, so the gap one step
    // longer is tried when that lands on the lossy rate again.
    uint32_t gap = line_.gapFor((passPct_ + failPct_) / 2);
    if (line_.pctOf(gap) >= failPct_ - 1e-9)
        gap += kGapStep;
    if (line_.pctOf(gap) <= passPct_ + 1e-9) { // no gap between the two
        done_ = true;
        return;
    }
    next_ = gap;
}

LossCurveSearch::LossCurveSearch(const LineRate& line, double stepPct)
    : line_(line), step_(stepPct > 0 ? stepPct : 100) {}

void LossCurveSearch::record(bool lossFree) {
    if (done_)
        return;
    ++trials_;
    cleanInARow_ = lossFree ? cleanInARow_ + 1 : 0;
    nextPct_ -= step_;
    if (cleanInARow_ >= 2 || nextPct_ < 1e-9)
        done_ = true;
}

BackToBackSearch::BackToBackSearch(int64_t maxBurst)
    : max_(std::max(maxBurst, kShortestBurst)), next_(max_) {}

void BackToBackSearch::record(bool lossFree) {
    if (done_)
        return;
    ++trials_;
    if (lossFree)
        pass_ = next_;
    else
        fail_ = next_;
    plan();
}

void BackToBackSearch::plan() {
    if (fail_ == 0) { // the longest burst lost nothing
        done_ = true;
        return;
    }
    const int64_t low = std::max(pass_, kShortestBurst - 1);
    const int64_t mid = std::max(low + (fail_ - low) / 2, kShortestBurst);
    if (mid >= fail_ || mid <= pass_) {
        done_ = true;
        return;
    }
    next_ = mid;
}

int64_t LongestBurst(const LineRate& line, int seconds) {
    return std::max(static_cast<int64_t>(std::floor(line.maxFps() * seconds)),
                    BackToBackSearch::kShortestBurst);
}

int RunToEnd(ThroughputSearch& s, const std::function<bool(uint32_t)>& lossFree) {
    while (!s.done())
        s.record(lossFree(s.nextGap()));
    return s.trials();
}

int RunToEnd(LossCurveSearch& s, const std::function<bool(uint32_t)>& lossFree) {
    while (!s.done())
        s.record(lossFree(s.nextGap()));
    return s.trials();
}

int RunToEnd(BackToBackSearch& s, const std::function<bool(int64_t)>& lossFree) {
    while (!s.done())
        s.record(lossFree(s.nextBurst()));
    return s.trials();
}

} // namespace qx::app::bench
