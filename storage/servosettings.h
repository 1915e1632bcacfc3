// SPDX-License-Identifier: GPL-3.0-or-later
// The servos' names and limits in the settings file: section "servos", one key "c<card>s<servo>"
// per servo that has any, value "min,max,name" (an empty field for none; the name last, so it
// may hold commas).
#pragma once

#include "common/servoprofile.h"

#include <optional>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace movaldo::storage {

inline constexpr QStringView kServosSection = u"servos";

// "c0s5" for card 0, servo 5.
QString servoKey(int card, int servo);
// Card and servo of a key as written: "c<card>s<servo>", case ignored, with any white space
// around it (a hand-edited file may hold a non-breaking space); else nullopt. The reader and
// the writer both find a servo's line by this one rule.
std::optional<std::pair<int, int>> servoOfKey(QStringView key);

// A value read field by field: what applies, and why any of it does not apply as written.
// A field that is not valid gives no limit; a minimum above the maximum keeps the servo
// between the two.
struct ServoValue {
    common::ServoProfile profile;
    QStringList faults; // French, one line each; empty when read as written
    QString min;        // the fields as written
    QString max;
    QString name;
};
ServoValue readServoValue(QStringView value);
// The profile a value stands for when it is read as written, else nullopt. A longer name than
// the dialog allows is kept: the file may have been written by hand.
std::optional<common::ServoProfile> parseServoValue(QStringView value);
// The value that stands for `profile`; "" for an empty profile.
QString servoValue(const common::ServoProfile& profile);

// The profiles stored in the section of a settings text, and what could not be taken as
// written there (named after `file`).
common::ServoTable servoTableOfText(QStringView text, const QString& file = QString());

// The profiles stored in the file; an empty table when it is missing. `unreadable` says why a
// file that is there could not be read ("" else); the table then holds that one fault.
struct ServoSettingsRead {
    common::ServoTable table;
    QString unreadable;
};
ServoSettingsRead readServoSettings(const QString& file);
common::ServoTable readServoTable(const QString& file);

// The text with one servo's profile stored (an empty one removes its lines), every other line
// kept; nullopt when the result would not read back as that profile once written.
std::optional<QString> withServoProfile(QStringView text, int card, int servo,
                                        const common::ServoProfile& profile);

enum class ServoWrite {
    Written,
    NotWritten,  // the file could not be read, locked or written
    NotReadBack, // the file would not read back as that profile: nothing was written
};
// Stores one servo's profile in the file.
ServoWrite writeServoProfile(const QString& file, int card, int servo,
                             const common::ServoProfile& profile);

} // namespace movaldo::storage
