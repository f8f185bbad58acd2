// Media codes: decoding the link mode from PHY registers 0, 1, 4 and 5 (IEEE 802.3 clause 22),
// and the media report the library hands to the application.
#pragma once

#include "api/proto/codes.h"

#include <array>
#include <cstdint>

namespace qx::proto {

uint16_t decodeMediaCode(uint16_t reg0, uint16_t reg1, uint16_t reg4, uint16_t reg5);

// 18 bytes: zero addresses, 0xFFAC, 0x0400 (port 1) or 0x0410 (port 2), media code.
std::array<uint8_t, kMediaReportLen> mediaReport(unsigned port, uint16_t mediaCode);

} // namespace qx::proto
