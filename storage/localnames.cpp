// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/localnames.h"

#include <QFile>
#ifdef Q_OS_WIN
#include <QCoreApplication>
#endif

namespace movaldo::storage {

namespace {

#ifndef Q_OS_WIN
// Outside Windows, bytes are split into runs of well-formed UTF-8, which go to the given decoder,
// and stray bytes, which become this base plus the byte. Encoding cuts the text at those
// characters and restores the bytes. The round trip needs utf8Length() to accept only what the
// decoder turns into real characters, and isKeptByte() to match just what decoding adds. On
// Windows both directions are plain conversions.
constexpr char16_t kKeptByte = 0xDC00;

// The length of the well-formed UTF-8 sequence at `i`, or 0 (overlong forms, surrogates and
// codes beyond U+10FFFF are not well-formed).
qsizetype utf8Length(QByteArrayView b, qsizetype i)
{
    const auto at = [&](qsizetype k) { return static_cast<uchar>(b[k]); };
    // False past the end as well, so a sequence cut short by the end of the input counts as
    // malformed.
    const auto cont = [&](qsizetype k, uchar lo = 0x80, uchar hi = 0xBF) {
        return k < b.size() && at(k) >= lo && at(k) <= hi;
    };
    const uchar c = at(i);
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        return cont(i + 1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        // After E0 a second byte below A0 would be overlong; after ED one above 9F would be a
        // surrogate. So ED B2 80, the form of U+DC80 itself, is kept as three stray bytes and not
        // mistaken for a kept 80.
        const uchar lo = c == 0xE0 ? 0xA0 : 0x80;
        const uchar hi = c == 0xED ? 0x9F : 0xBF;
        return cont(i + 1, lo, hi) && cont(i + 2) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        const uchar lo = c == 0xF0 ? 0x90 : 0x80;
        const uchar hi = c == 0xF4 ? 0x8F : 0xBF;
        return cont(i + 1, lo, hi) && cont(i + 2) && cont(i + 3) ? 4 : 0;
    }
    return 0;
}

// Bytes below 0x80 always decode, so kept ones lie in U+DC80..U+DCFF. `i` must be a valid index.
bool isKeptByte(QStringView s, qsizetype i)
{
    const char16_t c = s[i].unicode();
    // A low surrogate after a high one is half of a character, not a kept byte.
    return c >= kKeptByte + 0x80 && c <= kKeptByte + 0xFF &&
           (i == 0 || !s[i - 1].isHighSurrogate());
}

#endif

// For "caf\xe9.aut", E9 needs a continuation byte but meets a dot: "caf" is flushed, U+DCE9 added,
// and the run restarts at the dot for the last flush.
template <typename Decode> QString decodeKeeping(QByteArrayView bytes, Decode decode)
{
#ifdef Q_OS_WIN
    return decode(bytes.toByteArray());
#else
    QString out;
    qsizetype run = 0;
    qsizetype i = 0;
    const auto flush = [&] {
        if (i > run)
            out += decode(bytes.sliced(run, i - run).toByteArray());
    };
    while (i < bytes.size()) {
        const qsizetype n = utf8Length(bytes, i);
        if (n > 0) {
            i += n;
            continue;
        }
        flush();
        out += QChar(char16_t(kKeptByte + static_cast<uchar>(bytes[i])));
        run = ++i;
    }
    flush();
    return out;
#endif
}

template <typename Encode> QByteArray encodeKeeping(QStringView text, Encode encode)
{
#ifdef Q_OS_WIN
    return encode(text.toString());
#else
    QByteArray out;
    qsizetype run = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isKeptByte(text, i))
            continue;
        if (i > run)
            out += encode(text.sliced(run, i - run).toString());
        // The reverse step: U+DCE9 less 0xDC00 is E9 again.
        out += char(text[i].unicode() - kKeptByte);
        run = i + 1;
    }
    if (text.size() > run)
        out += encode(text.sliced(run).toString());
    return out;
#endif
}

} // namespace

QString localText(QByteArrayView bytes)
{
    return decodeKeeping(bytes, [](const QByteArray& b) { return QString::fromLocal8Bit(b); });
}

QByteArray localBytes(QStringView text)
{
    return encodeKeeping(text, [](const QString& s) { return s.toLocal8Bit(); });
}

QString fileNameFromNative(const QByteArray& name)
{
    return decodeKeeping(name, [](const QByteArray& b) { return QFile::decodeName(b); });
}

QByteArray nativeFileName(const QString& name)
{
    return encodeKeeping(name, [](const QString& s) { return QFile::encodeName(s); });
}

QStringList commandLineArguments(int argc, const char* const* argv)
{
#ifdef Q_OS_WIN
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    // Windows hands Qt the arguments as UTF-16: nothing is lost there.
    return QCoreApplication::arguments();
#else
    // The program's own name, argv[0], stays first, as in the list Qt gives on Windows.
    QStringList out;
    for (int i = 0; i < argc; ++i)
        out.append(fileNameFromNative(QByteArray(argv[i])));
    return out;
#endif
}

bool hasUndecodedBytes(QStringView text)
{
#ifdef Q_OS_WIN
    Q_UNUSED(text);
    return false;
#else
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isKeptByte(text, i))
            return true;
    }
    return false;
#endif
}

// The index is not checked, so the caller must keep it within the text.
int undecodedByteAt(QStringView text, qsizetype i)
{
#ifdef Q_OS_WIN
    Q_UNUSED(text);
    Q_UNUSED(i);
    return -1;
#else
    return isKeptByte(text, i) ? int(text[i].unicode() - kKeptByte) : -1;
#endif
}

} // namespace movaldo::storage
