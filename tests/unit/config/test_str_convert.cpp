// The shared text-to-number conversions and the decimal rounding the converter's lists rely on.
#include "core/config/float_format.h"
#include "core/config/str_to_float.h"
#include "core/config/str_to_int.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace qx::app;
using namespace std::string_literals;

namespace {

// One row of the table: the text and the value StrToInt must give, nullopt meaning the text is
// refused.
struct IntCase {
    std::string text;
    std::optional<int32_t> value;
};

// A sign, leading whitespace, any number of leading zeros and a "0x", "0X" or "$" prefix are
// accepted; trailing whitespace, a second sign, a sign after the prefix, an empty prefix and a
// non-ASCII digit are not.
TEST(StrToInt, FollowsThePlatformRules) {
    // Decimal text must fit int32 exactly, while hex up to 32 bits is read as a bit pattern:
    // "0xFFFFFFFF" gives -1 and "0x80000000" the minimum, but "0x100000000" needs 33 bits and
    // fails. The "1\0"s row uses the string suffix so the NUL stays in the two-character text; a
    // plain "1\0" would be just "1".
    const IntCase cases[] = {
        {"0", 0},
        {"42", 42},
        {"   42", 42},
        {"\t7", 7},
        {"+5", 5},
        {"-17", -17},
        {"007", 7},
        {std::string(1000, '0') + "1", 1},
        {"0x1F", 31},
        {"0X1f", 31},
        {"$ff", 255},
        {"-0x10", -16},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<int32_t>::min()},
        {"0x7FFFFFFF", 2147483647},
        {"0xFFFFFFFF", -1}, // hex carries a 32-bit pattern
        {"0x80000000", std::numeric_limits<int32_t>::min()},
        // Not integers:
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"0x100000000", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"12 ", std::nullopt},
        {"1 2", std::nullopt},
        {"- 1", std::nullopt},
        {"--1", std::nullopt},
        {"+-1", std::nullopt},
        {"0x", std::nullopt},
        {"$", std::nullopt},
        {"-", std::nullopt},
        {"x10", std::nullopt},
        {"0x-1", std::nullopt},
        {"0xG", std::nullopt},
        {"1.5", std::nullopt},
        {"abc", std::nullopt},
        {"1\0"s, std::nullopt},
        {"\xd9\xa1", std::nullopt}, // a non-ASCII digit
    };
    // The text is streamed into the failure message so a failing row names itself.
    for (const IntCase& c : cases)
        EXPECT_EQ(StrToInt(c.text), c.value) << "text '" << c.text << "'";
}

// The message quotes the text; longer than 64 characters, only the first 64 are kept and "..." is
// added, as the 5000-digit case shows.
TEST(StrToInt, ErrorNamesTheTextAndCutsLongOnes) {
    EXPECT_EQ(IntConversionError("abc"),
              (ErrorMessage{"Error", "'abc' is not a valid integer value"}));
    const ErrorMessage e = IntConversionError(std::string(5000, '7'));
    EXPECT_EQ(e.text, "'" + std::string(64, '7') + "...' is not a valid integer value");
}

// Only decimal notation with an optional fraction and exponent is accepted, with surrounding
// spaces allowed; hex, "inf", "nan", a comma, a second dot, a missing mantissa or exponent digit
// and an out-of-range 1e400 are refused.
TEST(StrToFloat, AcceptsDecimalNumbersOnly) {
    const std::pair<std::string, std::optional<double>> cases[] = {
        {"1.5", 1.5},
        {" 2 ", 2.0},
        {"-.5", -0.5},
        {"7.", 7.0},
        {"1e3", 1000.0},
        {"1E+3", 1000.0},
        {"+4", 4.0},
        {"2.5e-1", 0.25},
        {"", std::nullopt},
        {".", std::nullopt},
        {"e5", std::nullopt},
        {"1e", std::nullopt},
        {"0x10", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1,5", std::nullopt},
        {"1.5.2", std::nullopt},
        {"1e400", std::nullopt},
        {"- 1", std::nullopt},
        {"1 2", std::nullopt},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(StrToFloat(text), value) << "text '" << text << "'";
    EXPECT_EQ(FloatConversionError("x").text, "'x' is not a valid floating point value");
}

// Halves round away from zero: 0.125 gives "0.13" and ±2.5 gives "±3", but 1.005 gives "1.00"
// because its double lies below the half. A negative value that rounds to zero prints without a
// sign. Past 15 significant digits zeros are printed, so 123456789012345678 becomes
// "123456789012346000"; NaN and infinities print in capitals.
TEST(FloatFormat, FixedRoundsHalvesAwayFromZeroWithin15Digits) {
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {0.125, 2, "0.13"},
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {1.005, 2, "1.00"}, // the double is just below 1.005
        {148809.52380952382, 1, "148809.5"},
        {99.999, 2, "100.00"},
        {-0.0001, 2, "0.00"},
        {0, 3, "0.000"},
        {123456789012345678.0, 0, "123456789012346000"},
        {0.000000096, 10, "0.0000000960"},
        {std::nan(""), 1, "NAN"},
        {-INFINITY, 0, "-INF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFixed(c.value, c.decimals), c.text) << c.value << " with " << c.decimals;
    // RoundToDecimals gives the rounded double itself, not text.
    EXPECT_EQ(RoundToDecimals(148809.52380952382, 1), 148809.5);
    EXPECT_EQ(RoundToDecimals(96.00010752, 0), 96.0);
}

// Keeping 15 significant digits turns binary noise into the intended value: 319.9999999999999
// becomes 320 and 131.36842105263156 becomes 131.368421052632; a half still rounds away from zero
// (-2.5 to one digit is -3).
TEST(FloatFormat, FifteenSignificantDigitsAbsorbNoise) {
    EXPECT_EQ(RoundToSignificant(319.9999999999999, 15), 320.0);
    EXPECT_EQ(RoundToSignificant(12864.000000000013, 15), 12864.0);
    EXPECT_EQ(RoundToSignificant(131.36842105263156, 15), 131.368421052632);
    EXPECT_EQ(RoundToSignificant(-2.5, 1), -3.0);
}

// FormatOwnDecimals writes no exponent and no trailing zeros, and 1e-11 is printed as "0".
TEST(FloatFormat, OwnDecimalsAndGeneralNotation) {
    EXPECT_EQ(FormatOwnDecimals(0.96), "0.96");
    EXPECT_EQ(FormatOwnDecimals(1280), "1280");
    EXPECT_EQ(FormatOwnDecimals(96.0000172032), "96.0000172032");
    EXPECT_EQ(FormatOwnDecimals(9.6e-8), "0.000000096");
    EXPECT_EQ(FormatOwnDecimals(1e-11), "0");

    // General notation switches to "E" with an unpadded exponent once the exponent reaches 15 or
    // drops below -4: 1e14 stays plain and 1e15 is "1E15", 0.0001 stays plain and 0.00001 is
    // "1E-5"; 2/3 shows 15 significant digits.
    const std::pair<double, const char*> general[] = {
        {148809.5, "148809.5"},
        {95.45, "95.45"},
        {0, "0"},
        {-3.25, "-3.25"},
        {1e14, "100000000000000"},
        {1e15, "1E15"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {1.5e-7, "1.5E-7"},
        {2.0 / 3, "0.666666666666667"},
        {INFINITY, "INF"},
    };
    for (const auto& [value, text] : general)
        EXPECT_EQ(FormatGeneral(value), text) << value;
}

} // namespace
