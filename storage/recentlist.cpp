// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/recentlist.h"

#include "storage/moduleini.h"
#include "storage/settings.h"

#include <algorithm>

namespace movaldo::storage {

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

bool applyIniWrites(const QString& file, const std::vector<IniWrite>& writes)
{
    bool ok = true;
    for (const IniWrite& w : writes)
        ok = WriteIniKey(file, w.section, w.key, w.value) && ok;
    return ok;
}

} // namespace movaldo::storage
