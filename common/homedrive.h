// SPDX-License-Identifier: GPL-3.0-or-later
// The system's default names are on drive "c:\" ("c:\myprog.aut", "c:\RiDozodu.hex"); where
// there are no drive letters, that drive stands for the user's home folder.
#pragma once

#include <QString>
#include <QStringView>

namespace movaldo::common {

// `path` with a leading "c:\" (either case) replaced by `homeFolder` and its other
// backslashes made "/"; any other path unchanged.
QString driveToHome(QStringView path, QStringView homeFolder);

// A default name as this platform uses it: unchanged on Windows, elsewhere on drive "c:\"
// mapped to the home folder (a full path).
QString localDefaultPath(QStringView windowsPath);

} // namespace movaldo::common
