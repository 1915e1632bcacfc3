// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/servoprofile.h"

#include <algorithm>

namespace movaldo::common {

int limitedPosition(const ServoProfile& profile, int position)
{
    if (position == 0)
        return 0;
    if (profile.min && position < *profile.min)
        return *profile.min;
    if (profile.max && position > *profile.max)
        return *profile.max;
    return position;
}

namespace {

bool inRange(int card, int servo)
{
    return card >= 0 && card < kProfileCards && servo >= 0 && servo < kProfileServos;
}

} // namespace

ServoProfile ServoTable::profile(int card, int servo) const
{
    const auto found = m_profiles.find({card, servo});
    return found == m_profiles.end() ? ServoProfile{} : found->second;
}

void ServoTable::setProfile(int card, int servo, const ServoProfile& profile)
{
    if (!inRange(card, servo))
        return;
    if (profile.isEmpty())
        m_profiles.erase({card, servo});
    else
        m_profiles[{card, servo}] = profile;
}

bool ServoTable::hasLimits() const
{
    return std::any_of(m_profiles.begin(), m_profiles.end(),
                       [](const auto& entry) { return entry.second.isLimited(); });
}

} // namespace movaldo::common
