/*
 * Converts typed decimal numbers to double in two passes. A hand-written scan accepts only the
 * plain decimal grammar, then std::from_chars converts the text it has already checked.
 * QuoteForMessage, shared with the integer conversion, shortens long text in the error.
 */
#include "core/config/str_to_float.h"

#include "core/config/str_to_int.h"

#include <charconv>
#include <cmath>
#include <string>

namespace qx::app {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::optional<double> StrToFloat(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    // Only spaces and tabs are trimmed; a newline at either end is left in and fails the grammar.
    std::string_view s = text.substr(begin, end - begin);

    // Check the grammar ourselves: from_chars alone would accept "inf", "nan" and hex forms.
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    // from_chars gets the text after the sign because it refuses a leading '+'; the sign is
    // applied to the result instead.
    const size_t numberStart = i;
    size_t digits = 0;
    while (i < s.size() && isDigit(s[i])) {
        ++i;
        ++digits;
    }
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i])) {
            ++i;
            ++digits;
        }
    }
    // Digits on either side of the point count, so ".5" and "7." pass while "." and "-" alone do
    // not.
    if (digits == 0)
        return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        // An exponent needs at least one digit, so "2e" and "2e+" are refused.
        if (i == s.size() || !isDigit(s[i]))
            return std::nullopt;
        while (i < s.size() && isDigit(s[i]))
            ++i;
    }
    if (i != s.size())
        return std::nullopt;

    double value = 0;
    const char* first = s.data() + numberStart;
    const char* last = s.data() + s.size();
    const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
    // A value beyond the double range, such as "1e999", makes from_chars report
    // result_out_of_range, so no value is returned.
    if (ec != std::errc() || ptr != last || !std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

ErrorMessage FloatConversionError(std::string_view text) {
    return {"Error", "'" + QuoteForMessage(text) + "' is not a valid floating point value"};
}

} // namespace qx::app
