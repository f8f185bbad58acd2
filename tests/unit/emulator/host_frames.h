// Frames as the host sends them, built byte by byte in the tests (never with emulator code).
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace qx::emu::test {

// DA broadcast, SA 11:..:11, EtherType 0xFFAC, the code; zero payload.
inline std::vector<uint8_t> hostFrame(uint16_t code, size_t len = 60) {
    std::vector<uint8_t> f(len, 0);
    for (size_t i = 0; i < 6 && i < len; ++i)
        f[i] = 0xFF;
    for (size_t i = 6; i < 12 && i < len; ++i)
        f[i] = 0x11;
    const uint8_t head[4] = {0xFF, 0xAC, static_cast<uint8_t>(code >> 8),
                             static_cast<uint8_t>(code)};
    for (size_t i = 0; i < 4 && 12 + i < len; ++i)
        f[12 + i] = head[i];
    return f;
}

inline void put(std::vector<uint8_t>& f, size_t at, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes)
        f.at(at++) = b;
}

inline uint16_t be16At(const uint8_t* p, size_t at) {
    return static_cast<uint16_t>(p[at] << 8 | p[at + 1]);
}

} // namespace qx::emu::test
