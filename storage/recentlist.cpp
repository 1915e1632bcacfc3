// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/recentlist.h"

#include "storage/moduleini.h"
#include "storage/profiletext.h"
#include "storage/settings.h"

#include <algorithm>

namespace movaldo::storage {

// Rotates a name into the four recent slots and stores the list. updateRecent only computes: from
// slots A, B, C, D the name E gives E, A, B, C, shown and stored as C, B, A, E. recordRecentName
// runs it on the names found in the settings file while that file is being rewritten, and runs it
// again on the window's own slots when storing fails.
RecentUpdate updateRecent(const std::array<QString, 4>& slots, const QString& name, int comChoice)
{
    RecentUpdate out;
    out.slots = slots;
    if (std::find(slots.begin(), slots.end(), name) != slots.end())
        return out;
    out.changed = true;
    out.slots = {name, slots[0], slots[1], slots[2]};
    out.items = {out.slots[3], out.slots[2], out.slots[1], out.slots[0]};
    for (int n = 1; n <= 4; ++n)
        out.writes.push_back(IniWrite{kRecentSection.toString(), QStringLiteral("recent%1").arg(n),
                                      out.items[n - 1]});
    out.writes.push_back(IniWrite{kComSection.toString(), kComKey.toString(), comValue(comChoice)});
    return out;
}

RecentUpdate recordRecentName(const QString& file, const std::array<QString, 4>& slots,
                              const QString& name, int comChoice)
{
    RecentUpdate update;
    const bool stored = rewriteSettings(file, [&](const QString& text) -> std::optional<QString> {
        std::array<QString, 4> current = slots;
        // A file without text holds no list yet: the window's own names go in.
        if (!text.isEmpty()) {
            // Keys run opposite to slots: n = 0 reads recent1 into slot 3, n = 3 reads recent4
            // into slot 0.
            for (int n = 0; n < 4; ++n)
                current[3 - n] =
                    ScanIniText(text, kRecentSection, QStringLiteral("recent%1").arg(n + 1));
        }
        update = updateRecent(current, name, comChoice);
        std::optional<QString> out = text;
        for (const IniWrite& w : update.writes) {
            out = withProfileKey(*out, w.section, w.key, w.value);
            if (!out)
                return std::nullopt;
        }
        return out;
    });
    if (!stored) {
        // The change may not have run, or may have used names that were never stored, so its
        // result is dropped.
        update = updateRecent(slots, name, comChoice);
        update.stored = false;
    }
    // updateRecent leaves items empty for a name already held.
    if (!update.changed)
        update.items = {update.slots[3], update.slots[2], update.slots[1], update.slots[0]};
    return update;
}

bool applyIniWrites(const QString& file, const std::vector<IniWrite>& writes)
{
    bool ok = true;
    // The write stands left of && so that it still runs after an earlier failure.
    for (const IniWrite& w : writes)
        ok = WriteIniKey(file, w.section, w.key, w.value) && ok;
    return ok;
}

} // namespace movaldo::storage
