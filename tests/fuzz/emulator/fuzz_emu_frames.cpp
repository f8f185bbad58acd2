// Fuzz target: any bytes as frames the host sends to the emulated tester. The first byte picks
// the shape: bit 0 clear, the rest is one frame; set, the rest is a run of frames, each behind a
// 2-byte big-endian length. Bit 1 forces the control EtherType so mutations reach the decoders;
// bit 2 changes the link partner between frames. Whatever comes in, the tester answers only with
// well-formed 60-byte frames and keeps serving.
#include "emulator/tester_core.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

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

void feed(qx::emu::TesterCore& core, const uint8_t* p, size_t n, bool forceControl) {
    std::vector<uint8_t> frame(p, p + n); // exactly n bytes, so the sanitizers see overreads
    if (forceControl && n >= 14) {
        frame[12] = 0xFF;
        frame[13] = 0xAC;
    }
    qx::emu::Outbox out;
    core.handleFrame(frame.empty() ? nullptr : frame.data(), frame.size(), out);
    check(out);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t shape = data[0];
    const bool multi = shape & 1;
    const bool forceControl = shape & 2;
    const bool partner = shape & 4;
    qx::emu::TesterCore core;
    const uint8_t* p = data + 1;
    size_t left = size - 1;
    if (!multi) {
        feed(core, p, left, forceControl);
    } else {
        unsigned k = 0;
        while (left >= 2) {
            size_t n = static_cast<size_t>(p[0] << 8 | p[1]);
            p += 2;
            left -= 2;
            if (n > left)
                n = left;
            feed(core, p, n, forceControl);
            p += n;
            left -= n;
            if (partner) {
                qx::emu::Outbox out;
                core.setLinkPartner(1 + (k & 1), {(k & 2) != 0, static_cast<uint16_t>(k * 0x61)}, out);
                check(out);
            }
            ++k;
        }
    }
    const qx::emu::TesterState s = core.state();
    if (s.stats.framesIn < s.stats.controlFrames)
        std::abort();
    return 0;
}
