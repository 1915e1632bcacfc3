// SPDX-License-Identifier: GPL-3.0-or-later
// The hex routines of the CRC module: a record's byte count and checksum, reading a
// hexadecimal number from text, and upper-casing the hex letters.
#pragma once

#include <cstdint>
#include <QString>
#include <QStringView>

namespace movaldo::compiler {

// One record line without its CR LF (":" count address type data) with the count field
// rewritten (pairs after the count minus three, never below 0, low 8 bits), the checksum
// appended and a to f upper-cased. Pieces that are not hex count as their leading hex digits
// or 0, so an unpatched "**" counts as the byte 0.
QString FinishRecord(QStringView record);

// The hexadecimal number at the start of the text, after an optional "0X" or "H'" prefix
// (upper case only); "'", a blank or "H" ends it, any other non-hex character ends it too.
// Kept in 16 bits as the low 16 bits of the value, read as signed.
std::int16_t HexToInt(QStringView text);

// The text with "a" to "f" upper-cased and every other character left alone.
QString UpperHex(QStringView text);

// The low 4 × digits bits of value as upper-case hexadecimal digits with leading zeros.
QString hexDigits(unsigned value, int digits);

} // namespace movaldo::compiler
