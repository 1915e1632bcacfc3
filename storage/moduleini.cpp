// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/moduleini.h"

#include "storage/atomicfile.h"
#include "storage/profiletext.h"
#include "storage/wholefile.h"

#include <QFileInfo>

namespace movaldo::storage {

namespace {

// Rewrites the file with `change` applied to its text; writes nothing when the text stays
// the same, and never creates a file for a change that adds nothing.
template <typename Change> bool rewrite(const QString& file, Change change)
{
    const bool exists = QFileInfo::exists(file);
    QString old;
    if (exists) {
        const std::optional<QString> text = readSettingsText(file);
        if (!text)
            return false;
        old = *text;
    }
    const std::optional<QString> updated = change(old);
    if (!updated)
        return false;
    if (*updated == old && exists)
        return true;
    if (updated->isEmpty() && !exists)
        return true;
    return writeFileAtomically(file, updated->toUtf8()).ok;
}

} // namespace

std::optional<QString> readSettingsText(const QString& file)
{
    if (!QFileInfo(file).isFile())
        return std::nullopt;
    const WholeFile read = readWholeFile(file, kMaxSettingsBytes);
    if (read.status != WholeFile::Status::Read)
        return std::nullopt;
    QString text = QString::fromUtf8(read.bytes);
    // A byte-order mark left by some editors would hide the first header.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

QString ReadIniKey(const QString& file, const QString& section, const QString& key)
{
    const std::optional<QString> text = readSettingsText(file);
    return text ? profileValue(*text, section, key) : QString();
}

bool WriteIniKey(const QString& file, const QString& section, const QString& key,
                 const std::optional<QString>& value)
{
    return rewrite(file,
                   [&](const QString& text) { return withProfileKey(text, section, key, value); });
}

bool WriteIniSection(const QString& file, const QString& section, const QString& text)
{
    return rewrite(file,
                   [&](const QString& old) { return withProfileSection(old, section, text); });
}

bool FileExists(const QString& name)
{
    const QFileInfo info(name);
    return !name.isEmpty() && info.exists() && !info.isDir();
}

QString ScanIniText(QStringView text, QStringView section, QStringView key)
{
    const QStringList lines = profileLines(text);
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
