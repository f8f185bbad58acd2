/*
 * Parses integers for the settings readers and builds the messages for failed conversions.
 * StrToInt scans sign, base prefix and digits itself, adding up the magnitude in 64 bits and
 * checking it against a limit for the base after every digit. It then forms the 32-bit result by
 * two's complement. QuoteForMessage caps the quoted text at kMaxQuoted characters in both integer
 * and floating-point errors.
 */
#include "core/config/str_to_int.h"

#include <string>

namespace qx::app {

namespace {

constexpr size_t kMaxQuoted = 64;

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // -1 marks a character that is no hexadecimal digit; the caller then refuses the whole text.
    return -1;
}

} // namespace

std::optional<int32_t> StrToInt(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    // Empty text, only blanks and a sign, or a prefix with no digits ("0x", "$") is refused here.
    if (i == text.size())
        return std::nullopt;
    // Decimal allows magnitude up to 2^31 (for the negative end); hex up to 2^32 - 1.
    const uint64_t limit = base == 16 ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int d = base == 16 ? hexDigit(text[i])
                                 : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (d < 0)
            return std::nullopt;
        magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
        // Checking after every digit keeps magnitude far inside 64 bits: before the check it is at
        // most (2^32 - 1) * 16 + 15.
        if (magnitude > limit)
            return std::nullopt;
    }
    // Two's complement of the 32-bit pattern, so hex keeps its bits and "-2147483648" works.
    uint32_t bits = static_cast<uint32_t>(magnitude);
    if (negative)
        bits = ~bits + 1u;
    return static_cast<int32_t>(bits);
}

std::string QuoteForMessage(std::string_view text) {
    if (text.size() <= kMaxQuoted)
        return std::string(text);
    // A text of 100 characters is quoted as its first 64 followed by "...".
    return std::string(text.substr(0, kMaxQuoted)) + "...";
}

ErrorMessage IntConversionError(std::string_view text) {
    return {"Error", "'" + QuoteForMessage(text) + "' is not a valid integer value"};
}

} // namespace qx::app
