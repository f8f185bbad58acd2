// The benchmarks' searches on scripted DUTs, the settings' checks and the duration estimate's
// trial counts.
#include "core/benchmark/bench_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace qx::app;
using namespace qx::app::bench;

namespace {

const LineRate k64{100e6, 64};
const LineRate k1518{100e6, 1518};

// One gap step in % of line at the top of the scale: the finest the search can tell apart.
double StepPct(const LineRate& line) {
    return 100 - line.pctOf(100);
}

struct ThroughputCase {
    const char* name;
    LineRate line;
    double threshold; // loses frames above this % of line
    double noisyAt;   // and once at the first trial at or below this (0: never)
    bool found;
    double low, high; // where the result must lie
};

} // namespace

// A DUT that loses above a threshold is found within the resolution (or one gap step where that
// is coarser, as at 64 bytes: 0.6 % of line); one that loses nothing in one trial at line rate;
// one that loses everything ends at the resolution with nothing found. A single noisy loss below
// the threshold counts as a loss: the search goes below it and never reports a rate it saw lose.
TEST(ThroughputSearch, FindsTheHighestLossFreeRate) {
    const double res = 0.5;
    const ThroughputCase cases[] = {
        {"80 % at 1518", k1518, 80, 0, true, 80 - res, 80},
        {"80 % at 64", k64, 80, 0, true, 80 - std::max(res, StepPct(k64)), 80},
        {"33.3 % at 512", {100e6, 512}, 33.3, 0, true, 33.3 - res, 33.3},
        {"loses nothing", k1518, 100, 0, true, 100, 100},
        {"loses everything", k1518, 0, 0, false, 0, 0},
        {"noisy at 75 %", k1518, 80, 75, true, 0.1, 75},
        {"just under line rate", k64, 99.9, 0, true, 100 - StepPct(k64) - 1e-9, 99.9},
    };
    for (const ThroughputCase& c : cases) {
        ThroughputSearch s(c.line, res);
        bool noisyDone = false;
        std::vector<double> lossy;
        const int trials = RunToEnd(s, [&](uint32_t gap) {
            const double pct = c.line.pctOf(gap);
            bool ok = pct <= c.threshold + 1e-9;
            if (ok && c.noisyAt > 0 && !noisyDone && pct <= c.noisyAt) {
                noisyDone = true;
                ok = false;
            }
            if (!ok)
                lossy.push_back(pct);
            return ok;
        });
        SCOPED_TRACE(c.name);
        EXPECT_EQ(s.found(), c.found);
        EXPECT_GE(s.bestPct(), c.low);
        EXPECT_LE(s.bestPct(), c.high + 1e-9);
        EXPECT_LE(trials, 1 + static_cast<int>(std::ceil(std::log2(100 / res))) + 1);
        for (double pct : lossy)
            EXPECT_LT(s.bestPct(), pct);
        if (s.found()) {
            EXPECT_DOUBLE_EQ(c.line.pctOf(s.bestGap()), s.bestPct());
        }
    }
}

// The rate steps are the tester's: a gap at least the minimum, on its 4-bit step, and the rate
// of a gap never below the rate asked for.
TEST(LineRate, GapsAreTheTestersSteps) {
    for (const LineRate& line : {k64, k1518, LineRate{10e6, 512}}) {
        EXPECT_EQ(line.gapFor(100), 96u);
        EXPECT_EQ(line.gapFor(250), 96u);
        for (double pct : {99.7, 80.0, 51.3, 10.0, 0.5}) {
            const uint32_t gap = line.gapFor(pct);
            EXPECT_EQ(gap % 4, 0u);
            EXPECT_GE(line.pctOf(gap), pct - 1e-9);
            EXPECT_LT(line.pctOf(gap + 4), pct + 1e-9);
        }
    }
    EXPECT_NEAR(k64.maxFps(), 148809.5, 0.1);
    EXPECT_NEAR(k1518.maxFps(), 8127.4, 0.1);
}

TEST(LossCurveSearch, StopsAfterTwoCleanTrials) {
    struct Case {
        double threshold;
        std::vector<double> steps; // nominal % of line tried
    } cases[] = {
        {75, {100, 90, 80, 70, 60}},
        {100, {100, 90}},
        {0, {100, 90, 80, 70, 60, 50, 40, 30, 20, 10}},
        {95, {100, 90, 80}},
    };
    for (const Case& c : cases) {
        LossCurveSearch s(k1518, 10);
        std::vector<double> tried;
        while (!s.done()) {
            tried.push_back(s.nextPct());
            s.record(k1518.pctOf(s.nextGap()) <= c.threshold);
        }
        EXPECT_EQ(tried, c.steps) << "threshold " << c.threshold;
    }
}

// Bursts at line rate: the longest loss-free one exactly, the longest one at once when nothing
// is lost, and 0 when even the shortest the tester sends (2 frames) loses one.
TEST(BackToBackSearch, FindsTheLongestBurst) {
    struct Case {
        int64_t passesUpTo;
        int64_t best;
        int mostTrials;
    } cases[] = {
        {1001, 1001, 20}, {297619, 297619, 1}, {1, 0, 20}, {2, 2, 20}, {297618, 297618, 20}};
    for (const Case& c : cases) {
        BackToBackSearch s(297619);
        const int trials = RunToEnd(s, [&](int64_t burst) {
            EXPECT_GE(burst, 2);
            return burst <= c.passesUpTo;
        });
        EXPECT_EQ(s.best(), c.best) << c.passesUpTo;
        EXPECT_LE(trials, c.mostTrials);
    }
    EXPECT_EQ(LongestBurst(k64, 2), 297619);
}

// The duration estimate's bound takes, for the bursts, the path that passes every burst after
// the first: over every answer a DUT can give, no path is deeper, and none tries a longer burst
// at any step.
TEST(BackToBackSearch, PassingAfterTheFirstIsTheLongestPath) {
    const int64_t longest = LongestBurst(k1518, 1);
    std::vector<int64_t> passing;
    BackToBackSearch p(longest);
    RunToEnd(p, [&](int64_t burst) {
        passing.push_back(burst);
        return burst < longest;
    });
    std::vector<int64_t> most; // the longest burst any path tries at each step
    std::function<void(BackToBackSearch, size_t)> walk = [&](BackToBackSearch s, size_t step) {
        if (s.done())
            return;
        if (most.size() <= step)
            most.resize(step + 1);
        most[step] = std::max(most[step], s.nextBurst());
        for (bool lossFree : {true, false}) {
            BackToBackSearch next = s;
            next.record(lossFree);
            walk(next, step + 1);
        }
    };
    walk(BackToBackSearch(longest), 0);
    EXPECT_EQ(passing, most);
}

namespace {

TestConfig UsableConfig(bool tagged = false) {
    TestConfig cfg;
    cfg.EnableStream[0] = 1;
    cfg.EnableVLAN[0] = tagged ? 1 : 0;
    cfg.SA = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    cfg.DA = {0x00, 0x11, 0x22, 0x33, 0x44, 0x66};
    cfg.TxMeditType = cfg.RxMeditType = kMediaNWay100Full;
    return cfg;
}

} // namespace

TEST(Settings, RefusesBadValuesWithOneLineEach) {
    struct Case {
        const char* name;
        std::function<void(Settings&, TestConfig&)> change;
        std::vector<std::string> lines;
    } cases[] = {
        {"defaults", [](Settings&, TestConfig&) {}, {}},
        {"too small",
         [](Settings& s, TestConfig&) {
             s.frameSizes = {40, 64};
         },
         {"frame size 40 is outside 64..1518"}},
        {"too large untagged",
         [](Settings& s, TestConfig&) { s.frameSizes = {1522}; },
         {"frame size 1522 is outside 64..1518"}},
        {"tagged may be 4 more",
         [](Settings& s, TestConfig& c) {
             s.frameSizes = {1522};
             c.EnableVLAN[0] = 1;
         },
         {}},
        {"resolution 0",
         [](Settings& s, TestConfig&) { s.resolutionPct = 0; },
         {"resolution 0 % is outside 0.01..100 % of line"}},
        {"resolution unused",
         [](Settings& s, TestConfig&) {
             s.resolutionPct = 0;
             s.throughput = s.latency = false;
         },
         {}},
        {"trial 0",
         [](Settings& s, TestConfig&) { s.trialSeconds = 0; },
         {"trial time 0 s is outside 1..3600 s"}},
        {"wait after stop shorter than a report's period",
         [](Settings& s, TestConfig&) { s.waitAfterStopMs = 500; },
         {"wait after stop 500 ms is outside 1100..60000 ms (the tester reports its counters "
          "once a second)"}},
        {"no test",
         [](Settings& s, TestConfig&) { s.throughput = s.latency = s.loss = s.backToBack = false; },
         {"no test chosen (throughput, latency, loss, b2b)"}},
        {"no addresses",
         [](Settings&, TestConfig& c) {
             c.SA = {};
             c.DA = {};
         },
         {"no usable MAC addresses: source 00-00-00-00-00-00 and destination 00-00-00-00-00-00 "
          "must be two different unicast addresses"}},
        {"multicast source",
         [](Settings&, TestConfig& c) { c.SA[0] = 0x01; },
         {"no usable MAC addresses: source 01-11-22-33-44-55 and destination 00-11-22-33-44-66 "
          "must be two different unicast addresses"}},
        {"same address",
         [](Settings&, TestConfig& c) { c.DA = c.SA; },
         {"no usable MAC addresses: source 00-11-22-33-44-55 and destination 00-11-22-33-44-55 "
          "must be two different unicast addresses"}},
        {"repeats",
         [](Settings& s, TestConfig&) {
             s.backToBackRepeats = 0;
             s.latencyTrials = 0;
         },
         {"latency trials 0 is outside 1..1000", "back-to-back repeats 0 is outside 1..1000"}},
    };
    for (const Case& c : cases) {
        Settings s;
        TestConfig cfg = UsableConfig();
        c.change(s, cfg);
        EXPECT_EQ(s.validate(cfg), c.lines) << c.name;
    }
}

TEST(Settings, DefaultSizesFollowTheTag) {
    Settings s;
    EXPECT_EQ(s.sizes(UsableConfig(false)),
              (std::vector<int>{64, 128, 256, 512, 1024, 1280, 1518}));
    EXPECT_EQ(s.sizes(UsableConfig(true)), (std::vector<int>{68, 132, 260, 516, 1028, 1284, 1522}));
    s.frameSizes = {512};
    EXPECT_EQ(s.sizes(UsableConfig(true)), std::vector<int>{512});
}
