// Receive configuration (0x8005, 248 bytes) and UDF counter configuration (0x8009, 60 bytes).
//
//   16-17 options: 0x8000 capture, 0x0001 flow control, CaptureFlags bits 0..10
//   20-21 length limit high | 0x8000 bit-error test      22-23 length limit low
//   filter A: 24-31 position words 1-4, 32-79 value and mask slots 1-4,
//             80-83 position words 5-6, 96-103 values 5-6, 120-127 masks 5-6
//   filter B: the same places + 112
// A position word is (size - 1) x 4096 + offset; values and masks sit right-aligned in slots of
// 6 bytes (fields 1, 2) or 4 bytes (fields 3 to 6); slots 1 and 2 are split 2 + 4 bytes.
#pragma once

#include "emulator/wire.h"

#include "emulator/state.h"

#include <cstddef>
#include <cstdint>

namespace qx::emu {

// Decodes into cfg (its frame count is left alone).
Refusal decodeRxConfig(const uint8_t* frame, size_t len, RxConfig& cfg);
Refusal decodeUdfConfig(const uint8_t* frame, size_t len, UdfConfig& cfg);

// CaptureFlags bits from the option word, and the selector a UDF code stands for (-1: none).
uint32_t captureFlagsFromOptions(uint16_t optionWord);
int udfSelectorFromCode(uint8_t code);

// The compared bytes of a field: the last `size` bytes of its slot (all of it when larger).
inline size_t matchBytes(const MatchField& f) {
    return f.size < f.slotWidth ? f.size : f.slotWidth;
}

} // namespace qx::emu
