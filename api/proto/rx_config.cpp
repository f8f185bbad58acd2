// Receive configuration and UDF counter frames.
#include "api/proto/rx_config.h"

#include "api/proto/bytes.h"

#include <cstring>

namespace qx::proto {

namespace {

constexpr uint16_t kMaxLimit = 2047;
constexpr uint32_t kMaxOffset = 2047;
// Filter B is laid out exactly like filter A, just 112 bytes further on: filter A's bytes 24-127
// become 136-239 for filter B.
constexpr size_t kFilterBShift = 112;

// One field of a filter: its value and mask arrays, and how many bytes the field can hold.
struct FieldView {
    const uint8_t* value;
    const uint8_t* mask;
    size_t width; // 6 or 4
};

// Indexes 0-5 select fields 1-6; any index above 4 falls through to field 6.
FieldView field(const RxFilter& f, int i) {
    switch (i) {
    case 0:
        return {f.Value1, f.Mask1, 6};
    case 1:
        return {f.Value2, f.Mask2, 6};
    case 2:
        return {f.Value3, f.Mask3, 4};
    case 3:
        return {f.Value4, f.Mask4, 4};
    case 4:
        return {f.Value5, f.Mask5, 4};
    default:
        return {f.Value6, f.Mask6, 4};
    }
}

// slot() copies Size bytes into a slot of the field's width, so Size must not exceed that width;
// Size 5 on a four-byte field is refused here.
bool filterValid(const RxFilter& f) {
    for (int i = 0; i < 6; ++i)
        if (f.Offset[i] > kMaxOffset || f.Size[i] > field(f, i).width)
            return false;
    return true;
}

// The field's first Size bytes, right-aligned in a zeroed slot of the field's width.
std::array<uint8_t, 6> slot(const uint8_t* src, size_t width, uint32_t size) {
    // Example: width 4, size 2 puts the two source bytes in s[2] and s[3], with s[0] and s[1]
    // zero; size 0 leaves the slot all zero.
    std::array<uint8_t, 6> s{};
    std::memcpy(s.data() + width - size, src, size);
    return s;
}

void placeFilter(uint8_t* fr, const RxFilter& f) {
    // Each position word is (size - 1) * 4096 + offset; size 4 at offset 14 gives 0x300E, and size
    // 0 is written like size 1. Offsets up to 2047 stay clear of the size bits.
    static constexpr size_t kPosition[6] = {24, 26, 28, 30, 80, 82};
    std::array<uint8_t, 6> v[6], m[6];
    for (int i = 0; i < 6; ++i) {
        const FieldView fv = field(f, i);
        const uint32_t size = f.Size[i];
        putBe16(fr, kPosition[i],
                static_cast<uint16_t>(((size == 0 ? 1 : size) - 1) * 4096 + f.Offset[i]));
        v[i] = slot(fv.value, fv.width, size);
        m[i] = slot(fv.mask, fv.width, size);
    }
    // Six-byte slots are split: bytes 0-1 in one place, bytes 2-5 in another.
    std::memcpy(fr + 32, v[0].data(), 2);
    std::memcpy(fr + 34, v[1].data(), 2);
    std::memcpy(fr + 40, v[0].data() + 2, 4);
    std::memcpy(fr + 44, v[1].data() + 2, 4);
    // Fields 3 and 4 are four bytes wide and are copied whole: values at 48-55, masks at 72-79.
    std::memcpy(fr + 48, v[2].data(), 4);
    std::memcpy(fr + 52, v[3].data(), 4);
    std::memcpy(fr + 56, m[0].data(), 2);
    std::memcpy(fr + 58, m[1].data(), 2);
    std::memcpy(fr + 64, m[0].data() + 2, 4);
    std::memcpy(fr + 68, m[1].data() + 2, 4);
    std::memcpy(fr + 72, m[2].data(), 4);
    std::memcpy(fr + 76, m[3].data(), 4);
    // Fields 5 and 6 follow their position words at 80-83: values at 96-103, masks at 120-127.
    std::memcpy(fr + 96, v[4].data(), 4);
    std::memcpy(fr + 100, v[5].data(), 4);
    std::memcpy(fr + 120, m[4].data(), 4);
    std::memcpy(fr + 124, m[5].data(), 4);
}

} // namespace

// Both length limits must stay within 11 bits, because bit 15 of the high limit's word carries the
// bit-error flag.
bool rxConfigValid(const RxCaptureConfig& c) {
    return c.LengthLimitHigh <= kMaxLimit && c.LengthLimitLow <= kMaxLimit &&
           filterValid(c.FilterA) && filterValid(c.FilterB);
}

std::optional<RxConfigFrame> rxConfigFrame(unsigned port, const RxCaptureConfig& c, bool captureOn,
                                           bool flowControl, bool bitErrorTest) {
    // An invalid config builds nothing, so no part of a frame is ever returned.
    if (!rxConfigValid(c))
        return std::nullopt;
    RxConfigFrame f{};
    writeHeader(f.data(), commandCode(kFnRxConfig, port));

    uint16_t options = captureOn ? 0x8000 : 0;
    if (flowControl)
        options |= 0x0001;
    if (c.CaptureFlags & 1)
        options |= 0x0008;
    if (c.CaptureFlags & 2)
        options |= 0x0004;
    // CaptureFlags bits 2-10 move to options bits 4-12, so bit 2 becomes 0x0010 and bit 10 becomes
    // 0x1000; flag bits above 10 are ignored.
    for (int bit = 2; bit <= 10; ++bit)
        if ((c.CaptureFlags >> bit) & 1)
            options |= static_cast<uint16_t>(0x0010 << (bit - 2));
    putBe16(f.data(), 16, options);
    putBe16(f.data(), 20, static_cast<uint16_t>(c.LengthLimitHigh | (bitErrorTest ? 0x8000 : 0)));
    putBe16(f.data(), 22, c.LengthLimitLow);
    placeFilter(f.data(), c.FilterA);
    placeFilter(f.data() + kFilterBShift, c.FilterB);
    return f;
}

// Selects 0-5 pass through unchanged, 6-8 become 8-10 (7 gives 9), and anything else becomes 0.
uint8_t udfSelectCode(uint16_t s) {
    if (s <= 5)
        return static_cast<uint8_t>(s);
    if (s <= 8)
        return static_cast<uint8_t>(s + 2);
    return 0;
}

// Bytes 16-19 hold the two UDF byte values, each followed by its select code.
ShortFrame udfFrame(unsigned port, const RxCaptureConfig& c) {
    ShortFrame f = commandFrame(commandCode(kFnUdfConfig, port));
    f[16] = c.UdfByte1;
    f[17] = udfSelectCode(c.UdfSelect1);
    f[18] = c.UdfByte2;
    f[19] = udfSelectCode(c.UdfSelect2);
    return f;
}

} // namespace qx::proto
