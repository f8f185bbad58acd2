// Rate, line-rate, utilisation and latency arithmetic of the counter decoder, and the link
// limits chosen by media code.
#pragma once

#include <cstdint>

namespace qx::stats {

struct LinkLimits {
    uint32_t FrameRate; // frames/s
    uint32_t ByteRate;  // bytes/s
    float SpeedMbps;
};

// Media code 5 (negotiated 10 Mb/s full duplex) gives the 10 Mb/s limits; every other code 100.
LinkLimits LinkLimitsFor(uint32_t mediaCode);

// Interval in seconds for d ticks of 0.4 us.
float TicksToSeconds(uint32_t ticks);

// Frames (or bytes) counted since prev: the difference, or cur alone when the counter went
// backwards (it was cleared on the tester).
constexpr uint64_t CountSince(uint64_t cur, uint64_t prev) {
    return cur >= prev ? cur - prev : cur;
}

// rate = floor(count / dt) clamped to limit; delta (if given) = the count; prev = cur.
void CalcPktRate(uint64_t cur, uint64_t& prev, uint64_t* delta, uint64_t& rate, uint32_t limit,
                 float dt);
void CalcByteRate(uint64_t cur, uint64_t& prev, uint64_t& rate, uint32_t limit, float dt);

// Line rate in Mb/s: each frame costs its mean size plus 8 bytes preamble and 12 bytes gap;
// capped at the link speed.
void CalcLineRate(uint64_t byteRate, uint64_t pktRate, float speed, float& lineRate);

// Utilisation in percent of the link speed, within 0..100.
void CalcUtil(float lineRate, float speed, float& util);

// Mean latency in ms over the count frames of the interval. Returns 0 and changes nothing when
// count is 0; otherwise sets latency and prev and returns 1.
int16_t CalcLatency(uint64_t cur, uint64_t& prev, float& latency, uint64_t count);

} // namespace qx::stats
