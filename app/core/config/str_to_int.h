// The program's one string-to-integer conversion, shared by every settings file reader.
#pragma once

#include "core/config/error_message.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace qx::app {

// Accepts optional leading blanks (space or tab), an optional sign, then either decimal digits
// or a hexadecimal number with the prefix "0x", "0X" or "$". Nothing may follow the digits.
// Decimal must fit in a signed 32-bit value; hexadecimal may use all 32 bits (0xFFFFFFFF is -1),
// so a value written as a bit pattern reads back unchanged. Anything else yields no value.
std::optional<int32_t> StrToInt(std::string_view text);

// The error a failed conversion reports: caption "Error", text "'X' is not a valid integer value".
// Very long texts are cut in the message so it stays readable.
ErrorMessage IntConversionError(std::string_view text);

// The quoted part of a conversion message: the text itself, or its start and "..." when long.
std::string QuoteForMessage(std::string_view text);

} // namespace qx::app
