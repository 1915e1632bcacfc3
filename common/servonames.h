// SPDX-License-Identifier: GPL-3.0-or-later
// How the places that tell a servo add the name the user gave it (« mâchoire » for card 0,
// servo 5). Without a name every text stays as it is without names.
#pragma once

#include "common/servoprofile.h"

#include <QString>

namespace movaldo::common {

// True when at least one servo of the table has a name (limits alone name nothing).
bool hasNames(const ServoTable& table);

// " (« mâchoire »)" for a named servo, "" for one without a name.
QString nameSuffix(const ServoTable& table, int card, int servo);
// `plain` ("carte 0, servo 5") followed by " (« mâchoire »)" when the servo has a name.
QString servoWithName(const ServoTable& table, int card, int servo, const QString& plain);

} // namespace movaldo::common
