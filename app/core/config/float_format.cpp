/*
 * Rounds and prints doubles by working on a decimal digit string instead of binary arithmetic.
 * decompose turns a finite double into 17 significant digits and an exponent. roundAt cuts those
 * digits to a count, rounding halves up in magnitude. fixedText lays the rounded digits out around
 * the decimal point, and the public functions choose the digit count and the layout. The Round
 * functions print, round and parse the text back, so they return the double nearest the rounded
 * decimal.
 */
#include "core/config/float_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qx::app {

namespace {

// Digit cap for FormatFixed and FormatGeneral; RoundToSignificant takes its own count.
constexpr int kSignificant = 15;

// value = 0.d1 d2 d3 ... x 10^exponent; no digits means zero.
struct Decimal {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

// Seventeen significant digits identify any double; rounding starts from those.
Decimal decompose(double value) {
    Decimal d;
    // Zero returns with no digits but may keep a set sign bit; fixedText prints no "-" without
    // digits.
    d.negative = std::signbit(value);
    if (value == 0)
        return d;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.16e", std::fabs(value)); // "d.dddddddddddddddde+XX"
    // For 123.0 the text is "1.2300000000000000e+02": the first digit and the 16 after the point
    // give "12300000000000000", and the exponent after the "e" (its sign at index 19) plus one
    // gives 3, that is 0.123 x 10^3.
    d.digits.assign(1, buf[0]);
    d.digits.append(buf + 2, 16);
    d.exponent = std::atoi(buf + 19) + 1;
    return d;
}

void trimZeros(Decimal& d) {
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
}

// Keeps the first `keep` digits, rounding halves away from zero.
void roundAt(Decimal& d, int keep) {
    if (keep < static_cast<int>(d.digits.size())) {
        // keep < 0 puts the first digit two or more places past the last kept one, so the value
        // rounds to zero.
        if (keep < 0) {
            d.digits.clear();
        } else {
            // keep == 0 still rounds: FormatFixed(0.06, 1) has digits "59999999999999998",
            // exponent -1, keep 0; the '5' rounds up, the carry finds no digit, and "1" is
            // inserted with exponent 0, giving 0.1.
            const bool up = d.digits[keep] >= '5';
            d.digits.resize(keep);
            if (up) {
                int i = keep - 1;
                while (i >= 0 && d.digits[i] == '9')
                    d.digits[i--] = '0';
                if (i < 0) {
                    d.digits.insert(d.digits.begin(), '1');
                    ++d.exponent;
                } else {
                    ++d.digits[i];
                }
            }
        }
    }
    // Runs even when nothing was cut, so the digits end in a nonzero digit or are empty.
    trimZeros(d);
}

std::string fixedText(const Decimal& d, int decimals) {
    std::string s;
    // A value that rounded to zero prints without "-": -0.001 with 2 decimals gives "0.00".
    if (!d.digits.empty() && d.negative)
        s += '-';
    // Positions before or past the digit string read as '0', which pads both the integer part and
    // the decimals.
    auto digitAt = [&d](int pos) {
        return pos >= 0 && pos < static_cast<int>(d.digits.size()) ? d.digits[pos] : '0';
    };
    if (d.exponent <= 0 || d.digits.empty())
        s += '0';
    else
        for (int p = 0; p < d.exponent; ++p)
            s += digitAt(p);
    if (decimals > 0) {
        s += '.';
        for (int k = 0; k < decimals; ++k)
            s += digitAt(d.exponent + k);
    }
    return s;
}

const char* nonFinite(double value) {
    if (std::isnan(value))
        return "NAN";
    return value < 0 ? "-INF" : "INF";
}

double parse(const std::string& text) {
    double v = 0;
    const char* first = text.data();
    bool negative = false;
    if (!text.empty() && text[0] == '-') {
        negative = true;
        ++first;
    }
    // Text that does not convert leaves v at 0.
    std::from_chars(first, text.data() + text.size(), v);
    return negative ? -v : v;
}

} // namespace

std::string FormatFixed(double value, int decimals) {
    if (!std::isfinite(value))
        return nonFinite(value);
    decimals = std::max(decimals, 0);
    Decimal d = decompose(value);
    // Keeps the integer digits plus the decimals, at most 15: 123.456 with 2 decimals has exponent
    // 3, so 5 digits "12346" print as "123.46".
    roundAt(d, std::min(kSignificant, d.exponent + decimals));
    return fixedText(d, decimals);
}

double RoundToDecimals(double value, int decimals) {
    if (!std::isfinite(value))
        return value;
    return parse(FormatFixed(value, decimals));
}

double RoundToSignificant(double value, int digits) {
    if (!std::isfinite(value) || value == 0)
        return value;
    Decimal d = decompose(value);
    roundAt(d, std::clamp(digits, 1, 17));
    if (d.digits.empty())
        return 0;
    const std::string text =
        (d.negative ? "-0." : "0.") + d.digits + "e" + std::to_string(d.exponent);
    return parse(text);
}

std::string FormatOwnDecimals(double value) {
    std::string s = FormatFixed(value, 10);
    // Only text with a '.' loses trailing zeros, so "100" keeps its zeros.
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.')
            s.pop_back();
    }
    return s;
}

std::string FormatGeneral(double value) {
    if (!std::isfinite(value))
        return nonFinite(value);
    Decimal d = decompose(value);
    roundAt(d, kSignificant);
    if (d.digits.empty())
        return "0";
    const int x = d.exponent - 1; // exponent of the d.ddd form
    // 1.5e-7 has digits "15" and exponent -6, so x is -7 and it prints "1.5E-7"; 1E15 has x 15.
    if (x < -4 || x >= kSignificant) {
        std::string s = d.negative ? "-" : "";
        s += d.digits[0];
        if (d.digits.size() > 1)
            s += "." + d.digits.substr(1);
        return s + "E" + std::to_string(x);
    }
    // The decimals are the digits past the point: 0.00012 has digits "12" and exponent -3, so 5
    // decimals print "0.00012".
    return fixedText(d, std::max(0, static_cast<int>(d.digits.size()) - d.exponent));
}

} // namespace qx::app
