// Bounds-checked access to received frames and a small writer for the frames the emulator sends.
// A read past the end yields 0 and marks the reader failed, so a decoder reads every field it
// needs and checks ok() once at the end: one exit path for a frame that is too short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qx::emu {

// Why a decoder refused a frame: its size is wrong (too short, or not the command's length), or
// a value in it is out of range. Empty when the frame was taken.
struct Refusal {
    enum class Kind : uint8_t { None, Length, Value };
    Kind kind = Kind::None;
    const char* why = nullptr;
    explicit operator bool() const { return kind != Kind::None; }
};
inline Refusal lengthRefusal(const char* why) {
    return {Refusal::Kind::Length, why};
}
inline Refusal valueRefusal(const char* why) {
    return {Refusal::Kind::Value, why};
}

class WireReader {
public:
    WireReader(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}

    size_t size() const { return size_; }
    bool ok() const { return ok_; }
    bool has(size_t offset, size_t len) const { return offset <= size_ && len <= size_ - offset; }

    uint8_t u8(size_t offset) {
        if (!has(offset, 1))
            return fail();
        return data_[offset];
    }
    uint16_t be16(size_t offset) {
        if (!has(offset, 2))
            return fail();
        return static_cast<uint16_t>(data_[offset] << 8 | data_[offset + 1]);
    }
    uint32_t be32(size_t offset) {
        if (!has(offset, 4))
            return fail();
        return static_cast<uint32_t>(data_[offset]) << 24 |
               static_cast<uint32_t>(data_[offset + 1]) << 16 |
               static_cast<uint32_t>(data_[offset + 2]) << 8 | data_[offset + 3];
    }
    // Copies len bytes into out; on a short frame out is zeroed and the reader fails.
    void copy(size_t offset, size_t len, uint8_t* out) {
        if (!has(offset, len)) {
            std::memset(out, 0, len);
            fail();
            return;
        }
        std::memcpy(out, data_ + offset, len);
    }
    const uint8_t* pointer(size_t offset, size_t len) {
        if (!has(offset, len)) {
            fail();
            return nullptr;
        }
        return data_ + offset;
    }

private:
    uint8_t fail() {
        ok_ = false;
        return 0;
    }
    const uint8_t* data_;
    size_t size_;
    bool ok_ = true;
};

// Writes into a caller's fixed buffer; the emulator only writes at offsets it chose itself.
inline void putBe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
inline void putBe32(uint8_t* p, uint32_t v) {
    putBe16(p, static_cast<uint16_t>(v >> 16));
    putBe16(p + 2, static_cast<uint16_t>(v));
}

} // namespace qx::emu
