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
#ifdef Q_OS_WIN
    Q_UNUSED(file);
    Q_UNUSED(number);
    return fallback;
#else
    const QString stored = ReadIniKey(file, kPortsSection.toString(), portKey(number));
    return stored.isEmpty() ? fallback : stored;
#endif
}

bool setPortDevice(const QString& file, int number, const QString& device)
{
    return WriteIniKey(file, kPortsSection.toString(), portKey(number), device);
}

} // namespace movaldo::storage
