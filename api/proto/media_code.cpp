// Media code decoding and the media report.
#include "api/proto/media_code.h"

#include "api/proto/bytes.h"

namespace qx::proto {

uint16_t decodeMediaCode(uint16_t reg0, uint16_t reg1, uint16_t reg4, uint16_t reg5) {
    if ((reg1 & 0x0004) == 0)
        return kMediaLinkDown;
    if ((reg0 & 0x1000) != 0) {
        const uint16_t common = reg4 & reg5;
        for (int bit = 8; bit >= 0; --bit) {
            if ((common & (1u << bit)) != 0)
                return bit >= 5 ? static_cast<uint16_t>(bit - 1) : kMediaLinkDown;
        }
        return kMediaLinkDown;
    }
    const bool partner100 = (reg5 & 0x0080) != 0;
    const bool partner10 = (reg5 & 0x0020) != 0;
    switch (reg0) {
    case 0x2100:
        return partner100 ? 3 : kMediaLinkDown;
    case 0x2000:
        return partner100 ? 2 : kMediaLinkDown;
    case 0x0100:
        return partner10 ? 1 : kMediaLinkDown;
    case 0x0000:
        return partner10 ? 0 : kMediaLinkDown;
    default:
        return kMediaLinkDown;
    }
}

std::array<uint8_t, kMediaReportLen> mediaReport(unsigned port, uint16_t mediaCode) {
    std::array<uint8_t, kMediaReportLen> f{};
    putBe16(f.data(), kOffEtherType, kEtherTypeControl);
    putBe16(f.data(), kOffCode, port == 1 ? kCodeMediaReportPort1 : kCodeMediaReportPort2);
    putBe16(f.data(), kOffPayload, mediaCode);
    return f;
}

} // namespace qx::proto
