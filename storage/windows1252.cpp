// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/windows1252.h"

#include <array>

namespace movaldo::storage {

namespace {

// Bytes 0x80..0x9F; the undefined ones keep their own code (U+0081 and so on).
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Characters below 0x80 and from 0xA0 to 0xFF are their own byte. The others are searched for in
// the table that decoding indexes, so the two directions cannot disagree: U+20AC stands at index 0
// and gives 0x80.
std::optional<char> byteFor(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    for (std::size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] == c)
            return char(0x80 + i);
    }
    return std::nullopt;
}

} // namespace

QString decodeWindows1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Where char is signed, 0x80 and above would be negative and miss the range test below.
        const auto b = static_cast<uchar>(bytes[i]);
        out[i] = (b >= 0x80 && b < 0xA0) ? QChar(kHigh[b - 0x80]) : QChar(b);
    }
    return text;
}

std::optional<QByteArray> encodeWindows1252(QStringView text, qsizetype* badOffset)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Offsets count UTF-16 units, so a character stored as a surrogate pair fails at its first
        // half.
        const std::optional<char> b = byteFor(text[i].unicode());
        // One character without a byte drops the whole result; `badOffset` is written only in this
        // case.
        if (!b) {
            if (badOffset)
                *badOffset = i;
            return std::nullopt;
        }
        bytes[i] = *b;
    }
    return bytes;
}

} // namespace movaldo::storage
