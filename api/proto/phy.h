// PHY register access frames (60 bytes): read 0x8024 (register at byte 16), write 0x8020
// (register at byte 16, value at bytes 17-18).
#pragma once

#include "api/proto/frame.h"

namespace qx::proto {

ShortFrame phyReadFrame(unsigned port, uint8_t reg);
ShortFrame phyWriteFrame(unsigned port, uint8_t reg, uint16_t value);

} // namespace qx::proto
