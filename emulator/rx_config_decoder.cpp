// Receive configuration and UDF configuration decoding.
#include "emulator/rx_config_decoder.h"

#include "api/proto/codes.h"
#include "emulator/wire.h"

namespace qx::emu {

namespace {
// Every filter B field sits at its filter A offset plus this: field 1's position word moves from
// 24 to 136.
constexpr size_t kFilterBShift = 112;

// Where each field's pieces lie within filter A.
struct FieldPlace {
    size_t positionWord;
    size_t valueHead; // 2-byte head of a 6-byte slot, or 0
    size_t valueTail; // the 4 remaining (or only) bytes
    size_t maskHead;
    size_t maskTail;
    uint8_t width;
};

// Fields 1 and 2 have a 2-byte head plus a 4-byte tail; fields 3 to 6 have a head of 0, meaning no
// head, and a 4-byte tail only.
constexpr FieldPlace kPlaces[6] = {
    {24, 32, 40, 56, 64, 6}, {26, 34, 44, 58, 68, 6}, {28, 0, 48, 0, 72, 4},
    {30, 0, 52, 0, 76, 4},   {80, 0, 96, 0, 120, 4},  {82, 0, 100, 0, 124, 4},
};

void readSlot(WireReader& r, size_t head, size_t tail, uint8_t width, std::array<uint8_t, 6>& out) {
    // Cleared first so a 4-byte slot leaves its last two bytes zero rather than holding stale
    // data.
    out.fill(0);
    if (width == 6) {
        r.copy(head, 2, out.data());
        r.copy(tail, 4, out.data() + 2);
    } else {
        r.copy(tail, 4, out.data());
    }
}

void readFilter(WireReader& r, size_t shift, RxFilter& f) {
    for (size_t i = 0; i < 6; ++i) {
        const FieldPlace& p = kPlaces[i];
        MatchField& m = f.fields[i];
        m.positionWord = r.be16(p.positionWord + shift);
        // The top four bits hold size minus one and the low twelve the offset: 0x3014 gives size 4
        // and offset 20.
        m.size = static_cast<uint8_t>((m.positionWord >> 12) + 1);
        m.offset = m.positionWord & 0x0FFF;
        m.slotWidth = p.width;
        readSlot(r, p.valueHead + shift, p.valueTail + shift, p.width, m.value);
        readSlot(r, p.maskHead + shift, p.maskTail + shift, p.width, m.mask);
    }
}
} // namespace

// Option bits 3 and 2 become flags 0 and 1, and bits 4 to 12 become flags 2 to 10; w = 0x0018
// gives flags 0b101.
uint32_t captureFlagsFromOptions(uint16_t w) {
    uint32_t flags = 0;
    if (w & 0x0008)
        flags |= 1u << 0;
    if (w & 0x0004)
        flags |= 1u << 1;
    for (unsigned bit = 2; bit <= 10; ++bit)
        if (w & (0x0010u << (bit - 2)))
            flags |= 1u << bit;
    return flags;
}

// Codes 0 to 5 map to themselves and 8 to 10 map to 6 to 8; codes 6, 7 and above 10 give -1.
int udfSelectorFromCode(uint8_t code) {
    if (code <= 5)
        return code;
    if (code >= 8 && code <= 10)
        return code - 2;
    return -1;
}

Refusal decodeRxConfig(const uint8_t* frame, size_t len, RxConfig& cfg) {
    if (len != proto::kRxConfigFrameLen)
        return lengthRefusal("receive configuration: frame length is not 248");
    WireReader r(frame, len);
    // Built in a local so cfg is untouched on any refusal; only its frame count is carried over
    // into the new value.
    RxConfig c;
    c.frames = cfg.frames;
    c.optionWord = r.be16(16);
    c.limitHighWord = r.be16(20);
    c.lengthLimitLow = r.be16(22);
    readFilter(r, 0, c.filterA);
    readFilter(r, kFilterBShift, c.filterB);
    if (!r.ok())
        return lengthRefusal("receive configuration: short frame");
    c.captureOn = c.optionWord & 0x8000;
    c.flowControl = c.optionWord & 0x0001;
    c.captureFlags = captureFlagsFromOptions(c.optionWord);
    c.bert = c.limitHighWord & 0x8000;
    // Example: a word of 0x85DC turns the bit-error test on and gives a high limit of 0x05DC, that
    // is 1500.
    c.lengthLimitHigh = c.limitHighWord & 0x7FFF;
    // Checked after decoding, so a limit that fits its field but exceeds 2047 refuses the whole
    // frame.
    if (c.lengthLimitHigh > 2047 || c.lengthLimitLow > 2047)
        return valueRefusal("receive configuration: length limit above 2047");
    cfg = c;
    return {};
}

Refusal decodeUdfConfig(const uint8_t* frame, size_t len, UdfConfig& cfg) {
    if (len != proto::kMinFrameLen)
        return lengthRefusal("UDF configuration: frame length is not 60");
    WireReader r(frame, len);
    // All four bytes are read before cfg is touched; an unknown code is still stored, with
    // selector -1.
    const uint8_t b1 = r.u8(16), c1 = r.u8(17), b2 = r.u8(18), c2 = r.u8(19);
    if (!r.ok())
        return lengthRefusal("UDF configuration: short frame");
    cfg.udfByte1 = b1;
    cfg.code1 = c1;
    cfg.udfByte2 = b2;
    cfg.code2 = c2;
    cfg.select1 = udfSelectorFromCode(c1);
    cfg.select2 = udfSelectorFromCode(c2);
    return {};
}

} // namespace qx::emu
