/*
 * Checks, parses and formats the dash-separated MAC text of the address control, and the looser
 * forms users paste. Each parser tests a character with isHex before hexValue turns it into a
 * number. CheckMacText splits the text into case-converted pairs for the control's fields.
 * ParseMacText and ParsePastedMac give six octets, and FormatMacText turns octets back into the
 * 17-character text.
 */
#include "core/config/mac_text.h"

#include "core/config/str_to_int.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace qx::app {

namespace {

bool isHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Callers pass only characters that isHex accepted; 'C' and 'c' both give 12 through the
// lower-case branch.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    return std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
}

} // namespace

std::string ApplyCharCase(std::string_view text, CharCase charCase) {
    std::string out(text);
    for (char& c : out) {
        if (charCase == CharCase::Upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        else if (charCase == CharCase::Lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

std::optional<ErrorMessage> CheckMacText(std::string_view text, CharCase charCase,
                                         std::vector<std::string>& pairs) {
    pairs.clear();
    // Only the first 17 characters count, so a longer text is checked only up to the end of a full
    // address and its tail is ignored.
    const size_t n = std::min(text.size(), kMacTextLength);
    std::string pair;
    for (size_t i = 0; i < n; ++i) {
        const char c = text[i];
        // Position modulo 3 picks the expected kind: remainders 0 and 1 are digits and 2 is the
        // dash, so in "00-8" positions 0, 1 and 3 are digits and 2 is '-'.
        const bool ok = i % 3 < 2 ? isHex(c) : c == '-';
        if (!ok) {
            // The whole text is named, as the user typed or loaded it.
            pairs.clear();
            return ErrorMessage{"Error",
                                " " + QuoteForMessage(text) + " is not a valid MAC string."};
        }
        if (i % 3 < 2)
            pair += c;
        // A pair is pushed as soon as its second digit arrives, so "00-80-C" yields "00" and "80"
        // and drops the lone "C".
        if (pair.size() == 2) {
            pairs.push_back(ApplyCharCase(pair, charCase));
            pair.clear();
        }
    }
    return std::nullopt;
}

std::optional<uint8_t> MacFieldValue(std::string_view field) {
    if (field.size() > 2)
        return std::nullopt;
    // An empty field leaves v at 0, and at most two digits reach at most 255, so the cast keeps
    // every bit.
    int v = 0;
    for (char c : field) {
        if (!isHex(c))
            return std::nullopt;
        v = v * 16 + hexValue(c);
    }
    return static_cast<uint8_t>(v);
}

bool IsMacPair(std::string_view text) {
    return text.size() == 2 && isHex(text[0]) && isHex(text[1]);
}

std::string FormatMacText(const MacOctets& octets, CharCase charCase) {
    char buf[kMacTextLength + 1];
    const char* format = charCase == CharCase::Lower ? "%02x-%02x-%02x-%02x-%02x-%02x"
                                                     : "%02X-%02X-%02X-%02X-%02X-%02X";
    // Six pairs and five dashes fill exactly 17 characters, leaving the last byte of buf for the
    // terminator.
    std::snprintf(buf, sizeof buf, format, octets[0], octets[1], octets[2], octets[3], octets[4],
                  octets[5]);
    return buf;
}

std::optional<MacOctets> ParseMacText(std::string_view text) {
    if (text.size() != kMacTextLength)
        return std::nullopt;
    MacOctets octets{};
    for (size_t i = 0; i < octets.size(); ++i) {
        // Dashes sit at 2, 5, 8, 11 and 14, just before each pair after the first; for i = 1 that
        // is text[2].
        if (i > 0 && text[3 * i - 1] != '-')
            return std::nullopt;
        const std::string_view pair = text.substr(3 * i, 2);
        if (!IsMacPair(pair))
            return std::nullopt;
        octets[i] = static_cast<uint8_t>(hexValue(pair[0]) * 16 + hexValue(pair[1]));
    }
    return octets;
}

std::optional<MacOctets> ParsePastedMac(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    // The digits, with a separator allowed only where its form puts one.
    std::string digits;
    // In the colon or dash form the character at position 2 fixes the separator and every position
    // with i % 3 == 2 must repeat it, so a text mixing ':' and '-' is refused.
    if (text.size() == kMacTextLength && (text[2] == ':' || text[2] == '-')) {
        for (size_t i = 0; i < text.size(); ++i) {
            if (i % 3 == 2 ? text[i] != text[2] : !isHex(text[i]))
                return std::nullopt;
            if (i % 3 != 2)
                digits += text[i];
        }
    } else if (text.size() == 14) {
        // The dotted form is three groups of four digits with dots at 4 and 9.
        for (size_t i = 0; i < text.size(); ++i) {
            if (i % 5 == 4 ? text[i] != '.' : !isHex(text[i]))
                return std::nullopt;
            if (i % 5 != 4)
                digits += text[i];
        }
    } else if (text.size() == 12) {
        for (char c : text)
            if (!isHex(c))
                return std::nullopt;
        digits = text;
    } else {
        return std::nullopt;
    }
    // digits now holds exactly twelve hexadecimal characters, so octet i comes from digits 2i and
    // 2i + 1; "0080c8000201" gives 0x00, 0x80, 0xC8, 0x00, 0x02, 0x01.
    MacOctets octets{};
    for (size_t i = 0; i < octets.size(); ++i)
        octets[i] =
            static_cast<uint8_t>(hexValue(digits[2 * i]) * 16 + hexValue(digits[2 * i + 1]));
    return octets;
}

} // namespace qx::app
