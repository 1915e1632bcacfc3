// SPDX-License-Identifier: GPL-3.0-or-later
// Which device each port number 1..4 means on this platform, before any mapping by the user.
#pragma once

#include <QString>

namespace movaldo::link {

// "COM1".."COM4" on Windows; /dev/ttyS0../dev/ttyS3 elsewhere.
QString defaultDeviceForPort(int number);

} // namespace movaldo::link
