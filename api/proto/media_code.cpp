// Media code decoding and the media report.
#include "api/proto/media_code.h"

#include "api/proto/bytes.h"

namespace qx::proto {

// A clear register 1 bit 2 means link down whatever the other registers hold.
uint16_t decodeMediaCode(uint16_t reg0, uint16_t reg1, uint16_t reg4, uint16_t reg5) {
    if ((reg1 & 0x0004) == 0)
        return kMediaLinkDown;
    // With register 0 bit 12 set, the mode comes from register 4 ANDed with register 5: 0x01E1 &
    // 0x0061 is 0x0061, whose highest bit 6 gives kMediaNway10Full. A highest bit below 5 gives
    // link down.
    if ((reg0 & 0x1000) != 0) {
        // The highest common ability wins: bits 8 to 5 are 100 full, 100 half, 10 full, 10 half.
        static constexpr uint16_t kByBit[4] = {kMediaNway10Half, kMediaNway10Full,
                                               kMediaNway100Half, kMediaNway100Full};
        const uint16_t common = reg4 & reg5;
        for (int bit = 8; bit >= 0; --bit) {
            if ((common & (1u << bit)) != 0)
                return bit >= 5 ? kByBit[bit - 5] : kMediaLinkDown;
        }
        return kMediaLinkDown;
    }
    const bool partner100 = (reg5 & 0x0080) != 0;
    const bool partner10 = (reg5 & 0x0020) != 0;
    // Outside negotiation, register 0 has to equal one of four exact values; any other bit set
    // gives link down, as does a clear bit 7 or bit 5 of register 5.
    switch (reg0) {
    case 0x2100:
        return partner100 ? kMedia100Full : kMediaLinkDown;
    case 0x2000:
        return partner100 ? kMedia100Half : kMediaLinkDown;
    case 0x0100:
        return partner10 ? kMedia10Full : kMediaLinkDown;
    case 0x0000:
        return partner10 ? kMedia10Half : kMediaLinkDown;
    default:
        return kMediaLinkDown;
    }
}

// The address bytes stay zero; only the EtherType, the per-port code and the media code are
// written.
std::array<uint8_t, kMediaReportLen> mediaReport(unsigned port, uint16_t mediaCode) {
    std::array<uint8_t, kMediaReportLen> f{};
    putBe16(f.data(), kOffEtherType, kEtherTypeControl);
    putBe16(f.data(), kOffCode, mediaReportCode(port));
    putBe16(f.data(), kOffMediaCode, mediaCode);
    return f;
}

} // namespace qx::proto
