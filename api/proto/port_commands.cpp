// Small per-port command payloads.
#include "api/proto/port_commands.h"

#include "api/proto/bytes.h"

#include <cstring>

namespace qx::proto {

// Returns register writes in the order they are to be sent, always starting with a reset of
// register 0.
std::vector<std::pair<uint8_t, uint16_t>> mediaTypeWrites(uint8_t mediaCode, uint8_t abilityMask,
                                                          bool flowControl) {
    constexpr uint16_t kReset = 0x8000, kPause = 0x0400, kRestartAutoNeg = 0x1200;
    std::vector<std::pair<uint8_t, uint16_t>> w{{0, kReset}};
    if (mediaCode >= 4) {
        // Mask bits 0 to 3 move to register 4 bits 5 to 8: mask 0x0F gives 0x01E0, or 0x05E0 with
        // flow control, followed by a restart of negotiation.
        const uint16_t abilities = static_cast<uint16_t>((abilityMask & 0x0F) << 5);
        w.emplace_back(4, static_cast<uint16_t>(abilities | (flowControl ? kPause : 0)));
        w.emplace_back(0, kRestartAutoNeg);
    } else {
        // A forced mode indexes this table, so mediaCode has to be 0 to 3 here.
        static constexpr uint16_t kFixed[4] = {0x0000, 0x0100, 0x2000, 0x2100};
        if (flowControl)
            w.emplace_back(4, kPause);
        w.emplace_back(0, kFixed[mediaCode]);
    }
    return w;
}

// Modes above 2 give no frame; the value goes big-endian in bytes 17 and 18.
std::optional<ShortFrame> timeStampFrame(unsigned port, uint8_t mode, uint16_t value) {
    if (mode > 2)
        return std::nullopt;
    ShortFrame f = commandFrame(commandCode(kFnTimeStamp, port));
    f[16] = mode;
    putBe16(f.data(), 17, value);
    return f;
}

std::optional<ShortFrame> txTrailerFrame(unsigned port, const TxXTrailerArgs& a) {
    // A position above kMaxPosition gives no frame; each flag adds one of bits 14, 13 and 12 to
    // the field.
    if (a.Position > kMaxPosition)
        return std::nullopt;
    uint16_t field = a.Position;
    if (a.Flag1 != 0)
        field |= 0x4000;
    if (a.Flag2 != 0)
        field |= 0x2000;
    if (a.Flag3 != 0)
        field |= 0x1000;
    ShortFrame f = commandFrame(commandCode(kFnTxXTrailer, port));
    putBe16(f.data(), 16, field);
    return f;
}

std::optional<ShortFrame> rxTrailerFrame(unsigned port, const RxXTrailerArgs& a) {
    if (a.Position > kMaxPosition)
        return std::nullopt;
    ShortFrame f = commandFrame(commandCode(kFnRxXTrailer, port));
    // Enable sets both top bits of the field, and the 4-byte tag is copied into bytes 20 to 23.
    putBe16(f.data(), 16, static_cast<uint16_t>(a.Position | (a.Enable != 0 ? 0xC000 : 0)));
    std::memcpy(f.data() + 20, a.Tag, 4);
    return f;
}

} // namespace qx::proto
