// SPDX-License-Identifier: GPL-3.0-or-later
// Module_ini: the settings file's procedures. The profile reader and writer are our own (this
// platform has none); the file is in the platform's 8-bit encoding (UTF-8 here) with CR LF
// line ends; every write replaces it whole, under a lock, and keeps the bytes of every line it
// does not change.
#pragma once

#include <functional>
#include <optional>
#include <QString>
#include <QStringView>

namespace movaldo::storage {

// Settings files beyond this are not ours: they read as empty and are never rewritten.
inline constexpr qint64 kMaxSettingsBytes = 4 * 1024 * 1024;

// The key's value in the section, names matched without regard to case, blanks trimmed;
// "" when the key, the section or the file is missing, or the value is empty.
QString ReadIniKey(const QString& file, const QString& section, const QString& key);

// Replaces the key's line in place or adds it at the end of its section, creating the section
// (after the others) and the file when missing. An absent value removes the key. False when
// the file could not be written or a name or value is refused; the old file then stays whole.
bool WriteIniKey(const QString& file, const QString& section, const QString& key,
                 const std::optional<QString>& value);

// Replaces the section's lines by those of `text` (one "key=value" per line), creating it
// when missing.
bool WriteIniSection(const QString& file, const QString& section, const QString& text);

// True when a file system entry of that name exists and is not a directory.
bool FileExists(const QString& name);

// The program's own line scanner: the first line containing `section` anywhere (exact case),
// then the first later line that starts with `key` (after blanks), in whatever section; the
// value is the rest of that line after its first "=", unchanged (the whole line when it has
// none).
QString ScanIniKey(const QString& file, const QString& section, const QString& key);

// The same scan over a text already read.
QString ScanIniText(QStringView text, QStringView section, QStringView key);

// The settings file's text; nullopt when it is missing, unreadable or too large.
std::optional<QString> readSettingsText(const QString& file);

// The settings file's text, or why there is none.
struct SettingsRead {
    enum class Status { Read, Missing, NotAFile, TooLarge, NoPermission, ReadError };
    Status status = Status::Missing;
    QString text; // when Read
};
SettingsRead readSettingsFile(const QString& file);
// Why a settings file that is there could not be read, in French after its name ("fait plus de
// 4 Mo"); "" when it was read or is missing.
QString settingsReadFault(SettingsRead::Status status);

// A change of the whole text; nullopt refuses it.
using SettingsChange = std::function<std::optional<QString>(const QString&)>;

// Applies `change` to the file's current text and writes the result, reading the file again
// under the settings lock first. Writes nothing when the text stays the same, and creates no
// file for a change that adds nothing. False when it could not be read, locked or written.
bool rewriteSettings(const QString& file, const SettingsChange& change);

} // namespace movaldo::storage
