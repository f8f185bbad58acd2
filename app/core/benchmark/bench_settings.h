// The settings and results of a device benchmark run after RFC 2544 (throughput, latency, frame
// loss rate, back-to-back frames): plain records that the engine, the runner and the benchmark
// window share. Defaults are the RFC's values.
#pragma once

#include "core/config/test_config.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qx::app::bench {

enum class Test { Throughput, Latency, Loss, BackToBack };
inline constexpr int kTestCount = 4;

// A trial sends one way; a run goes one way or both ways (A to B first).
enum class Direction { AtoB, BtoA };
enum class Directions { AtoB, BtoA, Both };

// "throughput", "latency", "loss", "b2b"; "a-b", "b-a", "both".
const char* TestName(Test t);
const char* DirectionName(Direction d);
const char* DirectionsName(Directions d);

// What the duration estimate allows per trial for its commands (program, clear, start, stop) and
// timer slack: about 10 ms were measured against the emulator on busy CPUs.
inline constexpr int64_t kTrialCommandsMs = 50;

inline constexpr int kMinFrameSize = 64;
// The finest throughput resolution: a third of the tester's gap step near line rate at 1518 bytes;
// it also keeps the search's longest path short.
inline constexpr double kMinResolutionPct = 0.01;
// The tester reports its counters once a second: after a shorter wait the last report read may
// predate the stop and miss the frames still on their way through the DUT (counted as lost).
inline constexpr int kMinWaitAfterStopMs = 1100;
inline constexpr int kMaxFrameSize = 1518;
inline constexpr int kVlanTagBytes = 4;

struct Settings {
    bool throughput = true;
    bool latency = true;
    bool loss = true;
    bool backToBack = true;
    // Frame sizes in bytes with the FCS; empty means the RFC's sizes (defaultFrameSizes).
    std::vector<int> frameSizes;
    Directions directions = Directions::AtoB;
    int trialSeconds = 60;      // each throughput, latency and loss trial
    bool learning = true;       // learning frames from both ports before the first trial
    int waitAfterStopMs = 2000; // for the last counter reports after a trial's stop
    double resolutionPct = 0.5; // throughput search, in % of line
    int latencyTrials = 20;     // per frame size, at the throughput rate
    double lossStepPct = 10;    // frame loss rate: 100 % of line down in these steps
    int backToBackSeconds = 2;  // longest burst: this long at line rate
    int backToBackRepeats = 50; // searches per frame size

    bool wants(Test t) const;
    // The throughput search runs also when only latency is chosen: latency is measured at the
    // throughput rate.
    bool searchesThroughput() const { return throughput || latency; }

    // 64, 128, 256, 512, 1024, 1280, 1518, each 4 bytes more for tagged frames.
    static std::vector<int> defaultFrameSizes(bool tagged);
    // The sizes this run uses with `cfg`: frameSizes, or the defaults for its stream.
    std::vector<int> sizes(const TestConfig& cfg) const;
    std::vector<Direction> directionList() const;

    // One line per bad value ("frame size 40 is outside 64..1518"); empty when the run can go.
    std::vector<std::string> validate(const TestConfig& cfg) const;

    // The run's duration from the searches' trial counts and every wait, in ms, each trial with
    // an allowance for its commands: `shortestMs` for a DUT that loses nothing (one trial per
    // search), `expectedMs` for one that loses frames above 80 % of line and passes bursts of a
    // 64th of the longest (a buffer of some tens of milliseconds), `boundMs` when every
    // search takes its longest path, whatever the DUT answers.
    struct Duration {
        int64_t expectedMs = 0;
        int64_t boundMs = 0;
        int64_t shortestMs = 0;
    };
    Duration estimateDuration(const TestConfig& cfg) const;
};

// The stream a benchmark sends: the first enabled stream of the configuration (its number,
// VLAN and priority), or an untagged stream 1 when none is enabled.
struct BenchStream {
    int index = 0; // stream number - 1
    bool tagged = false;
    int vid = 0;
    int cos = 0;
};
BenchStream BenchStreamOf(const TestConfig& cfg);

// Line rate arithmetic of one frame size: 8 bytes of preamble and 96 bit times of minimum gap.
struct LineRate {
    double bitsPerSecond = 100e6;
    int frameSize = 64; // with FCS
    double maxFps() const;
    // The frame gap in bit times for `pct` of line, on the tester's gap step, rounded towards
    // the higher rate; never below the minimum gap.
    uint32_t gapFor(double pct) const;
    double pctOf(uint32_t gapBits) const;
    double fpsOf(uint32_t gapBits) const;
};
LineRate LineRateOf(const TestConfig& cfg, Direction d, int frameSize);

// One trial as it was sent and counted.
struct Trial {
    Test test = Test::Throughput;
    Direction direction = Direction::AtoB;
    int frameSize = 64;
    int number = 1;        // 1, 2, ... within its test, frame size and direction
    double offeredPct = 0; // of line
    double offeredFps = 0;
    uint32_t gapBits = 0;
    int64_t burstFrames = 0; // back-to-back: the burst's length; 0 otherwise
    uint64_t sent = 0;
    uint64_t received = 0;
    uint64_t lost = 0;               // sent - received, 0 when more came than went
    double lossPct = 0;              // of the frames sent
    std::optional<double> latencyUs; // average over the trial's frames, when any came
    bool stopped = false;            // cut short by a stop: not used by any search
};

struct LossPoint {
    double offeredPct = 0;
    double lossPct = 0;
};

// The figures of one test, frame size and direction.
struct Result {
    Test test = Test::Throughput;
    Direction direction = Direction::AtoB;
    int frameSize = 64;
    bool complete = false; // false: stopped before its search ended
    std::string note;      // why a figure is missing ("loses frames at every rate")

    double theoreticalFps = 0; // line rate of this size
    double theoreticalMbps = 0;
    // Throughput: the highest rate without loss (0 when every rate lost frames).
    double throughputPct = 0;
    double throughputFps = 0;
    double throughputMbps = 0; // frame bits (with FCS) per second
    // Latency at the throughput rate: average, min and max of the trial averages.
    double latencyAvgUs = 0;
    double latencyMinUs = 0;
    double latencyMaxUs = 0;
    int latencyCount = 0;
    // Frame loss rate.
    std::vector<LossPoint> lossCurve;
    // Back-to-back: the longest burst without loss, over the repeats.
    double burstAvg = 0;
    int64_t burstMin = 0;
    int64_t burstMax = 0;
    int burstCount = 0;
};

struct Results {
    Settings settings;
    std::vector<int> frameSizes; // as used
    std::vector<Result> results; // in the order they were found
    std::vector<Trial> trials;   // every trial, in order
    const Result* find(Test t, Direction d, int frameSize) const;
};

} // namespace qx::app::bench
