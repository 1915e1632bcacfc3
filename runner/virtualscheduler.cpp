// SPDX-License-Identifier: GPL-3.0-or-later
#include "runner/virtualscheduler.h"

#include "runner/beepoutput.h"

#include <algorithm>

namespace movaldo::runner {

// Keeps at most one pending wait, m_end, and plays it out by setting the clock instead of
// sleeping. Starting a wait only records its end; runUntil() then moves the clock there and emits
// done(), whose receiver may start the next one. Stopping early leaves the wait pending, so a
// later call resumes it.
void VirtualScheduler::startWait(common::Time length)
{
    m_end = m_clock.now() + std::max(length, common::Time(0));
}

void VirtualScheduler::startBeep()
{
    startWait(std::chrono::milliseconds(kBeepDurationMs));
}

void VirtualScheduler::skipTo(common::Time at)
{
    if (at <= m_clock.now())
        return;
    m_clock.set(at);
    if (m_end && *m_end < at)
        m_end = at;
}

VirtualScheduler::Outcome VirtualScheduler::runUntil(common::Time limit)
{
    qint64 atThisInstant = 0;
    while (m_end) {
        if (*m_end > limit) {
            m_clock.set(limit);
            return Outcome::Limit;
        }
        if (*m_end > m_clock.now())
            atThisInstant = 0;
        else if (++atThisInstant > kMaxEventsAtOneInstant)
            return Outcome::Stalled;
        if (m_eventLimit > 0 && m_events >= m_eventLimit)
            return Outcome::WorkLimit;
        ++m_events;
        m_clock.set(*m_end);
        // Cleared before done(), since clearing afterwards would wipe the wait its receiver
        // starts.
        m_end.reset();
        Q_EMIT done(); // the driver runs on to its next wait, which sets m_end again
    }
    return Outcome::Idle;
}

} // namespace movaldo::runner
