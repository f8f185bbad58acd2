// One sample of a run: the per-stream values the test panel takes from the statistics records
// once a second, the rules that decide whether a tick takes one, and demo mode's made-up values.
#pragma once

#include "core/config/test_config.h"
#include "core/stats/port_stat.h"
#include "core/stats/port_stat_store.h"

#include <QString>

#include <array>
#include <cstdint>

namespace qx::app {

struct Sample {
    uint32_t index = 0; // SampleCount when it was taken: the x of its chart points
    uint32_t time = 0;  // calendar seconds
    uint32_t elapsed = 0;
    QString RealTimeText;
    QString ElapsedTimeText;
    std::array<uint64_t, kStreamCount> TxPacketRate{};
    std::array<uint64_t, kStreamCount> RxPacketRate{};
    std::array<float, kStreamCount> TxLineRate{};
    std::array<float, kStreamCount> RxLineRate{};
    std::array<float, kStreamCount> LossRate{};
    std::array<float, kStreamCount> Latency{};
    std::array<int16_t, kStreamCount> LatencyValid{};
};

// H:M:S without leading zeros: the local time of day of `seconds`, and `seconds` read as a UTC
// time of day (elapsed times).
QString RealTimeText(uint32_t seconds);
QString ElapsedTimeText(uint32_t seconds);

// Transmitted minus received line rate; 0 when negative or not a number.
float LossRate(float tx, float rx);

// Lives for the whole program: which report the last accepted tick used and how often it did.
struct StaleRule {
    uint32_t LastReportSeen = 0;
    uint32_t StaleTicks = 0;
    // Whether a tick that sees report time t goes on: a report serves its tick and two more.
    bool accept(uint32_t t);
};

// The run state a tick reads and updates.
struct TickContext {
    int txPort = 1;
    int rxPort = 2;
    uint32_t testTime = 0;
    std::array<uint32_t, 2>* startTime = nullptr; // StartTime per port, index port - 1
};

// Steps 2 to 8 of a tick: the stale-report rule, the sample time (SampleTime[n] of the receiving
// record, while n is below its capacity), the start time, the time texts and the bound on the
// elapsed time, then the copy of the six per-stream values. False: no sample this tick.
bool TakeSample(stats::PortStatStore& store, StaleRule& rule, const TickContext& ctx, uint32_t now,
                Sample& out);

// Demo mode's values for both records at calendar time `now`.
void GenerateDemoSample(stats::PortStatStore& store, uint32_t now);

} // namespace qx::app
