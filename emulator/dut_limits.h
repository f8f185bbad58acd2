// The forwarding limits of the simulated DUT that the RFC 2544 benchmarks measure, and the answers
// those benchmarks must find on it. Pure arithmetic: the DUT takes its forwarding time from here,
// and tests compute from here what a benchmark against the emulator should report.
//
// The model, for each ingress port on its own (each direction of a two-port test):
// - Capacity C: the switching pipeline takes frames in no closer together than T = 1/C, kept as
//   an exact fraction of nanoseconds (frame k of a busy period goes at t0 + ceil(k * T)). Given in
//   percent, C is that share of the line rate of the link the frame came in on, for the frame's
//   size; given in frames per second it is the same for every size.
// - Buffer B frames: frames that come faster wait ahead of the pipeline in arrival order, B at
//   most; one that finds B waiting is lost. A frame that arrives while the pipeline is free goes
//   straight on and does not count; one due to go on the instant another arrives goes first.
//   Each egress priority queue holds B frames as well, which a single stream never fills (the
//   egress sends at line rate), and under PAUSE the egress still sends at line rate when let.
// - Delay d: a fixed time from a frame's last bit in (with a capacity, from its turn at it) to
//   its reaching the egress queue; frames in it take no room.
//
// Known answers, for a link of M Mb/s (bit time b = 1000 / M ns) and an Ethernet frame of S bytes
// with FCS (64..1518, 4 more when tagged). A frame takes (S + 8) * 8 bits on the wire (preamble
// and start delimiter) and the minimum gap 96 bits more, so a line-rate slot is
// a = (S + 20) * 8 * b ns.
// - Theoretical maximum frame rate L = M * 10^6 / ((S + 20) * 8) frames/s (148,809.5 at 64 bytes
//   and 8,127.4 at 1518 on 100 Mb/s; a tenth of that on 10).
// - Throughput: min(C, L); nothing offered at or below C is ever lost.
// - Frame loss rate at an offered O > C: (O - C) / O in the steady state. A trial of N frames
//   offered every o ns (O = 10^9 / o) forwards min(N, B + 1 + floor((N - 1) * o / T)): the first
//   B + 1 frames of overload are absorbed (B waiting and the one that went straight on). So a trial
//   of t seconds loses nothing up to O of about C + B / t: with C = 80 % and B = 200 on 100 Mb/s, a
//   2 s trial is loss-free up to 80.07 % of line at 64 bytes (C = 119,048 frames/s) but up to
//   81.23 % at 1518 (C = 6,502), so a throughput search on short trials finds C within its
//   resolution only where B / t is within it.
// - Back-to-back (a burst at line rate, o = a) with C < L: floor(B * T / (T - a)) + 1 frames pass
//   without loss, the next one is lost. In percent, floor(B * 100 / (100 - PCT)) + 1 at every size
//   and speed: 1,001 frames for 80 % and 200 frames. Without a limit (C >= L) any burst passes.
// - Latency as the tester measures it (from the end of sending to the end of receiving, each
//   instant in 0.4 us ticks, so a frame's figure is within one tick): d + (S + 8) * 8 * b, the
//   delay plus one frame time (the DUT's egress sending it; the tester's own sending ends before
//   its time stamp), plus the queueing: none at O <= C, up to B * T once the buffer is full.
//   With d = 50 us: 55.76 us at 64 bytes and 172.08 us at 1518 on 100 Mb/s; 107.6 us and
//   1,270.8 us on 10 Mb/s.
#pragma once

#include <cstdint>
#include <optional>

namespace qx::emu {

inline constexpr uint64_t kNsPerSecond = 1'000'000'000;
inline constexpr uint32_t kPercentScale = 100; // capacity percentages in hundredths

struct DutCapacity {
    enum class Unit : uint8_t { Line, PercentOfLine, FramesPerSecond };
    Unit unit = Unit::Line; // Line: no limit beyond the links
    // PercentOfLine: hundredths of a percent (8000 = 80 %), 1..10000; FramesPerSecond: 1 up.
    uint32_t value = 0;

    bool limited() const { return unit != Unit::Line; }
};

// Preamble and start delimiter 8 bytes, minimum gap 12 bytes.
inline constexpr uint32_t kSlotOverheadBytes = 20;

constexpr uint64_t bitNsOf(uint32_t mbps) {
    return 1000 / mbps;
}

// Time of a frame of `frameBytes` (with FCS) at line rate, its gap included.
constexpr uint64_t lineSlotNs(uint32_t frameBytes, uint64_t bitNs) {
    return uint64_t{frameBytes + kSlotOverheadBytes} * 8 * bitNs;
}

// The time the DUT forwards one frame in, exactly: num / den nanoseconds.
struct ForwardTime {
    uint64_t num = 0;
    uint64_t den = 1;
};

constexpr ForwardTime forwardTime(const DutCapacity& c, uint64_t lineSlot) {
    switch (c.unit) {
    case DutCapacity::Unit::PercentOfLine:
        return {lineSlot * 100 * kPercentScale, c.value};
    case DutCapacity::Unit::FramesPerSecond:
        return {kNsPerSecond, c.value};
    case DutCapacity::Unit::Line:
        break;
    }
    return {lineSlot, 1};
}

namespace answers {

inline double theoreticalFps(uint32_t mbps, uint32_t frameBytes) {
    return static_cast<double>(kNsPerSecond) /
           static_cast<double>(lineSlotNs(frameBytes, bitNsOf(mbps)));
}

inline double throughputFps(const DutCapacity& c, uint32_t mbps, uint32_t frameBytes) {
    const ForwardTime t = forwardTime(c, lineSlotNs(frameBytes, bitNsOf(mbps)));
    const double capacity =
        static_cast<double>(kNsPerSecond) * static_cast<double>(t.den) / static_cast<double>(t.num);
    const double line = theoreticalFps(mbps, frameBytes);
    return capacity < line ? capacity : line;
}

// Steady state; 0 at or below the capacity.
inline double lossRate(double offeredFps, double capacityFps) {
    return offeredFps > capacityFps ? (offeredFps - capacityFps) / offeredFps : 0.0;
}

// The highest offered rate a trial of `trialSeconds` loses nothing at, to about a frame.
inline double lossFreeFps(const DutCapacity& c, uint32_t bufferFrames, uint32_t mbps,
                          uint32_t frameBytes, double trialSeconds) {
    const double line = theoreticalFps(mbps, frameBytes);
    const double rate = throughputFps(c, mbps, frameBytes) + bufferFrames / trialSeconds;
    return rate < line ? rate : line;
}

// Frames forwarded of `frames` sent one every `offeredSlotNs` into a DUT with a buffer of
// `bufferFrames`, all of `frameBytes`. Exact for the emulator's integer arithmetic while
// frames * offeredSlotNs * 10^6 stays below 2^64 (a trial of over 5 hours).
inline uint64_t framesForwarded(const DutCapacity& c, uint32_t bufferFrames, uint32_t mbps,
                                uint32_t frameBytes, uint64_t offeredSlotNs, uint64_t frames) {
    const ForwardTime t = forwardTime(c, lineSlotNs(frameBytes, bitNsOf(mbps)));
    if (frames == 0 || offeredSlotNs * t.den >= t.num)
        return frames; // never faster than the DUT forwards
    const uint64_t passed =
        uint64_t{bufferFrames} + 1 + (frames - 1) * offeredSlotNs * t.den / t.num;
    return passed < frames ? passed : frames;
}

// The longest burst at line rate that passes without loss; nullopt when any burst does.
inline std::optional<uint64_t> backToBack(const DutCapacity& c, uint32_t bufferFrames,
                                          uint32_t mbps, uint32_t frameBytes) {
    const uint64_t a = lineSlotNs(frameBytes, bitNsOf(mbps));
    const ForwardTime t = forwardTime(c, a);
    if (a * t.den >= t.num)
        return std::nullopt;
    return uint64_t{bufferFrames} * t.num / (t.num - a * t.den) + 1;
}

// Unloaded latency (offered at or below the capacity).
constexpr uint64_t latencyNs(uint64_t delayNs, uint32_t mbps, uint32_t frameBytes) {
    return delayNs + uint64_t{frameBytes + 8} * 8 * bitNsOf(mbps);
}

} // namespace answers
} // namespace qx::emu
