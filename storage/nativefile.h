// SPDX-License-Identifier: GPL-3.0-or-later
// File-system calls by the names the user sees: on Windows through the wide names, elsewhere
// through the bytes a name stands for (nativeFileName), so that a name that is not UTF-8
// ("caf\xe9.aut") is found, read and written like any other.
#pragma once

#include <filesystem>
#include <QFile>
#include <QString>

namespace movaldo::storage {

std::filesystem::path nativePath(const QString& name);
QString nameOfPath(const std::filesystem::path& path);

// What a name refers to, links followed.
struct EntryInfo {
    bool exists = false;
    bool isDir = false;
    bool isFile = false;      // a regular file
    bool anyWriteBit = false; // someone may write it (false: marked read-only)
    qint64 size = 0;
};
EntryInfo entryInfo(const QString& name);

// This process may write the entry (or create entries in it, for a folder).
bool isWritableEntry(const QString& name);

// The folder a name stands in, as a full path.
QString folderOf(const QString& name);

// Opens an existing file for reading; never blocks on a pipe. `denied`, when given, says
// whether a failure was a refused permission.
bool openForReading(QFile& file, const QString& name, bool* denied = nullptr);

// True when both names lead to one existing file (links, "./" and hard links included).
bool isSameFile(const QString& a, const QString& b);

// True when nothing of that name is left (links themselves removed, not their targets).
bool removeEntry(const QString& name);

// Creates the folder and its parents; true when it exists afterwards.
bool makeFolders(const QString& folder);

} // namespace movaldo::storage
