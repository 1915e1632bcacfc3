// SPDX-License-Identifier: GPL-3.0-or-later
// Which device each port number 1..4 means on this platform, before any mapping by the user.
#pragma once

#include <QString>
#include <QStringList>

namespace movaldo::link {

// The device for button `number` given the serial devices present (their paths). Windows:
// "COM1".."COM4". Linux: Com1 is the first USB-serial adapter (/dev/ttyUSB*, then
// /dev/ttyACM*, lowest number first) and the simulated card when none is plugged in; Com2..Com4
// and the other systems: /dev/ttyS1../dev/ttyS3 (/dev/ttyS0 for Com1).
QString defaultDeviceForPort(int number, const QStringList& presentDevices);

// The same for the adapters present now under `root` (see presentAdapters).
QString defaultDeviceNow(int number, const QString& root = QStringLiteral("/"));

// The USB-serial adapters present: the nodes /dev/ttyUSB<n> and /dev/ttyACM<n> under `root`
// (the file system's root but in tests), named as the system names them ("/dev/ttyUSB0").
// One listing of /dev: the system's full port list walks every tty of the machine, which
// would make each start and each port tooltip wait for it.
QStringList presentAdapters(const QString& root = QStringLiteral("/"));

} // namespace movaldo::link
