// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/settings.h"

#include "storage/atomicfile.h"
#include "storage/localnames.h"
#include "storage/moduleini.h"
#include "storage/nativefile.h"
#include "storage/settingslock.h"

#include <QStandardPaths>

namespace movaldo::storage {

namespace {

QString recentKey(int n)
{
    return QStringLiteral("recent%1").arg(n);
}

// Later writes replace the file through a temporary file beside it, so the folder must take
// new files and an existing file must not be read-only; each takes the lock first.
bool canKeep(const QString& file)
{
    return checkReplaceable(file).ok && isWritableEntry(folderOf(file)) &&
           SettingsLock::canBeTaken(file);
}

} // namespace

QString settingsFilePath()
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:/Zaruz.ini");
#else
    // Read from the environment as file names are read, so that a folder whose name is no
    // UTF-8 is still the one used.
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    if (configHome.startsWith('/'))
        return fileNameFromNative(configHome) + QStringLiteral("/Zaruz.ini");
    const QByteArray home = qgetenv("HOME");
    if (home.startsWith('/') && configHome.isEmpty())
        return fileNameFromNative(home) + QStringLiteral("/.config/Zaruz.ini");
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/Zaruz.ini");
#endif
}

LoadedSettings LoadSettings(const QString& file)
{
    LoadedSettings out;
    if (!FileExists(file)) {
        bool ok = !file.isEmpty() && makeFolders(folderOf(file));
        ok = ok && WriteIniSection(file, kRecentSection.toString(), QString());
        // Stopped at the first failure: each write may wait for the lock.
        for (int n = 1; n <= 4 && ok; ++n)
            ok = WriteIniKey(file, kRecentSection.toString(), recentKey(n), QString());
        out.created = ok;
    }
    out.keepable = !file.isEmpty() && FileExists(file) && canKeep(file);
    for (int n = 1; n <= 4; ++n)
        out.recent[n - 1] = ScanIniKey(file, kRecentSection.toString(), recentKey(n));
    out.port = ReadIniKey(file, kComSection.toString(), kComKey.toString());
    return out;
}

std::optional<QString> comValue(int comChoice)
{
    if (comChoice < 1 || comChoice > 4)
        return std::nullopt;
    return QStringLiteral("COM%1").arg(comChoice);
}

std::optional<int> comNumber(const QString& str)
{
    for (int n = 1; n <= 4; ++n) {
        if (str == QStringLiteral("COM%1").arg(n))
            return n;
    }
    return std::nullopt;
}

} // namespace movaldo::storage
