// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/programfile.h"

#include "storage/atomicfile.h"
#include "storage/moduleini.h"
#include "storage/nativefile.h"
#include "storage/wholefile.h"
#include "storage/windows1252.h"

namespace movaldo::storage {

namespace {

// Moves a program between a file and text in memory, and turns a failure into a French message for
// the user. Loading narrows the case step by step: the name, the kind of entry, the size, then the
// read itself, and only a complete read is converted to text. Saving encodes the whole text before
// the file is touched, so a character that has no byte stops the save early. The conversions stand
// apart from file access, in programTextFromBytes and programBytes.
LoadResult unreadable(const QString& name, const QString& reason)
{
    LoadResult r;
    r.status = LoadResult::Status::Unreadable;
    r.message = QStringLiteral("lecture impossible\r\n%1\r\n%2").arg(name, reason);
    return r;
}

QString saveFailure(const QString& name, const QString& reason)
{
    return QStringLiteral("enregistrement impossible\r\n%1\r\n%2").arg(name, reason);
}

qsizetype lineOf(QStringView text, qsizetype offset)
{
    return text.first(offset).count(u'\n') + 1;
}

} // namespace

QString notFoundMessage(const QString& name)
{
    return QStringLiteral("fichier inconnu\r\n") + name + QStringLiteral("\r\n");
}

QString programTextFromBytes(const QByteArray& bytes)
{
    const QString decoded = decodeWindows1252(bytes);
    QString text;
    text.reserve(decoded.size() + bytes.count('\n'));
    for (qsizetype i = 0; i < decoded.size(); ++i) {
        // The test for i == 0 keeps the look back in range, and a leading LF gets its CR too.
        // "a\n\nb" becomes "a\r\n\r\nb".
        if (decoded[i] == u'\n' && (i == 0 || decoded[i - 1] != u'\r'))
            text += u'\r';
        text += decoded[i];
    }
    return text;
}

LoadResult loadProgramFile(const QString& name)
{
    if (!FileExists(name)) {
        LoadResult r;
        r.message = notFoundMessage(name);
        return r;
    }
    const EntryInfo info = entryInfo(name);
    // Devices and pipes could block or never end: only plain files are read.
    if (!info.isFile)
        return unreadable(name, QStringLiteral("Ce n'est pas un fichier ordinaire."));
    // Checked before reading so that the message can give the real size; exactly 4194304 bytes
    // still passes.
    if (info.size > kMaxProgramBytes) {
        LoadResult r;
        r.status = LoadResult::Status::TooLarge;
        r.message = QStringLiteral("fichier trop grand\r\n%1\r\nIl fait %2 octets ; un programme "
                                   "est limité à %3 octets (4 Mo).")
                        .arg(name)
                        .arg(info.size)
                        .arg(kMaxProgramBytes);
        return r;
    }
    // The limit is passed again because the file may have grown since entryInfo measured it, or
    // its size may have come back as 0 on an error.
    const WholeFile read = readWholeFile(name, kMaxProgramBytes);
    switch (read.status) {
    case WholeFile::Status::Read:
        break;
    case WholeFile::Status::NoPermission:
        return unreadable(name, QStringLiteral("Accès en lecture refusé."));
    case WholeFile::Status::CannotOpen:
        return unreadable(name, QStringLiteral("Le fichier ne peut pas être ouvert."));
    case WholeFile::Status::TooLarge:
        return unreadable(name, QStringLiteral("Le fichier grandit pendant la lecture."));
    case WholeFile::Status::ReadError:
        return unreadable(name, QStringLiteral("Erreur de lecture."));
    }
    LoadResult r;
    r.status = LoadResult::Status::Loaded;
    r.text = programTextFromBytes(read.bytes);
    return r;
}

ProgramBytes programBytes(QStringView text)
{
    ProgramBytes out;
    out.bytes = encodeWindows1252(text, &out.badOffset);
    return out;
}

SaveResult saveProgramFile(const QString& name, const QString& text)
{
    const ProgramBytes bytes = programBytes(text);
    if (!bytes.bytes) {
        const qsizetype at = bytes.badOffset;
        // A character beyond U+FFFF fills two UTF-16 units, and the message needs both to show it
        // and its code. The bound is tested before text[at + 1] is read. A lone surrogate is
        // reported by its own value.
        const bool pair =
            text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate();
        const QString character = text.mid(at, pair ? 2 : 1);
        const char32_t code =
            pair ? QChar::surrogateToUcs4(text[at], text[at + 1]) : char32_t(text[at].unicode());
        return SaveResult{
            false,
            saveFailure(name,
                        QStringLiteral("Le caractère « %1 » (U+%2, ligne %3) ne peut pas être "
                                       "écrit sur un octet ; remplacez-le.")
                            .arg(character)
                            .arg(QString::number(uint(code), 16).toUpper().rightJustified(4, u'0'))
                            .arg(lineOf(text, at)))};
    }
    const WriteOutcome written = writeFileAtomically(name, *bytes.bytes);
    if (!written.ok)
        return SaveResult{false, saveFailure(name, written.reason)};
    return SaveResult{true, QString()};
}

} // namespace movaldo::storage
