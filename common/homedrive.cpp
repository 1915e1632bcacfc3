// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/homedrive.h"

#include <QDir>

namespace movaldo::common {

// Maps a path on drive "c:" into a home folder: "c:\a\b.aut" with "/home/u" gives
// "/home/u/a/b.aut".
QString driveToHome(QStringView path, QStringView homeFolder)
{
    if (!path.startsWith(u"c:\\", Qt::CaseInsensitive))
        return path.toString();
    QString rest = path.sliced(3).toString();
    rest.replace(u'\\', u'/');
    QString out = homeFolder.toString();
    // A home folder that already ends in "/", such as the root, gets no second one.
    if (!out.endsWith(u'/'))
        out += u'/';
    return out + rest;
}

QString localDefaultPath(QStringView windowsPath)
{
#ifdef Q_OS_WIN
    return windowsPath.toString();
#else
    return driveToHome(windowsPath, QDir::homePath());
#endif
}

} // namespace movaldo::common
