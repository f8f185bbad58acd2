// The string-to-floating-point conversion used where the user types a number with decimals.
#pragma once

#include "core/config/error_message.h"

#include <optional>
#include <string_view>

namespace qx::app {

// Accepts optional blanks around an optionally signed decimal number with an optional "."
// fraction and an optional exponent ("1.5", "-.5", "2e3", "7."). The decimal separator is
// always "." so that values do not depend on the locale. Hexadecimal, "inf", "nan" and values
// beyond the double range yield no value.
std::optional<double> StrToFloat(std::string_view text);

// Caption "Error", text "'X' is not a valid floating point value".
ErrorMessage FloatConversionError(std::string_view text);

} // namespace qx::app
