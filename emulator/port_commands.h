// Small per-port command payloads: PHY register write and read, time stamp, X-trailers.
//
//   PHY write     16 register  17-18 value
//   PHY read      16 register
//   time stamp    16 mode      17-18 value
//   Tx X-trailer  16-17 position | 0x4000 flag 1 | 0x2000 flag 2 | 0x1000 flag 3
//   Rx X-trailer  16-17 position | 0xC000 enabled   20-23 tag
#pragma once

#include "emulator/wire.h"

#include "emulator/state.h"

#include <cstddef>
#include <cstdint>

namespace qx::emu {

struct PhyWrite {
    uint8_t reg = 0;
    uint16_t value = 0;
};

Refusal decodePhyWrite(const uint8_t* frame, size_t len, PhyWrite& out);
Refusal decodePhyRead(const uint8_t* frame, size_t len, uint8_t& reg);
Refusal decodeTimeStamp(const uint8_t* frame, size_t len, TimeStampSetting& out);
Refusal decodeTxTrailer(const uint8_t* frame, size_t len, TxTrailer& out);
Refusal decodeRxTrailer(const uint8_t* frame, size_t len, RxTrailer& out);

} // namespace qx::emu
