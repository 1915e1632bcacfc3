// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/settings.h"

#include "storage/atomicfile.h"
#include "storage/localnames.h"
#include "storage/moduleini.h"
#include "storage/nativefile.h"
#include "storage/profiletext.h"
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
        // The section and its four keys in one write: each write waits for the disk, and a
        // first start would wait for five.
        const auto created = [](const QString& text) -> std::optional<QString> {
            // Another window made it meanwhile: its file stays as it is.
            if (!text.isEmpty())
                return text;
            std::optional<QString> made = withProfileSection(text, kRecentSection, QString());
            for (int n = 1; n <= 4 && made; ++n)
                made = withProfileKey(*made, kRecentSection, recentKey(n), QString());
            return made;
        };
        out.created =
            !file.isEmpty() && makeFolders(folderOf(file)) && rewriteSettings(file, created);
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
