// SPDX-License-Identifier: GPL-3.0-or-later
// How the window words a Com button's port: its device and whether the line has it open.
#pragma once

#include "link/line.h"

#include <QString>

namespace movaldo::link {

// "ouvert", "ne s'ouvre pas" or "fermé": the line's state when it holds `device`, else fermé.
QString portStateWord(const Line& line, const QString& device);

// The tooltip of Com button `number` (1..4) standing for `device`: "Com2 : /dev/ttyS1, fermé."
// `mappable` adds how to map the button to another device (not on Windows).
QString comButtonTip(int number, const QString& device, const Line& line, bool mappable);

} // namespace movaldo::link
