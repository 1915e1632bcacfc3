// SPDX-License-Identifier: GPL-3.0-or-later
// The shared number reader of every text box and program line.
#include "common/leadingnumber.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace movaldo::common {

namespace {

bool isSkipped(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n';
}

// The text with every blank, tab and line feed removed, as plain Latin-1 bytes; a character
// beyond Latin-1 cannot continue a number, so it becomes a byte that never does.
std::string compact(QStringView text)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (const QChar c : text) {
        if (isSkipped(c))
            continue;
        out.push_back(c.unicode() < 128 ? static_cast<char>(c.unicode()) : '\x01');
    }
    return out;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

double radixNumber(const std::string& s, std::size_t i, int radix)
{
    double value = 0;
    for (; i < s.size(); ++i) {
        int digit = -1;
        const char c = s[i];
        if (isDigit(c))
            digit = c - '0';
        else if (radix == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (radix == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0 || digit >= radix)
            break;
        value = value * radix + digit;
    }
    return value;
}

// The common case, a whole number of a few digits ("200", " 7"), read straight from the
// text; nullopt whenever the full reading is needed (a point, an exponent, "&", no digit, a
// value a double might not hold exactly), so both always agree.
std::optional<double> plainInteger(QStringView text)
{
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (i < text.size() && isSkipped(text[i]))
            ++i;
    };
    skipBlanks();
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    std::uint64_t value = 0;
    int digits = 0;
    for (;; ++i) {
        skipBlanks();
        if (i == text.size())
            break;
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            break;
        if (++digits > 18)
            return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    if (digits == 0 || value > (std::uint64_t(1) << 53))
        return std::nullopt;
    if (i < text.size()) {
        const char16_t c = text[i].unicode();
        if (c == u'.' || c == u'e' || c == u'E' || c == u'd' || c == u'D')
            return std::nullopt;
    }
    const double magnitude = double(value);
    return negative ? -magnitude : magnitude;
}

} // namespace

double LeadingNumber(QStringView text)
{
    if (const auto value = plainInteger(text))
        return *value;
    const std::string s = compact(text);
    if (s.size() >= 2 && s[0] == '&') {
        if (s[1] == 'H' || s[1] == 'h')
            return radixNumber(s, 2, 16);
        if (s[1] == 'O' || s[1] == 'o')
            return radixNumber(s, 2, 8);
        return 0;
    }

    // Take the longest prefix of the form [sign] digits [. digits] [(E|D) [sign] digits].
    std::size_t i = 0;
    std::string number;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        number.push_back(s[i++]);
    bool anyDigit = false;
    while (i < s.size() && isDigit(s[i])) {
        number.push_back(s[i++]);
        anyDigit = true;
    }
    if (i < s.size() && s[i] == '.') {
        number.push_back(s[i++]);
        while (i < s.size() && isDigit(s[i])) {
            number.push_back(s[i++]);
            anyDigit = true;
        }
    }
    if (!anyDigit)
        return 0;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
        std::size_t j = i + 1;
        std::string exponent = "e";
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            exponent.push_back(s[j++]);
        const std::size_t digitsStart = j;
        while (j < s.size() && isDigit(s[j]) && j - digitsStart < 6)
            exponent.push_back(s[j++]);
        // More than six exponent digits: the value is zero or infinite either way.
        const bool huge = j < s.size() && isDigit(s[j]);
        if (j > digitsStart) {
            if (huge) {
                const bool negativeExponent = exponent.size() > 1 && exponent[1] == '-';
                const bool negative = number[0] == '-';
                if (negativeExponent)
                    return 0;
                const double zeroTest = std::strtod(number.c_str(), nullptr);
                if (zeroTest == 0)
                    return 0;
                return negative ? -std::numeric_limits<double>::infinity()
                                : std::numeric_limits<double>::infinity();
            }
            number += exponent;
        }
    }
    // strtod follows the C locale; nothing here changes it, so "." is the decimal point.
    const double value = std::strtod(number.c_str(), nullptr);
    return std::isnan(value) ? 0 : value;
}

std::optional<std::int16_t> toInt16(double value)
{
    // A whole number in range, the usual case, needs no rounding (nearbyint is slow).
    if (value >= -32768.0 && value <= 32767.0 && value == double(int(value)))
        return static_cast<std::int16_t>(value);
    if (!std::isfinite(value))
        return std::nullopt;
    const double rounded = std::nearbyint(value); // default rounding: half to even
    if (rounded < -32768.0 || rounded > 32767.0)
        return std::nullopt;
    return static_cast<std::int16_t>(rounded);
}

} // namespace movaldo::common
