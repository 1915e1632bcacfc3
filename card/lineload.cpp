// SPDX-License-Identifier: GPL-3.0-or-later
#include "card/lineload.h"

#include <algorithm>

namespace movaldo::card {

void LineLoad::sample(Time now, Time busyTime)
{
    m_readings.push_back({now, busyTime});
    // Keep one reading at or before the window's start, so that the share covers all of it.
    while (m_readings.size() > 2 && m_readings[1].at <= now - kWindow)
        m_readings.pop_front();
}

double LineLoad::share() const
{
    if (m_readings.size() < 2)
        return 0;
    const Reading& first = m_readings.front();
    const Reading& last = m_readings.back();
    const Time span = last.at - first.at;
    if (span <= Time(0))
        return 0;
    return std::clamp(double((last.busy - first.busy).count()) / double(span.count()), 0.0, 1.0);
}

} // namespace movaldo::card
