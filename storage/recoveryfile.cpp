// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/recoveryfile.h"

#include "storage/atomicfile.h"
#include "storage/nativefile.h"
#include "storage/programfile.h"
#include "storage/wholefile.h"

namespace movaldo::storage {

QString recoveryFilePath(const QString& settingsFile)
{
    if (settingsFile.isEmpty())
        return QString();
    return folderOf(settingsFile) + QStringLiteral("/Zaruz-recuperation.txt");
}

bool writeRecoveryFile(const QString& path, const QString& text)
{
    return !path.isEmpty() && writeFileAtomically(path, text.toUtf8()).ok;
}

std::optional<QString> readRecoveryFile(const QString& path)
{
    if (!entryInfo(path).isFile)
        return std::nullopt;
    const WholeFile read = readWholeFile(path, kMaxProgramBytes * 4);
    if (read.status != WholeFile::Status::Read)
        return std::nullopt;
    return QString::fromUtf8(read.bytes);
}

bool removeRecoveryFile(const QString& path)
{
    return path.isEmpty() || removeEntry(path);
}

} // namespace movaldo::storage
