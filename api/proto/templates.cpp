// Traffic template frames.
#include "api/proto/templates.h"

#include "api/proto/bytes.h"

#include <algorithm>
#include <cstring>

namespace qx::proto {

namespace {

// Flags is read as unsigned, so testing bit 31 does not depend on how a signed shift behaves.
bool flag(const TxPktTemplate& t, int bit) {
    return (static_cast<uint32_t>(t.Flags) >> bit) & 1;
}

// Slot field: the slot number, its high byte + 0x40, and + 0xC0 more (mod 256) for flag bit 7.
uint16_t slotField(const TxPktTemplate& t, uint32_t slot) {
    // Example: slot 2 gives 0x4002; with flag 7 set, 0x40 + 0xC0 wraps to 0x00, giving 0x0002.
    // Slot 300 gives 0x412C.
    uint8_t high = static_cast<uint8_t>((slot >> 8) + 0x40);
    if (flag(t, 7))
        high = static_cast<uint8_t>(high + 0xC0);
    return static_cast<uint16_t>((high << 8) | (slot & 0xFF));
}

} // namespace

ShortFrame templateHeaderFrame(const TxPktTemplate& t) {
    ShortFrame f = commandFrame(commandCode(kFnTemplateHeader, static_cast<unsigned>(t.Port)));
    // A FrameCount of 0 (without end) stays 0; any other count is sent as count - 1.
    putBe32(f.data(), 16, t.FrameCount == 0 ? 0 : t.FrameCount - 1);
    f[28] = t.HeaderFlag != 0 ? 0x80 : 0;
    f[29] =
        t.HeaderValue >= 1 && t.HeaderValue <= 256 ? static_cast<uint8_t>(t.HeaderValue - 1) : 0x0F;
    // MaskBits is capped at 10, so the mask runs from 0x0000 up to 0x03FF.
    putBe16(f.data(), 30, static_cast<uint16_t>((1u << std::min<uint32_t>(t.MaskBits, 10)) - 1));
    return f;
}

std::vector<std::vector<uint8_t>> templateDataFrames(const TxPktTemplate& t) {
    if (t.Length < kTemplateMinLength || t.Length > kTemplateMaxLength)
        return {};
    const size_t length = static_cast<size_t>(t.Length);
    const unsigned port = static_cast<unsigned>(t.Port);
    // Each template takes two slots: template 1 uses slots 0 and 1, template 3 uses 4 and 5.
    const uint32_t slot = 2u * static_cast<uint32_t>(t.TemplateNo) - 2u;

    // The trailer is written into this local copy. With length 64, the tag goes to bytes 48-51 and
    // StreamId - 1 to byte 55.
    uint8_t data[kTemplateMaxLength];
    std::memcpy(data, t.Data, sizeof data);
    if (t.TrailerEnable != 0) {
        std::memcpy(data + length - 16, t.TrailerTag, 4);
        data[length - 9] = static_cast<uint8_t>(t.StreamId - 1);
    }

    const size_t firstData = std::min(length, kTemplateDataMax);
    std::vector<uint8_t> first(32 + firstData);
    writeHeader(first.data(), commandCode(kFnTemplateData, port));
    putBe16(first.data(), 16, slotField(t, slot));

    uint8_t b20 =
        t.TrailerEnable != 0 && t.StreamId < 15 ? static_cast<uint8_t>(t.StreamId - 1) : 0;
    static constexpr std::pair<int, uint8_t> kByte20Flags[] = {
        {0, 0x80}, {1, 0x40}, {2, 0x20}, {5, 0x10}};
    for (auto [bit, add] : kByte20Flags)
        if (flag(t, bit))
            b20 = static_cast<uint8_t>(b20 + add);
    first[20] = b20;

    // Byte21High is halved into the high nibble, and anything above 30 gives 15; a value of 20
    // with Byte21Low 3 gives 0xA3.
    const uint32_t high = t.Byte21High > 30 ? 15u : static_cast<uint32_t>(t.Byte21High) / 2u;
    first[21] = static_cast<uint8_t>(high * 16 + (static_cast<uint32_t>(t.Byte21Low) & 0xFF));

    // The length is at most 2032 (0x07F0), so its high byte leaves room for the flags 0x10 and
    // 0x40; flags 3 and 4 both use 0x80.
    putBe16(first.data(), 22, static_cast<uint16_t>(length));
    uint8_t b22 = first[22];
    if (t.LengthFlag != 0)
        b22 = static_cast<uint8_t>(b22 + 0x10);
    if (flag(t, 3))
        b22 = static_cast<uint8_t>(b22 + 0x80);
    if (t.LastTemplate != 0)
        b22 = static_cast<uint8_t>(b22 + 0x40);
    if (flag(t, 4))
        b22 |= 0x80;
    first[22] = b22;

    // The gap is rounded up to a multiple of 4 bit times, then sent as quarters minus 3: 96 gives
    // 21, and 97 gives 22.
    const uint64_t gapRounded = (uint64_t{t.FrameGap} + 3) / 4 * 4;
    putBe32(first.data(), 24, static_cast<uint32_t>(gapRounded / 4 - 3));
    if (flag(t, 4))
        first[24] |= 0x20;
    std::memcpy(first.data() + 32, data, firstData);

    std::vector<std::vector<uint8_t>> frames{std::move(first)};
    // The second frame has its data at byte 20, is padded to kMinFrameLen, and uses the template's
    // second slot.
    if (length > kTemplateDataMax) {
        const size_t rest = length - kTemplateDataMax;
        std::vector<uint8_t> second(std::max(kMinFrameLen, 20 + rest));
        writeHeader(second.data(), commandCode(kFnTemplateData, port));
        putBe16(second.data(), 16, slotField(t, slot + 1));
        std::memcpy(second.data() + 20, data + kTemplateDataMax, rest);
        frames.push_back(std::move(second));
    }
    return frames;
}

} // namespace qx::proto
