// The searches of the benchmarks as plain step machines: each says what its next trial sends,
// hears whether that trial lost frames, and knows when it is done. The engine drives them from
// its timers; tests and the duration estimate drive them from a table of outcomes.
#pragma once

#include "core/benchmark/bench_settings.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace qx::app::bench {

// Throughput: a binary search over the offered rate for the highest rate with no frame lost.
// It works on the gaps the tester can send: the first trial is at line rate, then it halves the
// interval between the highest loss-free and the lowest lossy rate, each midpoint rounded to a
// gap step, until that interval is at most `resolutionPct` or holds no other gap. Any loss
// counts (a noisy loss moves the search down; it never reports a rate at which it saw a loss).
class ThroughputSearch {
public:
    ThroughputSearch(const LineRate& line, double resolutionPct);
    bool done() const { return done_; }
    uint32_t nextGap() const { return next_; } // when !done()
    void record(bool lossFree);

    bool found() const { return passGap_ != 0; } // some trial lost nothing
    uint32_t bestGap() const { return passGap_; }
    double bestPct() const { return found() ? line_.pctOf(passGap_) : 0; }
    int trials() const { return trials_; }

private:
    void plan();

    LineRate line_;
    double resolution_;
    double passPct_ = 0;   // highest loss-free rate so far
    double failPct_ = 0;   // lowest lossy rate so far (0: none yet)
    uint32_t passGap_ = 0; // 0: none
    uint32_t next_ = 0;
    int trials_ = 0;
    bool done_ = false;
};

// Frame loss rate: from line rate down in steps until two successive trials lose nothing, or
// the step would reach 0 %.
class LossCurveSearch {
public:
    LossCurveSearch(const LineRate& line, double stepPct);
    bool done() const { return done_; }
    uint32_t nextGap() const { return line_.gapFor(nextPct_); }
    double nextPct() const { return nextPct_; } // the step's nominal rate
    void record(bool lossFree);
    int trials() const { return trials_; }

private:
    LineRate line_;
    double step_;
    double nextPct_ = 100;
    int cleanInARow_ = 0;
    int trials_ = 0;
    bool done_ = false;
};

// Back-to-back: bursts at the minimum gap; a binary search over the burst length for the
// longest without loss, from `maxBurst` (first) down to 2 frames, the shortest burst the tester
// sends (a count of 1 is sent as 0, endless). best() is 0 when even 2 frames lose one.
class BackToBackSearch {
public:
    static constexpr int64_t kShortestBurst = 2;
    explicit BackToBackSearch(int64_t maxBurst);
    bool done() const { return done_; }
    int64_t nextBurst() const { return next_; }
    void record(bool lossFree);
    int64_t best() const { return pass_; }
    int trials() const { return trials_; }

private:
    void plan();

    int64_t max_;
    int64_t pass_ = 0; // longest loss-free burst so far
    int64_t fail_ = 0; // shortest lossy burst so far (0: none yet)
    int64_t next_ = 0;
    int trials_ = 0;
    bool done_ = false;
};

// The longest burst a back-to-back search starts with: `seconds` at line rate.
int64_t LongestBurst(const LineRate& line, int seconds);

// Drives a search to its end: `lossFree(step)` answers each trial, where step is the gap
// (throughput, loss) or the burst length (back-to-back). Returns the number of trials.
int RunToEnd(ThroughputSearch& s, const std::function<bool(uint32_t gap)>& lossFree);
int RunToEnd(LossCurveSearch& s, const std::function<bool(uint32_t gap)>& lossFree);
int RunToEnd(BackToBackSearch& s, const std::function<bool(int64_t burst)>& lossFree);

} // namespace qx::app::bench
