// Command frame header.
#include "api/proto/frame.h"

#include "api/proto/bytes.h"

#include <cstring>

namespace qx::proto {

// Writes only the addresses, EtherType and code, leaving every other byte as it was, so
// commandFrame's zeroed array keeps a zero payload.
void writeHeader(uint8_t* frame, uint16_t code) {
    std::memcpy(frame, kBroadcastMac, 6);
    std::memcpy(frame + 6, kHostMac, 6);
    putBe16(frame, kOffEtherType, kEtherTypeControl);
    putBe16(frame, kOffCode, code);
}

ShortFrame commandFrame(uint16_t code) {
    ShortFrame f{};
    writeHeader(f.data(), code);
    return f;
}

} // namespace qx::proto
