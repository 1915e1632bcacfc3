// SPDX-License-Identifier: GPL-3.0-or-later
// The servos' names and limits in the settings file: section "servos", one key "c<card>s<servo>"
// per servo that has any, value "min,max,name" (an empty field for none; the name last, so it
// may hold commas).
#pragma once

#include "common/servoprofile.h"

#include <optional>
#include <QString>
#include <QStringView>

namespace movaldo::storage {

inline constexpr QStringView kServosSection = u"servos";

// "c0s5" for card 0, servo 5.
QString servoKey(int card, int servo);
// Card and servo of a key written by servoKey (case ignored), else nullopt.
std::optional<std::pair<int, int>> servoOfKey(QStringView key);

// The profile a value stands for; nullopt when it cannot be read as one (a limit that is not a
// number from 4 to 255, a minimum above the maximum, fewer than three fields). A longer name than
// the dialog allows is kept: the file may have been written by hand.
std::optional<common::ServoProfile> parseServoValue(QStringView value);
// The value that stands for `profile`; "" for an empty profile.
QString servoValue(const common::ServoProfile& profile);

// The profiles stored in the section of a settings text; keys and values that cannot be read
// are left out.
common::ServoTable servoTableOfText(QStringView text);
// The profiles stored in the file; an empty table when it is missing or unreadable.
common::ServoTable readServoTable(const QString& file);

// Stores one servo's profile (an empty one removes its key), keeping every other line.
// False when the file could not be written.
bool writeServoProfile(const QString& file, int card, int servo,
                       const common::ServoProfile& profile);

} // namespace movaldo::storage
