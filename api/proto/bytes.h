// Bounds-checked big-endian reads and writes of frame fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace qx::proto {

// Reads fail (nullopt) when the field does not lie wholly inside the frame.
inline std::optional<uint8_t> be8(const uint8_t* f, size_t len, size_t off) {
    if (f == nullptr || off >= len)
        return std::nullopt;
    return f[off];
}

inline std::optional<uint16_t> be16(const uint8_t* f, size_t len, size_t off) {
    if (f == nullptr || len < 2 || off > len - 2)
        return std::nullopt;
    return static_cast<uint16_t>((f[off] << 8) | f[off + 1]);
}

inline std::optional<uint32_t> be32(const uint8_t* f, size_t len, size_t off) {
    if (f == nullptr || len < 4 || off > len - 4)
        return std::nullopt;
    return (uint32_t{f[off]} << 24) | (uint32_t{f[off + 1]} << 16) | (uint32_t{f[off + 2]} << 8) |
           uint32_t{f[off + 3]};
}

// Writers are used on buffers the caller sized; they never read.
inline void putBe16(uint8_t* f, size_t off, uint16_t v) {
    f[off] = static_cast<uint8_t>(v >> 8);
    f[off + 1] = static_cast<uint8_t>(v);
}

inline void putBe32(uint8_t* f, size_t off, uint32_t v) {
    f[off] = static_cast<uint8_t>(v >> 24);
    f[off + 1] = static_cast<uint8_t>(v >> 16);
    f[off + 2] = static_cast<uint8_t>(v >> 8);
    f[off + 3] = static_cast<uint8_t>(v);
}

} // namespace qx::proto
