// The one reader of received frames for the library and the program, and the writers of the
// frames the library builds.
//
// Received bytes are hostile. A handler first checks that the span it needs lies in the frame
// (has(), the bounds check of a whole record) and then reads its fields (u8/be16/be32/be64).
// Every read is checked again: a read outside the frame yields 0 and marks the reader failed,
// so a handler that reads a record and tests ok() once has one exit path for a short frame.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qx::proto {

class FrameReader {
public:
    FrameReader(const uint8_t* data, size_t length)
        : data_(data), length_(data == nullptr ? 0 : length) {}

    size_t length() const { return length_; }
    bool ok() const { return ok_; }

    // Whether bytes [offset, offset + count) lie wholly inside the frame (no overflow).
    bool has(size_t offset, size_t count) const {
        return offset <= length_ && count <= length_ - offset;
    }

    uint8_t u8(size_t offset) { return read<uint8_t>(offset); }
    uint16_t be16(size_t offset) { return read<uint16_t>(offset); }
    uint32_t be32(size_t offset) { return read<uint32_t>(offset); }
    uint64_t be64(size_t offset) { return read<uint64_t>(offset); }

private:
    template <typename T> T read(size_t offset) {
        if (!has(offset, sizeof(T))) {
            ok_ = false;
            return 0;
        }
        T v;
        std::memcpy(&v, data_ + offset, sizeof v);
        if constexpr (std::endian::native == std::endian::little && sizeof(T) == 2)
            v = __builtin_bswap16(v);
        else if constexpr (std::endian::native == std::endian::little && sizeof(T) == 4)
            v = __builtin_bswap32(v);
        else if constexpr (std::endian::native == std::endian::little && sizeof(T) == 8)
            v = __builtin_bswap64(v);
        return v;
    }

    const uint8_t* data_;
    size_t length_;
    bool ok_ = true;
};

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
