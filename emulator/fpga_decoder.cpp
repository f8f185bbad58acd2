// FPGA transfer frame decoding.
#include "emulator/fpga_decoder.h"

#include "api/proto/codes.h"
#include "emulator/wire.h"

namespace qx::emu {

// Mirrors the bit positions, so bit i of the input becomes bit 7 - i of the result. For example,
// 0x01 gives 0x80 and 0x03 gives 0xC0. Applying it twice gives back the original byte.
uint8_t reverseBits(uint8_t b) {
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        if (b & (1u << i))
            r = static_cast<uint8_t>(r | (0x80u >> i));
    return r;
}

Refusal decodeFpgaControl(const uint8_t* frame, size_t len, FpgaControl& out) {
    if (len != proto::kMinFrameLen)
        return lengthRefusal("FPGA control: frame length is not 60");
    WireReader r(frame, len);
    const uint16_t w = r.be16(16);
    if (!r.ok())
        return lengthRefusal("FPGA control: short frame");
    // The big-endian word at 16 holds the begin flag in its top bit and the block count minus one
    // in the lower 15 bits. For example, 0x8003 gives begin set and blocksMinusOne 3.
    out.begin = w & 0x8000;
    out.blocksMinusOne = w & 0x7FFF;
    return {};
}

Refusal decodeFpgaBlock(const uint8_t* frame, size_t len, uint8_t out[256]) {
    if (len != proto::kFpgaBlockFrameLen)
        return lengthRefusal("FPGA block: frame length is not 272");
    WireReader r(frame, len);
    const uint8_t* p = r.pointer(proto::kOffPayload, proto::kFpgaBlockLen);
    if (!r.ok())
        return lengthRefusal("FPGA block: short frame");
    // out must hold kFpgaBlockLen bytes; each payload byte is stored with its bits mirrored.
    for (size_t i = 0; i < proto::kFpgaBlockLen; ++i)
        out[i] = reverseBits(p[i]);
    return {};
}

} // namespace qx::emu
