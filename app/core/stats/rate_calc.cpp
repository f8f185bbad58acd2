// Rate arithmetic of the counter decoder.
#include "core/stats/rate_calc.h"

#include <cmath>

#include "api/proto/codes.h"

namespace qx::stats {

namespace {

constexpr double kSecondsPerTick = 0.4 / 1000000.0;

// floor(n / dt) without ever converting an out-of-range double: anything at or past the limit
// (including an infinite quotient) is the limit.
uint64_t clampedRate(uint64_t n, uint32_t limit, float dt) {
    if (n == 0)
        return 0;
    const double r = static_cast<double>(n) / static_cast<double>(dt);
    if (!(r < static_cast<double>(limit)))
        return limit;
    return static_cast<uint64_t>(std::floor(r));
}

} // namespace

LinkLimits LinkLimitsFor(uint32_t mediaCode) {
    if (mediaCode == proto::kMediaNway10Full)
        return {14881, 1250000, 10.0f};
    return {148810, 12500000, 100.0f};
}

float TicksToSeconds(uint32_t ticks) {
    return static_cast<float>(static_cast<double>(ticks) * kSecondsPerTick);
}

void CalcPktRate(uint64_t cur, uint64_t& prev, uint64_t* delta, uint64_t& rate, uint32_t limit,
                 float dt) {
    const uint64_t n = CountSince(cur, prev);
    rate = clampedRate(n, limit, dt);
    // The frames counted in the interval: after a clear that is cur, not cur - prev mod 2^64,
    // which would make the latency of the interval come out near zero.
    if (delta != nullptr)
        *delta = n;
    prev = cur;
}

void CalcByteRate(uint64_t cur, uint64_t& prev, uint64_t& rate, uint32_t limit, float dt) {
    CalcPktRate(cur, prev, nullptr, rate, limit, dt);
}

void CalcLineRate(uint64_t byteRate, uint64_t pktRate, float speed, float& lineRate) {
    if (pktRate == 0 || byteRate == 0) {
        lineRate = 0.0f;
        return;
    }
    const float size =
        static_cast<float>(static_cast<double>(byteRate) / static_cast<double>(pktRate));
    lineRate = static_cast<float>(static_cast<double>(pktRate) *
                                  (static_cast<double>(size) + 8.0 + 12.0) * 8.0 / 1000000.0);
    if (lineRate > speed)
        lineRate = speed;
}

void CalcUtil(float lineRate, float speed, float& util) {
    if (lineRate == 0.0f || !(speed > 0.0f)) {
        util = 0.0f;
        return;
    }
    util = lineRate / speed * 100.0f;
    if (util > 100.0f)
        util = 100.0f;
    if (util < 0.0f)
        util = 0.0f;
}

int16_t CalcLatency(uint64_t cur, uint64_t& prev, float& latency, uint64_t count) {
    if (count == 0)
        return 0;
    // A sum that went backwards was cleared with the frame counters: what it holds now is the
    // latency of the frames counted since, the same rule as for the count.
    const uint64_t n = CountSince(cur, prev);
    latency = static_cast<float>(static_cast<double>(n) * 0.4 * 0.001 / static_cast<double>(count));
    prev = cur;
    return 1;
}

} // namespace qx::stats
