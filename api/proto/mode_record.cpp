// Mode record encoding and the mode changes.
#include "api/proto/mode_record.h"

namespace qx::proto {

// Mode::None and TapOrFn set neither the PG nor the PL bit.
std::array<uint8_t, 2> modePayload(const ModeRecord& r) {
    uint8_t b16 = 0;
    switch (r.mode) {
    case Mode::Pg:
        b16 |= kModeByte16Pg;
        break;
    case Mode::Pl:
        b16 |= kModeByte16Pl;
        break;
    default:
        break;
    }
    if (r.fpgaDownload != 0)
        b16 |= kModeByte16Fpga;
    if (r.port1Enable != 0)
        b16 |= kModeByte16Port1;
    if (r.port2Enable != 0)
        b16 |= kModeByte16Port2;

    uint8_t b17 = 0;
    if (r.fnOn != 0)
        b17 |= kModeByte17Fn;
    // The parameter bit is set only when the whole 32-bit parameter is 2; any other value leaves
    // it clear.
    if (r.fnParamLow == 2 && r.fnParamHigh == 0)
        b17 |= kModeByte17FnParam2;
    if (r.streamCounter1 != 0)
        b17 |= kModeByte17Stream1;
    if (r.streamCounter2 != 0)
        b17 |= kModeByte17Stream2;
    return {b16, b17};
}

ShortFrame modeFrame(const ModeRecord& r) {
    ShortFrame f = commandFrame(commandCode(kFnMode, 1));
    auto p = modePayload(r);
    f[kOffPayload] = p[0];
    f[kOffPayload + 1] = p[1];
    return f;
}

// Stream counters, FPGA download and the FN parameter keep their values.
void applyTapMode(ModeRecord& r) {
    r.mode = Mode::TapOrFn;
    r.port1Enable = 1;
    r.port2Enable = 1;
    r.fnOn = 0;
}

void applyPgMode(ModeRecord& r) {
    r.mode = Mode::Pg;
    r.fnOn = 0;
}

// The parameter is split into halves: 0x00010002 gives low 2 and high 1, so modePayload leaves the
// parameter bit clear.
void applyFnMode(ModeRecord& r, uint32_t parameter) {
    r.mode = Mode::TapOrFn;
    r.port1Enable = 1;
    r.port2Enable = 1;
    r.fnOn = 1;
    r.fnParamLow = static_cast<uint16_t>(parameter);
    r.fnParamHigh = static_cast<uint16_t>(parameter >> 16);
}

// Changes only the mode; the port enables and fnOn keep their earlier values.
void applyPlMode(ModeRecord& r) {
    r.mode = Mode::Pl;
}

} // namespace qx::proto
