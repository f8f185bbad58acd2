// Decimal rounding and printing of doubles with at most 15 significant digits, halves away from
// zero, independent of the locale (always "."). Non-finite values print as "NAN", "INF", "-INF".
#pragma once

#include <string>

namespace qx::app {

// Fixed notation with exactly `decimals` decimals; digits beyond the 15th significant one are 0.
std::string FormatFixed(double value, int decimals);

// FormatFixed parsed back: the value "rounded to d decimals".
double RoundToDecimals(double value, int decimals);

// The value rounded to `digits` significant digits (1..17).
double RoundToSignificant(double value, int digits);

// Fixed notation with at most 10 decimals and no trailing zeros (no "." when none remain).
std::string FormatOwnDecimals(double value);

// Shortest form with 15 significant digits: fixed notation, or "1.5E-7" style below 1E-4 and
// from 1E15 up.
std::string FormatGeneral(double value);

} // namespace qx::app
