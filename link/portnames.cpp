// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/portnames.h"

namespace movaldo::link {

QString defaultDeviceForPort(int number)
{
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(number);
#else
    return QStringLiteral("/dev/ttyS%1").arg(number - 1);
#endif
}

} // namespace movaldo::link
