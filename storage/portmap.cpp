// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/portmap.h"

#include "storage/moduleini.h"

namespace movaldo::storage {

namespace {

QString portKey(int number)
{
    return QStringLiteral("COM%1").arg(number);
}

} // namespace

QString portDevice(const QString& file, int number, const QString& fallback)
{
    const QString stored = ReadIniKey(file, kPortsSection.toString(), portKey(number));
#ifdef Q_OS_WIN
    // Windows names its ports itself; the only other device a button can stand for is the
    // simulated card.
    return stored == kSimulatedCardDevice ? stored : fallback;
#else
    return stored.isEmpty() ? fallback : stored;
#endif
}

bool setPortDevice(const QString& file, int number, const QString& device)
{
    return WriteIniKey(file, kPortsSection.toString(), portKey(number), device);
}

} // namespace movaldo::storage
