// SPDX-License-Identifier: GPL-3.0-or-later
// Text in the platform's 8-bit encoding without loss (the ANSI code page on Windows, UTF-8
// elsewhere): a byte that does not decode is kept as the lone surrogate U+DC80 + byte and
// written back as that same byte, so a name is never rewritten with a replacement character.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace movaldo::storage {

// The settings file's text and its names.
QString localText(QByteArrayView bytes);
QByteArray localBytes(QStringView text);

// File names to and from the file system (QFile::encodeName and decodeName, with the same
// keeping of bytes that do not decode).
QString fileNameFromNative(const QByteArray& name);
QByteArray nativeFileName(const QString& name);

// The program's arguments, decoded as file names are ("caf\xe9.aut" stays openable).
QStringList commandLineArguments(int argc, const char* const* argv);

// True when the text holds a kept byte that is no character of the encoding.
bool hasUndecodedBytes(QStringView text);

// The kept byte at `i` (0x80..0xFF), or -1 when the character there is a real one.
int undecodedByteAt(QStringView text, qsizetype i);

} // namespace movaldo::storage
