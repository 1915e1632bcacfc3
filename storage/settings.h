// SPDX-License-Identifier: GPL-3.0-or-later
// Where the settings file lives, the start-up loader, and the port value stored under "COM".
#pragma once

#include <array>
#include <optional>
#include <QString>
#include <QStringView>

namespace movaldo::storage {

inline constexpr QStringView kRecentSection = u"recent";
inline constexpr QStringView kComSection = u"COM";
inline constexpr QStringView kComKey = u"com";

// "C:\Zaruz.ini" on Windows; elsewhere Zaruz.ini in the user's configuration folder
// ($XDG_CONFIG_HOME, else ~/.config). Empty when no such folder can be named.
QString settingsFilePath();

// What the window shows after start-up.
struct LoadedSettings {
    std::array<QString, 4> recent; // the values of "recent1".."recent4", in that order
    QString port;                  // the value of "com" in section "COM", "" when none
    bool created = false;          // the file was missing and has been written
    bool keepable = true;          // false when later changes cannot be written to the file
};

// Creates the file when missing (section "recent" with four empty keys, its folder too), then
// reads the four names with ScanIniKey and the port with ReadIniKey.
LoadedSettings LoadSettings(const QString& file);

// "COM1".."COM4" for a choice of 1..4; absent for 0 (no port chosen), which removes the key.
std::optional<QString> comValue(int comChoice);

// 1..4 when `str` is exactly "COM1".."COM4" (case counts), else nullopt.
std::optional<int> comNumber(const QString& str);

} // namespace movaldo::storage
