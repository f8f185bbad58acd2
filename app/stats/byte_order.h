// Byte-order helpers for tester frames, and bounds-checked big-endian field readers.
#pragma once

#include <cstddef>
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

// Reads big-endian fields of a received frame. A read outside the frame yields 0 and marks the
// reader failed, so a caller can read a whole record and check once.
class FrameReader {
public:
    FrameReader(const uint8_t* data, size_t length)
        : data_(data), length_(data == nullptr ? 0 : length) {}

    size_t length() const { return length_; }
    bool ok() const { return ok_; }
    bool covers(size_t offset, size_t count) const {
        return offset <= length_ && count <= length_ - offset;
    }

    uint8_t u8(size_t offset) { return static_cast<uint8_t>(read(offset, 1)); }
    uint16_t be16(size_t offset) { return static_cast<uint16_t>(read(offset, 2)); }
    uint32_t be32(size_t offset) { return static_cast<uint32_t>(read(offset, 4)); }
    uint64_t be64(size_t offset) { return read(offset, 8); }

private:
    uint64_t read(size_t offset, size_t count) {
        if (!covers(offset, count)) {
            ok_ = false;
            return 0;
        }
        uint64_t v = 0;
        for (size_t i = 0; i < count; ++i)
            v = (v << 8) | data_[offset + i];
        return v;
    }

    const uint8_t* data_;
    size_t length_;
    bool ok_ = true;
};

} // namespace qx::stats
