// SPDX-License-Identifier: GPL-3.0-or-later
// The hex routines of the CRC module.
#include "compiler/crc.h"

namespace movaldo::compiler {

namespace {

QChar upperHex(QChar c)
{
    return c >= u'a' && c <= u'f' ? QChar(c.unicode() - u'a' + u'A') : c;
}

} // namespace

QString hexDigits(unsigned value, int digits)
{
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    QString out(digits, u'0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        out[i] = QChar(kDigits[value & 0xF]);
    return out;
}

QString UpperHex(QStringView text)
{
    QString out = text.toString();
    for (QChar& c : out)
        c = upperHex(c);
    return out;
}

std::int16_t HexToInt(QStringView text)
{
    // Read as UpperHex would make it, without making the copy.
    const auto at = [&](qsizetype i) { return upperHex(text[i]); };
    qsizetype i = 0;
    if (text.size() >= 2 && ((at(0) == u'0' && at(1) == u'X') || (at(0) == u'H' && at(1) == u'\'')))
        i = 2;
    // Unsigned so that long texts wrap instead of overflowing; the result is the low 16 bits.
    std::uint16_t value = 0;
    for (; i < text.size(); ++i) {
        const QChar c = at(i);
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
    QString out;
    out.reserve(record.size() + 4);
    out += record.first(std::min<qsizetype>(1, record.size()));
    out += hexDigits(unsigned(count), 2);
    if (record.size() > 3)
        out += record.sliced(3);
    out += hexDigits(unsigned((256 - ((count + sum) % 256)) % 256), 2);
    for (QChar& c : out)
        c = upperHex(c);
    return out;
}

} // namespace movaldo::compiler
