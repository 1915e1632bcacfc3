// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/moduleini.h"

#include "storage/atomicfile.h"
#include "storage/localnames.h"
#include "storage/nativefile.h"
#include "storage/profiletext.h"
#include "storage/settingslock.h"
#include "storage/wholefile.h"

namespace movaldo::storage {

namespace {

// Reads and rewrites one settings file as a whole text. Both reading and writing take the text
// from readSettings, which decodes the bytes and sets a byte-order mark apart. ReadIniKey then
// finds a value by the profile rules, ScanIniKey by a looser line scan. Writes hand
// rewriteSettings a function from the old text to the new one. That function can run twice, once
// without the lock and once under it, so it must depend only on the text it is given.
constexpr QByteArrayView kByteOrderMark = "\xEF\xBB\xBF";

// The file's text and, apart from it, a byte-order mark that some editors put first: it would
// hide the first header, and it is written back as it was.
struct SettingsText {
    QByteArray mark;
    QString text;
};

std::optional<SettingsText> readSettings(const QString& file,
                                         SettingsRead::Status* status = nullptr)
{
    using Status = SettingsRead::Status;
    const auto fail = [status](Status why) {
        if (status)
            *status = why;
        return std::nullopt;
    };
    // Asked before opening, so that a missing name and a folder get a status of their own instead
    // of a failed open.
    const EntryInfo info = entryInfo(file);
    if (!info.exists)
        return fail(Status::Missing);
    if (!info.isFile)
        return fail(Status::NotAFile);
    const WholeFile read = readWholeFile(file, kMaxSettingsBytes);
    switch (read.status) {
    case WholeFile::Status::Read:
        break;
    case WholeFile::Status::TooLarge:
        return fail(Status::TooLarge);
    case WholeFile::Status::NoPermission:
        return fail(Status::NoPermission);
    case WholeFile::Status::CannotOpen:
    case WholeFile::Status::ReadError:
        return fail(Status::ReadError);
    }
    if (status)
        *status = Status::Read;
    SettingsText out;
    QByteArrayView bytes = read.bytes;
    if (bytes.startsWith(kByteOrderMark)) {
        // EF BB BF followed by "[ports]" gives the three-byte mark and the text "[ports]".
        out.mark = kByteOrderMark.toByteArray();
        bytes = bytes.sliced(kByteOrderMark.size());
    }
    out.text = localText(bytes);
    return out;
}

enum class Pass { Look, Write };

// One pass of `change` over the file: false when it cannot be read or the change is refused;
// `needed` says whether anything must be written. Nothing is created for a change that adds
// nothing.
bool applyChange(const QString& file, const SettingsChange& change, Pass pass, bool& needed)
{
    needed = false;
    // A missing file counts as an empty text, but one that exists and cannot be read ends the
    // pass: taken as empty, it would be replaced by little more than the new key.
    const bool exists = entryInfo(file).exists;
    SettingsText old;
    if (exists) {
        std::optional<SettingsText> read = readSettings(file);
        if (!read)
            return false;
        old = std::move(*read);
    }
    const std::optional<QString> updated = change(old.text);
    if (!updated)
        return false;
    // Removing a key from a missing file gives "" and creates nothing, yet succeeds. An existing
    // file that the change empties is still written.
    if ((*updated == old.text && exists) || (updated->isEmpty() && !exists))
        return true;
    needed = true;
    if (pass == Pass::Look)
        return true;
    return writeFileAtomically(file, old.mark + localBytes(*updated)).ok;
}

} // namespace

bool rewriteSettings(const QString& file, const SettingsChange& change)
{
    // Looked at first without the lock: a write that changes nothing needs none.
    bool needed = false;
    if (!applyChange(file, change, Pass::Look, needed))
        return false;
    if (!needed)
        return true;
    // Lives until the return, so it spans the second read and the write. If another window has
    // made the same change by then, the second pass finds nothing to write and still succeeds.
    const SettingsLock lock(file);
    if (!lock.isLocked())
        return false;
    // Read again under the lock: another window may have written meanwhile.
    return applyChange(file, change, Pass::Write, needed);
}

std::optional<QString> readSettingsText(const QString& file)
{
    std::optional<SettingsText> read = readSettings(file);
    if (!read)
        return std::nullopt;
    return std::move(read->text);
}

SettingsRead readSettingsFile(const QString& file)
{
    SettingsRead out;
    if (std::optional<SettingsText> read = readSettings(file, &out.status))
        out.text = std::move(read->text);
    return out;
}

QString settingsReadFault(SettingsRead::Status status)
{
    switch (status) {
    case SettingsRead::Status::Read:
    case SettingsRead::Status::Missing:
        return QString();
    case SettingsRead::Status::NotAFile:
        return QStringLiteral("n'est pas un fichier");
    case SettingsRead::Status::TooLarge:
        // With the limit at 4 * 1024 * 1024 the message says 4. The division drops any fraction,
        // so a limit that is not a whole number of megabytes would be shown too low.
        return QStringLiteral("fait plus de %1 Mo").arg(kMaxSettingsBytes / (1024 * 1024));
    case SettingsRead::Status::NoPermission:
        return QStringLiteral("ne peut pas être lu (permission refusée)");
    case SettingsRead::Status::ReadError:
        return QStringLiteral("ne peut pas être lu");
    }
    return QString();
}

QString ReadIniKey(const QString& file, const QString& section, const QString& key)
{
    const std::optional<QString> text = readSettingsText(file);
    // An unreadable file gives "" just as a missing key does; readSettingsFile tells them apart.
    return text ? profileValue(*text, section, key) : QString();
}

bool WriteIniKey(const QString& file, const QString& section, const QString& key,
                 const std::optional<QString>& value)
{
    return rewriteSettings(
        file, [&](const QString& text) { return withProfileKey(text, section, key, value); });
}

bool WriteIniSection(const QString& file, const QString& section, const QString& text)
{
    return rewriteSettings(
        file, [&](const QString& old) { return withProfileSection(old, section, text); });
}

bool FileExists(const QString& name)
{
    const EntryInfo info = entryInfo(name);
    // Not the same as isFile: a device or a pipe counts as existing here.
    return info.exists && !info.isDir;
}

QString ScanIniText(QStringView text, QStringView section, QStringView key)
{
    const QStringList lines = profileLines(text);
    // When no line contains the section, i stops at the line count, the step below moves it one
    // further, and the scan ends with "".
    qsizetype i = 0;
    while (i < lines.size() && !lines[i].contains(section, Qt::CaseSensitive))
        ++i;
    for (++i; i < lines.size(); ++i) {
        const QString& line = lines[i];
        // At the start of the line only: a file name holding "recent2" is not that key.
        qsizetype start = 0;
        while (start < line.size() && (line[start] == u' ' || line[start] == u'\t'))
            ++start;
        if (!QStringView(line).sliced(start).startsWith(key, Qt::CaseSensitive))
            continue;
        // Only the first "=" splits the line: "recent1= a=b.aut" gives " a=b.aut", its leading
        // blank kept.
        const qsizetype eq = line.indexOf(u'=');
        return eq < 0 ? line : line.sliced(eq + 1);
    }
    return QString();
}

QString ScanIniKey(const QString& file, const QString& section, const QString& key)
{
    const std::optional<QString> text = readSettingsText(file);
    return text ? ScanIniText(*text, section, key) : QString();
}

} // namespace movaldo::storage
