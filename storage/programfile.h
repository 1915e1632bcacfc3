// SPDX-License-Identifier: GPL-3.0-or-later
// Program files: the program text saved and loaded whole, one byte per character (Windows-1252),
// as the "save", "Load" and "recent" buttons do. Command-line tools load through this too.
#pragma once

#include <optional>
#include <QByteArray>
#include <QString>
#include <QStringView>

namespace movaldo::storage {

// Far beyond any program a card or a chip can play; larger files are refused, never cut.
inline constexpr qint64 kMaxProgramBytes = 4 * 1024 * 1024;

struct LoadResult {
    enum class Status { Loaded, NotFound, Unreadable, TooLarge };
    Status status = Status::NotFound;
    QString text;    // the program text when loaded, lone LFs made CR LF
    QString message; // otherwise what the user is told (French, CR LF between lines)
    bool ok() const { return status == Status::Loaded; }
};

// Missing names and directories are not found; the message is then the not-found message.
LoadResult loadProgramFile(const QString& name);

// "fichier inconnu", CR LF, the name, CR LF.
QString notFoundMessage(const QString& name);

// The file's bytes as text: each byte one Windows-1252 character, and each LF not preceded by CR
// made CR LF (files from editors that end lines with LF alone); nothing else changes.
QString programTextFromBytes(const QByteArray& bytes);

struct SaveResult {
    bool ok = false;
    QString message; // when not ok: the file and the reason, in French
};

// Writes the text as it is (no line end added) in place of the file, all or nothing: on any
// failure the old file stays whole.
SaveResult saveProgramFile(const QString& name, const QString& text);

// The text as Windows-1252 bytes, or nullopt with the first character that no byte holds.
struct ProgramBytes {
    std::optional<QByteArray> bytes;
    qsizetype badOffset = -1;
};
ProgramBytes programBytes(QStringView text);

} // namespace movaldo::storage
