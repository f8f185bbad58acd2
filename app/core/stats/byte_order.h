// Byte-order helpers for tester frames. Received frames are read with proto::FrameReader
// (api/proto/bytes.h), which checks bounds; these exchange bytes of values already read.
#pragma once

#include <cstdint>

namespace qx::stats {

// The 16-bit value with its two bytes exchanged.
constexpr uint16_t Swap16(uint16_t v) {
    return static_cast<uint16_t>((v << 8) | (v >> 8));
}

// The 32-bit value with its four bytes reversed.
constexpr uint32_t Swap32(uint32_t v) {
    return ((v & 0x000000FFu) << 24) | ((v & 0x0000FF00u) << 8) | ((v & 0x00FF0000u) >> 8) |
           ((v & 0xFF000000u) >> 24);
}

// An 8-byte big-endian field held as two 32-bit words as they lie in memory, high half first.
constexpr uint64_t Swap64(uint32_t a, uint32_t b) {
    return (static_cast<uint64_t>(Swap32(a)) << 32) | Swap32(b);
}

} // namespace qx::stats
