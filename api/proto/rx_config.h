// Receive configuration frame (0x8005, 248 bytes) and UDF counter frame (0x8009, 60 bytes).
//
//   16-17 options (0x8000 capture, 0x0001 flow control, CaptureFlags bits)
//   20-21 length limit high (| 0x8000 bit-error test)   22-23 length limit low
//   24-127 filter A: position words, right-aligned value and mask slots   136-239 filter B
#pragma once

#include "api/proto/frame.h"
#include "api/qx250vtapi.h"

#include <array>
#include <optional>

namespace qx::proto {

using RxConfigFrame = std::array<uint8_t, kRxConfigFrameLen>;

// Nothing when a length limit, field size or field offset is out of range.
std::optional<RxConfigFrame> rxConfigFrame(unsigned port, const RxCaptureConfig& c, bool captureOn,
                                           bool flowControl, bool bitErrorTest);
bool rxConfigValid(const RxCaptureConfig& c);

ShortFrame udfFrame(unsigned port, const RxCaptureConfig& c);
uint8_t udfSelectCode(uint16_t select);

} // namespace qx::proto
