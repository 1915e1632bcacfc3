// SPDX-License-Identifier: GPL-3.0-or-later
#include "runner/delaytimer.h"

#include <algorithm>
#include <limits>
#include <QSocketNotifier>

#ifdef Q_OS_LINUX
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>
#endif

namespace movaldo::runner {

DelayTimer::DelayTimer(QObject* parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &DelayTimer::onTimeout);
#ifdef Q_OS_LINUX
    // Non-blocking, so that the reads here and in disarmKernelTimer() return at once when no
    // expiry is pending; monotonic, so that setting the system clock does not change a wait.
    m_timerFd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_timerFd >= 0) {
        m_notifier = new QSocketNotifier(qintptr(m_timerFd), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] {
            quint64 expirations = 0;
            if (::read(m_timerFd, &expirations, sizeof expirations) != sizeof expirations)
                return;
            m_kernelTimerArmed = false;
            onTimeout();
        });
    }
#endif
}

DelayTimer::~DelayTimer()
{
#ifdef Q_OS_LINUX
    // The notifier goes first, so that it never watches a closed descriptor.
    delete m_notifier;
    if (m_timerFd >= 0)
        ::close(m_timerFd);
#endif
}

void DelayTimer::start(qint64 ms)
{
    start(std::chrono::milliseconds(std::max<qint64>(0, ms)));
}

void DelayTimer::start(std::chrono::nanoseconds length)
{
    // Both timers are stopped before the new length is stored, since either may still be running
    // for the previous wait.
    m_timer.stop();
    disarmKernelTimer();
    m_waitNs = std::max<qint64>(0, length.count());
    m_timerDone = false;
    m_clock.start();
    // A zero timeout would disarm a timerfd instead of firing it, so a wait of 0 goes to the
    // QTimer.
    if (m_waitNs > 0 && armKernelTimer(m_waitNs))
        return;
    // Intervals are ints; the interpreter keeps waits within that range.
    const qint64 ms = (m_waitNs + 999999) / 1000000;
    // The division above rounds up: 4166700 ns becomes 5 ms, not 4.
    m_timer.start(int(std::min<qint64>(ms, std::numeric_limits<int>::max())));
}

bool DelayTimer::armKernelTimer(qint64 ns)
{
#ifdef Q_OS_LINUX
    if (m_timerFd < 0)
        return false;
    // The zeroed it_interval makes the timer fire once. 1500000000 ns is split into 1 s and
    // 500000000 ns.
    itimerspec timeout{};
    timeout.it_value.tv_sec = time_t(ns / 1000000000);
    timeout.it_value.tv_nsec = long(ns % 1000000000);
    m_kernelTimerArmed = ::timerfd_settime(m_timerFd, 0, &timeout, nullptr) == 0;
    return m_kernelTimerArmed;
#else
    Q_UNUSED(ns);
    return false;
#endif
}

void DelayTimer::disarmKernelTimer()
{
#ifdef Q_OS_LINUX
    if (m_timerFd < 0 || !m_kernelTimerArmed)
        return;
    m_kernelTimerArmed = false;
    const itimerspec off{};
    ::timerfd_settime(m_timerFd, 0, &off, nullptr);
    quint64 expirations = 0; // an expiry not yet read must not end the next wait
    [[maybe_unused]] const auto n = ::read(m_timerFd, &expirations, sizeof expirations);
#endif
}

// Both timers end here. The elapsed clock decides whether the wait is over; if not, a timer is
// armed again for the remainder only.
void DelayTimer::onTimeout()
{
    if (m_timerDone)
        return;
    // Never return early, whatever the timer's rounding.
    const qint64 leftNs = m_waitNs - m_clock.nsecsElapsed();
    if (leftNs > 0) {
        if (!armKernelTimer(leftNs))
            m_timer.start(int(std::max<qint64>(1, (leftNs + 999999) / 1000000)));
        return;
    }
    // Set before the signal, so that a slot calling start() from done() keeps the false that
    // start() stores.
    m_timerDone = true;
    Q_EMIT done();
}

} // namespace movaldo::runner
