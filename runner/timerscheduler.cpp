// SPDX-License-Identifier: GPL-3.0-or-later
#include "runner/timerscheduler.h"

#include "runner/beeploader.h"

#include <algorithm>

namespace movaldo::runner {

TimerScheduler::TimerScheduler(QObject* parent) : Scheduler(parent), m_delay(new DelayTimer(this))
{
    connect(m_delay, &DelayTimer::done, this, &TimerScheduler::finished);
}

void TimerScheduler::startWait(common::Time length)
{
    length = std::max(length, common::Time(0));
    m_end = m_clock.now() + length;
    m_delay->start(length);
}

void TimerScheduler::startBeep()
{
    m_end = m_clock.now() + std::chrono::milliseconds(kBeepDurationMs);
    if (!m_beep)
        m_beep = loadBeepOutput();
    // The output is the scheduler's own: it never calls back once the scheduler has gone.
    m_beep->play([this] { finished(); });
}

void TimerScheduler::finished()
{
    m_end.reset();
    Q_EMIT done();
}

} // namespace movaldo::runner
