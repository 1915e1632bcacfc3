// SPDX-License-Identifier: GPL-3.0-or-later
#include "runner/timerscheduler.h"

#include <algorithm>

namespace movaldo::runner {

TimerScheduler::TimerScheduler(QObject* parent)
    : Scheduler(parent), m_delay(new DelayTimer(this)), m_beeper(new Beeper(this))
{
    connect(m_delay, &DelayTimer::done, this, &TimerScheduler::finished);
    connect(m_beeper, &Beeper::finished, this, &TimerScheduler::finished);
}

void TimerScheduler::startWait(common::Time length)
{
    length = std::max(length, common::Time(0));
    m_end = m_clock.now() + length;
    m_delay->start(length);
}

void TimerScheduler::startBeep()
{
    m_end = m_clock.now() + std::chrono::milliseconds(Beeper::kDurationMs);
    m_beeper->play();
}

void TimerScheduler::finished()
{
    m_end.reset();
    Q_EMIT done();
}

} // namespace movaldo::runner
