// FPGA image transfer: control (0x8070: 16-17 = 0x8000 "begin" | blocks - 1, or "end"),
// blocks (0x8072, 272 bytes: 256 image bytes at 16, each byte's bit order reversed) and
// finished (0x8071, no payload).
#pragma once

#include "emulator/wire.h"

#include <cstddef>
#include <cstdint>

namespace qx::emu {

struct FpgaControl {
    bool begin = false;
    uint16_t blocksMinusOne = 0;
};

Refusal decodeFpgaControl(const uint8_t* frame, size_t len, FpgaControl& out);
// Writes the 256 image bytes, bit order restored, to out.
Refusal decodeFpgaBlock(const uint8_t* frame, size_t len, uint8_t out[256]);

uint8_t reverseBits(uint8_t b);

} // namespace qx::emu
