// Typed, pasted and file texts through the number conversions, the MAC address reader, the decimal
// formatting and the frame-gap converter: no crash, no undefined arithmetic, and integers that
// convert print back the same.
#include "core/config/float_format.h"
#include "core/config/ifg_converter.h"
#include "core/config/mac_text.h"
#include "core/config/str_to_float.h"
#include "core/config/str_to_int.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

using namespace qx::app;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8)
        return 0;
    const uint8_t speed = data[0] % 4; // 3 is a custom speed
    const uint8_t unit = data[1] % IfgConverter::kUnitCount;
    const uint8_t step = data[2] % 3 == 0 ? 4 : (data[2] % 3 == 1 ? 8 : data[2]);
    const uint16_t frameLen = static_cast<uint16_t>(data[3] | data[4] << 8);
    double bits = 0;
    std::memcpy(&bits, data, sizeof bits);
    const std::string_view text(reinterpret_cast<const char*>(data) + 5, size - 5);

    if (const auto v = StrToInt(text)) {
        if (StrToInt(std::to_string(*v)) != v)
            std::abort();
    }
    if (const auto f = StrToFloat(text)) {
        if (!std::isfinite(*f))
            std::abort();
    }
    // A pasted address that is taken prints back as the same octets.
    if (const auto mac = ParsePastedMac(text)) {
        if (ParsePastedMac(FormatMacText(*mac)) != mac)
            std::abort();
    }

    FormatFixed(bits, data[5] % 12);
    FormatOwnDecimals(bits);
    RoundToSignificant(bits, 15);
    const std::string general = FormatGeneral(bits);
    if (std::isfinite(bits) && StrToFloat(general) != RoundToSignificant(bits, 15) &&
        general.find('E') == std::string::npos)
        std::abort();

    IfgConverter c;
    if (speed == 3)
        c.SetUnitDisplay2(8, frameLen, 0, frameLen, step);
    else
        c.SetUnitDisplay(8, frameLen, 0, speed, step);
    c.selectUnit(unit);
    c.ApplyEntry(text);
    c.GetIFGValue();
    return 0;
}
