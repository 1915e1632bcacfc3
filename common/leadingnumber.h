// SPDX-License-Identifier: GPL-3.0-or-later
// LeadingNumber: the value of the number at the start of a text, and its use as a
// signed 16-bit integer (rounded half to even, or "does not fit").
#pragma once

#include <cstdint>
#include <optional>
#include <QStringView>

namespace movaldo::common {

// Blanks, tabs and line feeds are skipped wherever they stand (" 1 2" reads 12). Then an
// optional sign and a decimal number with "." and an optional exponent, or "&H" hex / "&O"
// octal. A text with no number reads 0. Never NaN; a value too large for a double is ±inf.
double LeadingNumber(QStringView text);

// The nearest integer, a value exactly halfway going to the even neighbour; nullopt when it
// does not fit a signed 16-bit integer (infinities included).
std::optional<std::int16_t> toInt16(double value);

// LeadingNumber(text) used as a signed 16-bit integer.
inline std::optional<std::int16_t> leadingInt16(QStringView text)
{
    return toInt16(LeadingNumber(text));
}

} // namespace movaldo::common
