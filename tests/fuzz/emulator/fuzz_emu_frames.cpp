// Fuzz target: any bytes as frames the host sends to the emulated tester, with simulated time
// passing between them, so templates, trailers and capture settings reach the traffic simulation.
// The first byte picks the shape: bit 0 clear, the rest is one frame; set, the rest is a run of
// frames, each behind a 2-byte big-endian length. Bit 1 forces the control EtherType so mutations
// reach the decoders; bit 2 changes the link partner between frames; bit 3 stops transmission at
// the end and lets 1.5 s pass, so counter reports and capture uploads go out; bit 4 puts one byte
// of time (x 50 us, 50 ms in all at most) after each frame; bit 5 gives the DUT a switching
// latency; bits 6-7 pick its scheduler, 3 being strict priority with a capacity of 80 % of line
// and a buffer of 16 frames. Whatever comes in, the tester answers only with
// well-formed 60-byte frames, sends only reports and uploads of their own sizes, and keeps serving.
#include "emulator/sim_tester.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using qx::emu::sim::SimNs;

void check(const qx::emu::Outbox& out) {
    if (out.count > qx::emu::Outbox::kCapacity)
        std::abort();
    for (size_t i = 0; i < out.count; ++i) {
        const auto& f = out.frames[i];
        if (f.bytes[12] != 0xFF || f.bytes[13] != 0xAC)
            std::abort();
        if (((f.bytes[14] << 8) | f.bytes[15]) != f.code)
            std::abort();
    }
}

void check(qx::emu::sim::SimOutput& out) {
    for (size_t i = 0; i < out.count(); ++i) {
        const auto f = out.frame(i);
        if (f.len < 60 || f.bytes[12] != 0xFF || (f.bytes[13] != 0xAC && f.bytes[13] != 0xAD))
            std::abort();
        const unsigned code = static_cast<unsigned>(f.bytes[14] << 8 | f.bytes[15]) & 0xFEFF;
        if (code == 0x2010 ? f.len != 1164 : code != 0x0000 || f.len > 16 + 2032 - 756)
            std::abort();
    }
    out.clear();
}

void feed(qx::emu::SimTester& t, const uint8_t* p, size_t n, bool forceControl, SimNs at,
          qx::emu::sim::SimOutput& sim) {
    std::vector<uint8_t> frame(p, p + n); // exactly n bytes, so the sanitizers see overreads
    if (forceControl && n >= 14) {
        frame[12] = 0xFF;
        frame[13] = 0xAC;
    }
    qx::emu::Outbox out;
    t.handleFrame(frame.empty() ? nullptr : frame.data(), frame.size(), at, out, sim);
    check(out);
    check(sim);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t shape = data[0];
    const bool multi = shape & 1;
    const bool forceControl = shape & 2;
    const bool partner = shape & 4;
    const bool drain = shape & 8;
    const bool timed = shape & 16;
    qx::emu::sim::SimOptions o;
    o.captureQueueFrames = 4;
    o.dut.latencyNs = shape & 32 ? 3000 : 0;
    o.dut.scheduler = static_cast<qx::emu::sim::Scheduler>((shape >> 6) % 3);
    if (shape >> 6 == 3) {
        o.dut.capacity = {qx::emu::DutCapacity::Unit::PercentOfLine, 8000};
        o.dut.bufferFrames = 16;
    }
    qx::emu::SimTester tester({}, o);
    qx::emu::sim::SimOutput sim;
    SimNs now = 0;
    const uint8_t* p = data + 1;
    size_t left = size - 1;
    if (!multi) {
        feed(tester, p, left, forceControl, now, sim);
    } else {
        unsigned k = 0;
        while (left >= 2) {
            size_t n = static_cast<size_t>(p[0] << 8 | p[1]);
            p += 2;
            left -= 2;
            if (n > left)
                n = left;
            feed(tester, p, n, forceControl, now, sim);
            p += n;
            left -= n;
            if (timed && left > 0) {
                // At most 50 ms in all: a few thousand frames at line rate per input.
                now = std::min<SimNs>(now + SimNs{*p} * 50'000, 50'000'000);
                ++p;
                --left;
            }
            if (partner) {
                qx::emu::Outbox out;
                tester.setLinkPartner(1 + (k & 1), {(k & 2) != 0, static_cast<uint16_t>(k * 0x61)},
                                      now, out, sim);
                check(out);
                check(sim);
            }
            ++k;
        }
    }
    tester.advanceTo(now, sim);
    check(sim);
    if (drain) {
        for (uint8_t stop : {0x00, 0x01}) {
            uint8_t f[60] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                             0xFF, 0x11, 0x11, 0x11, 0x11,
                             0x11, 0x11, 0xFF, 0xAC, static_cast<uint8_t>(0x80 | stop),
                             0x00};
            qx::emu::Outbox out;
            tester.handleFrame(f, sizeof f, now, out, sim);
        }
        tester.advanceTo(now + 1'500'000'000, sim);
        check(sim);
    }
    const qx::emu::TesterState s = tester.core().state();
    if (s.stats.framesIn < s.stats.controlFrames)
        std::abort();
    return 0;
}
