// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file the tools read the servos' names and limits from (--settings,
// --no-settings), and whether they print the names (--no-names): the same in both tools.
#pragma once

#include "cli/commandline.h"
#include "common/servoprofile.h"

#include <optional>
#include <QString>
#include <variant>

namespace movaldo::cli {

struct SettingsChoice {
    QString file;      // "" for the window's settings file
    bool none = false; // --no-settings: no file read
    bool names = true; // the servo's name after each frame of a named servo
    friend bool operator==(const SettingsChoice&, const SettingsChoice&) = default;
};

// `names`: whether --no-names is offered (a tool that prints no frames has no use for it).
void addSettingsOptions(CommandLine& line, bool names = true);
// The choice the parsed line makes; a usage error when the options contradict each other.
std::variant<SettingsChoice, UsageError> settingsChoice(const CommandLine& line);

// The servos' table of the chosen file (empty with --no-settings or when the window's file is
// missing); a French message when the file given with --settings is not there, or when the
// file is there but cannot be read (too large, no permission).
std::variant<common::ServoTable, QString> servoTableFor(const SettingsChoice& choice);

// The file that table comes from: the one given, the window's, or "" with --no-settings.
QString settingsFileFor(const SettingsChoice& choice);

// The name printed after a frame of this servo; "" with --no-names.
QString nameToPrint(const SettingsChoice& choice, const common::ServoTable& servos, int card,
                    int servo);

} // namespace movaldo::cli
