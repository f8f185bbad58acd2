// Small per-port command payloads: media type PHY writes, time stamp, test trailers.
//
//   time stamp   16: mode   17-18: value
//   Tx trailer   16-17: position | 0x4000 flag 1 | 0x2000 flag 2 | 0x1000 flag 3
//   Rx trailer   16-17: position | 0xC000 enabled   20-23: tag
#pragma once

#include "api/proto/frame.h"
#include "api/qx250vtapi.h"

#include <optional>
#include <utility>
#include <vector>

namespace qx::proto {

inline constexpr uint16_t kMaxPosition = 2047;

// The PHY writes (register, value) of a media type change, in order.
std::vector<std::pair<uint8_t, uint16_t>> mediaTypeWrites(uint8_t mediaCode, uint8_t abilityMask,
                                                          bool flowControl);

std::optional<ShortFrame> timeStampFrame(unsigned port, uint8_t mode, uint16_t value);
std::optional<ShortFrame> txTrailerFrame(unsigned port, const TxXTrailerArgs& a);
std::optional<ShortFrame> rxTrailerFrame(unsigned port, const RxXTrailerArgs& a);

} // namespace qx::proto
