// SPDX-License-Identifier: GPL-3.0-or-later
// The recent-list update after a save or a load: slot 0 takes the new name, slot 3 drops out,
// the list shows slots 3, 2, 1, 0, and the settings file gets the list's items and the port.
#pragma once

#include <array>
#include <optional>
#include <QString>
#include <QStringList>
#include <vector>

namespace movaldo::storage {

struct IniWrite {
    QString section;
    QString key;
    std::optional<QString> value; // absent removes the key
};

struct RecentUpdate {
    bool changed = false;         // false: the name was already held, nothing else to do
    std::array<QString, 4> slots; // StrRecent after the update
    QStringList items;            // Combo2's items, first one shown
    std::vector<IniWrite> writes; // "recent1".."recent4" then "com", in this order
    bool stored = true;           // false: the settings file could not be written
};

// `slots` is StrRecent; names are compared exactly, case included.
RecentUpdate updateRecent(const std::array<QString, 4>& slots, const QString& name, int comChoice);

// The update of a save or a load against the settings file: its recent keys are read again
// under the settings lock and stand for `slots` (recent1 slot 3 .. recent4 slot 0), so that
// names another window stored meanwhile stay; `name` is then rotated in as updateRecent does
// and the keys written in one replacement. When the name is already held, nothing is written
// and the slots and items are the file's. When the file cannot be read or written, the update
// is that of `slots`, with `stored` false.
RecentUpdate recordRecentName(const QString& file, const std::array<QString, 4>& slots,
                              const QString& name, int comChoice);

// Carries out the writes in order; false when any of them failed.
bool applyIniWrites(const QString& file, const std::vector<IniWrite>& writes);

} // namespace movaldo::storage
