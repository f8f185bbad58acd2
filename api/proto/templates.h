// Traffic template frames: a 60-byte header frame (0x8060) and one or two data frames (0x8061).
//
//   header  16-19 frame count - 1 | 28 header flag | 29 header value - 1 | 30-31 mask
//   data 1  16-17 slot | 20 stream, flags | 21 | 22-23 length field | 24-27 gap field |
//           32.. up to 1012 data bytes
//   data 2  16-17 slot + 1 | 20.. data bytes 1012 and on (templates longer than 1012 bytes)
#pragma once

#include "api/proto/frame.h"
#include "api/qx250vtapi.h"

#include <vector>

namespace qx::proto {

inline constexpr int32_t kTemplateMinLength = 48;
inline constexpr int32_t kTemplateMaxLength = 2032;

ShortFrame templateHeaderFrame(const TxPktTemplate& t);

// The data frames, or none when the length is out of range.
std::vector<std::vector<uint8_t>> templateDataFrames(const TxPktTemplate& t);

} // namespace qx::proto
