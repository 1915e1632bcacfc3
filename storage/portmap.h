// SPDX-License-Identifier: GPL-3.0-or-later
// Which device each Com button opens: the path stored in section "ports" under "COM1".."COM4"
// (on Windows only the simulated card), or the platform default when none is stored.
#pragma once

#include <QString>
#include <QStringView>

namespace movaldo::storage {

inline constexpr QStringView kPortsSection = u"ports";
// What the line takes for the simulated card (link::kSimulationDevice).
inline constexpr QStringView kSimulatedCardDevice = u"simulation";

// The device for button `number` (1..4); `fallback` is the platform's default for it.
QString portDevice(const QString& file, int number, const QString& fallback);

// Stores the device picked for button `number`. False when it could not be written.
bool setPortDevice(const QString& file, int number, const QString& device);

} // namespace movaldo::storage
