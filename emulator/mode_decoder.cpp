// Mode command decoding.
#include "emulator/mode_decoder.h"

#include "api/proto/codes.h"
#include "emulator/wire.h"

namespace qx::emu {

Refusal decodeMode(const uint8_t* frame, size_t len, ModeRecord& rec) {
    if (len != proto::kMinFrameLen)
        return lengthRefusal("mode: frame length is not 60");
    WireReader r(frame, len);
    const uint8_t b16 = r.u8(16);
    const uint8_t b17 = r.u8(17);
    if (!r.ok())
        return lengthRefusal("mode: short frame");
    // The raw bytes are kept alongside the decoded fields.
    rec.byte16 = b16;
    rec.byte17 = b17;
    // The top two bits of byte 16 pick the mode: 0x00 gives 1, 0x80 gives 2, 0x40 gives 3 and 0xC0
    // gives 0. For example, byte16 0xA3 gives mode 2, FPGA download, and both ports enabled.
    switch (b16 & 0xC0) {
    case 0x80:
        rec.mode = 2;
        break;
    case 0x40:
        rec.mode = 3;
        break;
    case 0x00:
        rec.mode = 1;
        break;
    default:
        rec.mode = 0; // PG and PL at once: no mode the host can ask for
    }
    rec.fpgaDownload = b16 & 0x20;
    rec.port1Enabled = b16 & 0x02;
    rec.port2Enabled = b16 & 0x01;
    rec.fnOn = b17 & 0x80;
    rec.fnParam2 = b17 & 0x40;
    rec.streamCounter1 = b17 & 0x20;
    rec.streamCounter2 = b17 & 0x10;
    return {};
}

} // namespace qx::emu
