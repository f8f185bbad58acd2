// What a transmitting port sends: its loaded templates, in order 1..last, turned into FrameInfos
// once when transmission starts.
#pragma once

#include "emulator/sim_types.h"
#include "emulator/state.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace qx::emu::sim {

class TxProgram {
public:
    // Takes the templates numbered 1 up to the first one marked last (all of them when none
    // is). Slots never loaded and long templates still missing their second frame are skipped;
    // gaps below the minimum are raised to it. Each of these is counted in `stats`.
    static std::unique_ptr<TxProgram> build(const std::map<uint32_t, TemplateRecord>& templates,
                                            SimStats& stats);

    const std::vector<FrameInfo>& frames() const { return frames_; }
    bool empty() const { return frames_.empty(); }

    // Frames of this program inside the DUT: a retired program is freed only when none is left.
    uint64_t refs = 0;

private:
    std::vector<std::vector<uint8_t>> data_;
    std::vector<FrameInfo> frames_;
};

// Reads the addresses, tag and MAC control fields of a frame of at least 18 bytes.
void classifyFrame(const uint8_t* data, size_t len, FrameInfo& out);

} // namespace qx::emu::sim
