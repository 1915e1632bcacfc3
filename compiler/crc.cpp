// SPDX-License-Identifier: GPL-3.0-or-later
// The hex routines of the CRC module.
#include "compiler/crc.h"

namespace movaldo::compiler {

namespace {

QString hexByte(int value)
{
    return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QString UpperHex(QStringView text)
{
    QString out = text.toString();
    for (QChar& c : out) {
        if (c >= u'a' && c <= u'f')
            c = QChar(c.unicode() - u'a' + u'A');
    }
    return out;
}

std::int16_t HexToInt(QStringView text)
{
    const QString upper = UpperHex(text);
    qsizetype i = 0;
    if (upper.startsWith(u"0X") || upper.startsWith(u"H'"))
        i = 2;
    // Unsigned so that long texts wrap instead of overflowing; the result is the low 16 bits.
    std::uint16_t value = 0;
    for (; i < upper.size(); ++i) {
        const QChar c = upper[i];
        if (c == u'\'' || c == u' ' || c == u'H')
            break;
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c.unicode() - u'0';
        else if (c >= u'A' && c <= u'F')
            digit = c.unicode() - u'A' + 10;
        else
            break; // the value before this character
        value = static_cast<std::uint16_t>(value * 16 + digit);
    }
    return static_cast<std::int16_t>(value);
}

QString FinishRecord(QStringView record)
{
    int sum = 0;
    int pairs = 0;
    for (qsizetype i = 3; i < record.size(); i += 2) {
        sum += HexToInt(record.sliced(i, std::min<qsizetype>(2, record.size() - i)));
        ++pairs;
    }
    const int count = std::max(0, pairs - 3);
    // A record too short to hold its count field gets one: the mark, the count, the rest.
    QString out = record.first(std::min<qsizetype>(1, record.size())).toString();
    out += hexByte(count);
    if (record.size() > 3)
        out += record.sliced(3);
    out += hexByte((256 - ((count + sum) % 256)) % 256);
    return UpperHex(out);
}

} // namespace movaldo::compiler
