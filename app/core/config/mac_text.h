// Text rules of the MAC address control: "00-80-C8-00-02-01", six octets of two hexadecimal
// digits joined by "-".
#pragma once

#include "core/config/error_message.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx::app {

using MacOctets = std::array<uint8_t, 6>;

// The control's character case; its fields and its text follow it.
enum class CharCase { Normal, Upper, Lower };

inline constexpr size_t kMacTextLength = 17;

// Checks a text given to the control, at most its first 17 characters: hexadecimal digits at
// positions 0, 1, 3, 4, ... and "-" at 2, 5, 8, .... On success returns the complete pairs in
// order (converted to `charCase`); a shorter text gives fewer pairs. Otherwise the error
// " <text> is not a valid MAC string." and no pairs.
std::optional<ErrorMessage> CheckMacText(std::string_view text, CharCase charCase,
                                         std::vector<std::string>& pairs);

// The value of one field: its hexadecimal digits, 0 when empty; std::nullopt when it holds
// anything but up to two hexadecimal digits.
std::optional<uint8_t> MacFieldValue(std::string_view field);

// A field takes a text set by the program only when it is exactly two hexadecimal digits.
bool IsMacPair(std::string_view text);

// "%02X-%02X-..." (lower-case digits for a lower-case control).
std::string FormatMacText(const MacOctets& octets, CharCase charCase = CharCase::Upper);

// Octet i is the pair at positions 3i and 3i + 1; anything but a complete address is refused.
std::optional<MacOctets> ParseMacText(std::string_view text);

// An address as users write and paste it, surrounding blanks ignored: "00:80:C8:00:02:01",
// "00-80-C8-00-02-01", "0080.c800.0201" or "0080c8000201"; anything else is refused.
std::optional<MacOctets> ParsePastedMac(std::string_view text);

// Upper or lower case of a text per the control's case; Normal keeps it.
std::string ApplyCharCase(std::string_view text, CharCase charCase);

} // namespace qx::app
