// The tester-wide mode record and the mode command built from it (code 0x8018, 60 bytes).
//
//   byte 16: 0x80 PG | 0x40 PL | 0x20 FPGA download | 0x02 port 1 on | 0x01 port 2 on
//   byte 17: 0x80 FN on | 0x40 FN parameter 2 | 0x20 stream ctr port 1 | 0x10 stream ctr port 2
#pragma once

#include "api/proto/frame.h"

#include <cstdint>

namespace qx::proto {

enum class Mode : uint32_t { None = 0, TapOrFn = 1, Pg = 2, Pl = 3 };

struct ModeRecord {
    Mode mode = Mode::None;
    uint32_t reserved0 = 0;
    uint16_t reserved1 = 0;
    uint16_t reserved2 = 0;
    uint16_t fpgaDownload = 0;
    uint16_t reserved3 = 0;
    uint16_t port1Enable = 0;
    uint16_t port2Enable = 0;
    uint16_t reserved4 = 0;
    uint16_t reserved5 = 0;
    uint16_t streamCounter1 = 0;
    uint16_t streamCounter2 = 0;
    uint16_t fnOn = 0;
    uint16_t fnParamLow = 0;
    uint16_t fnParamHigh = 0;
};

// Bytes 16 and 17 of the mode command.
std::array<uint8_t, 2> modePayload(const ModeRecord& r);

ShortFrame modeFrame(const ModeRecord& r);

// The four mode changes, as edits of the record.
void applyTapMode(ModeRecord& r);
void applyPgMode(ModeRecord& r);
void applyFnMode(ModeRecord& r, uint32_t parameter);
void applyPlMode(ModeRecord& r);

} // namespace qx::proto
