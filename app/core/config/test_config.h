// The test configuration block: everything that describes one QoS test, and its derived values.
#pragma once

#include "core/config/error_message.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace qx::app {

inline constexpr int kStreamCount = 8;
inline constexpr int kMacLength = 6;

// Media type codes the configuration uses; any code other than 5 counts as 100 Mb/s.
inline constexpr int32_t kMediaNWay10Full = 5;
inline constexpr int32_t kMediaNWay100Full = 7;

// Arrays of eight are indexed by stream number minus one; addresses by octet, octet 0 first.
// Zero everywhere at process start.
struct TestConfig {
    std::array<uint16_t, kStreamCount> EnableStream{};
    std::array<uint16_t, kStreamCount> EnableVLAN{};
    std::array<int32_t, kStreamCount> VID{};
    std::array<int32_t, kStreamCount> CoS{};
    std::array<int32_t, kStreamCount> PktLen{};        // used as unsigned in arithmetic
    std::array<int32_t, kStreamCount> TxFrameGap{};    // bit times; used as unsigned in arithmetic
    std::array<int32_t, kStreamCount> StreamPktRate{}; // derived, never stored in a file
    std::array<uint8_t, kMacLength> DA{};
    std::array<uint8_t, kMacLength> SA{};
    int32_t TestDirection = 0; // 0: Port A to Port B, 1: Port B to Port A
    int32_t TxMeditType = 0;
    int32_t RxMeditType = 0;
    int32_t RxUtil = 0;   // available utilisation in steps of 5 %
    int32_t PauseGap = 0; // derived, never stored in a file
    uint32_t TestTime = 0;
    uint32_t NumOfStream = 0;

    bool operator==(const TestConfig&) const = default;
};

// Line rate of the transmitting port in bit/s.
double TxLineRate(const TestConfig& cfg);

// Sets StreamPktRate of all eight streams, enabled or not, to the nominal frames per second.
void DeriveStreamPktRate(TestConfig& cfg);

// Sets PauseGap from RxUtil; at 0 % and 100 % it keeps its value. The offset text is read as
// hexadecimal; when it is not, PauseGap is unchanged and the conversion error is returned.
std::optional<ErrorMessage> CalcPauseGap(TestConfig& cfg,
                                         std::string_view pauseOffsetText = "FFFF");

// The configuration used without a tester. Leaves StreamPktRate and PauseGap alone.
void ApplyDemoDefaults(TestConfig& cfg);

} // namespace qx::app
