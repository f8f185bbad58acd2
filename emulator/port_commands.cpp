// Decoding of the small per-port command payloads.
#include "emulator/port_commands.h"

#include "api/proto/codes.h"
#include "emulator/wire.h"

namespace qx::emu {

namespace {
// Every command here comes in a minimum-size frame, so any length other than proto::kMinFrameLen
// is refused before a field is read.
bool is60(size_t len) {
    return len == proto::kMinFrameLen;
}
} // namespace

Refusal decodePhyWrite(const uint8_t* frame, size_t len, PhyWrite& out) {
    if (!is60(len))
        return lengthRefusal("PHY write: frame length is not 60");
    WireReader r(frame, len);
    const uint8_t reg = r.u8(16);
    const uint16_t value = r.be16(17);
    // Checked once after both reads, so a failed read at either offset refuses the frame and
    // leaves out unchanged.
    if (!r.ok())
        return lengthRefusal("PHY write: short frame");
    // The management bus carries five bits of register number, as a PHY sees it.
    out = {static_cast<uint8_t>(reg & 0x1F), value};
    return {};
}

Refusal decodePhyRead(const uint8_t* frame, size_t len, uint8_t& reg) {
    if (!is60(len))
        return lengthRefusal("PHY read: frame length is not 60");
    WireReader r(frame, len);
    const uint8_t n = r.u8(16);
    if (!r.ok())
        return lengthRefusal("PHY read: short frame");
    // Only the low five bits are kept: a register byte of 0x25 becomes 5, the same masking
    // PhyModel::read applies.
    reg = n & 0x1F;
    return {};
}

Refusal decodeTimeStamp(const uint8_t* frame, size_t len, TimeStampSetting& out) {
    if (!is60(len))
        return lengthRefusal("time stamp: frame length is not 60");
    WireReader r(frame, len);
    const uint8_t mode = r.u8(16);
    const uint16_t value = r.be16(17);
    if (!r.ok())
        return lengthRefusal("time stamp: short frame");
    // Only modes 0, 1 and 2 pass; a refused frame leaves out untouched, so seen keeps its earlier
    // value.
    if (mode > 2)
        return valueRefusal("time stamp: mode above 2");
    out.seen = true;
    out.mode = mode;
    out.value = value;
    return {};
}

Refusal decodeTxTrailer(const uint8_t* frame, size_t len, TxTrailer& out) {
    if (!is60(len))
        return lengthRefusal("Tx X-trailer: frame length is not 60");
    WireReader r(frame, len);
    const uint16_t w = r.be16(16);
    if (!r.ok())
        return lengthRefusal("Tx X-trailer: short frame");
    out.seen = true;
    out.word = w;
    // Example: w = 0x4123 gives position 0x123 (291) with flag1 set and flag2 and flag3 clear;
    // bits 15 and 11 go into no field but stay in word.
    out.position = w & 0x07FF;
    out.flag1 = w & 0x4000;
    out.flag2 = w & 0x2000;
    out.flag3 = w & 0x1000;
    return {};
}

Refusal decodeRxTrailer(const uint8_t* frame, size_t len, RxTrailer& out) {
    if (!is60(len))
        return lengthRefusal("Rx X-trailer: frame length is not 60");
    WireReader r(frame, len);
    // Decoded into a local so that out changes only when the whole frame decodes.
    RxTrailer t;
    t.word = r.be16(16);
    r.copy(20, 4, t.tag.data());
    if (!r.ok())
        return lengthRefusal("Rx X-trailer: short frame");
    t.seen = true;
    t.position = t.word & 0x07FF;
    // Both top bits must be set: 0x8123 leaves enabled false, while 0xC123 enables with position
    // 291.
    t.enabled = (t.word & 0xC000) == 0xC000;
    out = t;
    return {};
}

} // namespace qx::emu
