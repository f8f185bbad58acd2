// Command frames as the library sends them: broadcast destination, host source, control
// EtherType, code, payload; zero elsewhere.
#pragma once

#include "api/proto/codes.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace qx::proto {

// A command frame of the shortest size, the form of every command except the large payloads.
using ShortFrame = std::array<uint8_t, kMinFrameLen>;

// Writes the 16-byte header into a buffer of at least kHeaderLen bytes.
void writeHeader(uint8_t* frame, uint16_t code);

// A 60-byte command frame with the given code and no payload.
ShortFrame commandFrame(uint16_t code);

} // namespace qx::proto
