// Mode command (0x8018): the tester-wide mode, port enables, FN bits and stream-counter enables.
//
//   16                 17
//   +------------------+------------------+
//   | PG|PL|FPGA|..|P1|P2 | FN|FN2|S1|S2|.... |
//   +------------------+------------------+
#pragma once

#include "emulator/wire.h"

#include "emulator/state.h"

#include <cstddef>
#include <cstdint>

namespace qx::emu {

// Decodes a mode command frame into rec (its command count is left alone).
// Returns why the frame was refused, or nothing.
Refusal decodeMode(const uint8_t* frame, size_t len, ModeRecord& rec);

} // namespace qx::emu
