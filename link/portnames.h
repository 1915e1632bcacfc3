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

// The same for the devices present now.
QString defaultDeviceForPort(int number);

// The paths of the serial devices present now.
QStringList presentSerialDevices();

} // namespace movaldo::link
