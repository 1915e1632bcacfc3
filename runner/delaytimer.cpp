// SPDX-License-Identifier: GPL-3.0-or-later
#include "runner/delaytimer.h"

#include <algorithm>
#include <limits>

namespace movaldo::runner {

DelayTimer::DelayTimer(QObject* parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &DelayTimer::onTimeout);
}

void DelayTimer::start(qint64 ms)
{
    m_waitNs = std::max<qint64>(0, ms) * 1000000;
    m_timerDone = false;
    m_clock.start();
    // Intervals are ints; the interpreter keeps waits within that range.
    m_timer.start(int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max())));
}

void DelayTimer::cancel()
{
    m_timer.stop();
    m_timerDone = true;
}

void DelayTimer::onTimeout()
{
    // Never return early, even should the timer fire a little before its time.
    const qint64 leftNs = m_waitNs - m_clock.nsecsElapsed();
    if (leftNs > 0) {
        m_timer.start(int(std::max<qint64>(1, (leftNs + 999999) / 1000000)));
        return;
    }
    m_timerDone = true;
    Q_EMIT done();
}

} // namespace movaldo::runner
