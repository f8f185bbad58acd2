// PHY register access frames.
#include "api/proto/phy.h"

#include "api/proto/bytes.h"

namespace qx::proto {

// The port picks the code through commandCode; the register number goes in byte 16.
ShortFrame phyReadFrame(unsigned port, uint8_t reg) {
    ShortFrame f = commandFrame(commandCode(kFnPhyRead, port));
    f[16] = reg;
    return f;
}

// The value is written big-endian into bytes 17 and 18, after the register byte.
ShortFrame phyWriteFrame(unsigned port, uint8_t reg, uint16_t value) {
    ShortFrame f = commandFrame(commandCode(kFnPhyWrite, port));
    f[16] = reg;
    putBe16(f.data(), 17, value);
    return f;
}

} // namespace qx::proto
