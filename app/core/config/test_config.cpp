#include "core/config/test_config.h"

#include "core/config/str_to_int.h"

#include <cmath>
#include <limits>
#include <string>

namespace qx::app {

namespace {

constexpr double kPreambleBytes = 8; // preamble and start-of-frame delimiter
constexpr double kFcsBytes = 4;
constexpr long double kPauseOffsetBase = 1152;

} // namespace

double TxLineRate(const TestConfig& cfg) {
    return cfg.TxMeditType == kMediaNWay10Full ? 10'000'000.0 : 100'000'000.0;
}

void DeriveStreamPktRate(TestConfig& cfg) {
    const double lineRate = TxLineRate(cfg);
    for (int i = 0; i < kStreamCount; ++i) {
        // In double, not 32-bit unsigned: a huge length from a file must not wrap the divisor
        // to zero. The smallest divisor is 96 bits, so the rate always fits.
        const double len = static_cast<uint32_t>(cfg.PktLen[i]);
        const double gap = static_cast<uint32_t>(cfg.TxFrameGap[i]);
        const double bits = (len + kPreambleBytes + kFcsBytes) * 8 + gap;
        cfg.StreamPktRate[i] = static_cast<int32_t>(std::trunc(lineRate / bits));
    }
}

std::optional<ErrorMessage> CalcPauseGap(TestConfig& cfg, std::string_view pauseOffsetText) {
    if (cfg.RxUtil == 0 || cfg.RxUtil == 20)
        return std::nullopt;
    const std::string hex = "0x" + std::string(pauseOffsetText);
    const std::optional<int32_t> offsetValue = StrToInt(hex);
    if (!offsetValue)
        return IntConversionError(hex);

    // u stays in single precision, as pause gaps have always been computed: 95 % thus gives one
    // bit time less than an exact 0.95 would.
    const float u = static_cast<float>(cfg.RxUtil * 0.05);
    const long double ul = u;
    const long double offset = static_cast<long double>(*offsetValue) + kPauseOffsetBase;
    const long double gap = std::trunc(offset * ul / (1.0L - ul));
    // Only absurd offsets or utilisations get here; saturate rather than overflow.
    constexpr auto lo = static_cast<long double>(std::numeric_limits<int32_t>::min());
    constexpr auto hi = static_cast<long double>(std::numeric_limits<int32_t>::max());
    if (!(gap >= lo))
        cfg.PauseGap = std::numeric_limits<int32_t>::min();
    else if (!(gap <= hi))
        cfg.PauseGap = std::numeric_limits<int32_t>::max();
    else
        cfg.PauseGap = static_cast<int32_t>(gap);
    return std::nullopt;
}

void ApplyDemoDefaults(TestConfig& cfg) {
    cfg.TestDirection = 0;
    cfg.TestTime = 3600;
    cfg.TxMeditType = kMediaNWay100Full;
    cfg.RxMeditType = kMediaNWay100Full;
    cfg.RxUtil = 10;
    for (int i = 0; i < kStreamCount; ++i) {
        cfg.EnableStream[i] = 1;
        cfg.EnableVLAN[i] = 1;
        cfg.VID[i] = i + 2;
        cfg.CoS[i] = i;
        cfg.PktLen[i] = 64;
        cfg.TxFrameGap[i] = 96;
    }
    cfg.DA = {0x00, 0x80, 0xC8, 0x00, 0x02, 0x01};
    cfg.SA = {0x00, 0x80, 0xC8, 0x00, 0x02, 0x02};
    cfg.NumOfStream = 8;
}

} // namespace qx::app
