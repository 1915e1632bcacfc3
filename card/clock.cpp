// SPDX-License-Identifier: GPL-3.0-or-later
#include "card/clock.h"

#include <algorithm>

namespace movaldo::card {

void ManualClock::set(Time now)
{
    // A clock never runs backwards: the line model's queue relies on it.
    m_now = std::max(m_now, now);
}

} // namespace movaldo::card
