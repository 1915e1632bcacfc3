// SPDX-License-Identifier: GPL-3.0-or-later
// Delay(tm) as an asynchronous continuation: done() is emitted after at least tm ms, the
// event loop running all the while. Nothing spins: the wait is one kernel timer.
#pragma once

#include <chrono>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QSocketNotifier;

namespace movaldo::runner {

class DelayTimer : public QObject {
    Q_OBJECT
public:
    explicit DelayTimer(QObject* parent = nullptr);
    ~DelayTimer() override;

    // Starts a wait of `ms` (restarting one under way). 0 or less lets the events pending
    // now be processed, then ends: such a wait never hangs.
    void start(qint64 ms);
    // The same to the nanosecond (the pace of the line is 4.1667 ms a byte).
    void start(std::chrono::nanoseconds length);
    // Set when the wait has elapsed.
    bool TimerDone() const { return m_timerDone; }

Q_SIGNALS:
    void done();

private:
    bool armKernelTimer(qint64 ns);
    void disarmKernelTimer();
    void onTimeout();

    // Poll timeouts get a slack of 0.1 % of their length from the kernel (1 ms late on a
    // second); a timerfd keeps to tens of microseconds whatever the length. A precise
    // QTimer stands in where there is no timerfd, and serves the waits of 0 ms.
    int m_timerFd = -1;
    bool m_kernelTimerArmed = false;
    QSocketNotifier* m_notifier = nullptr;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_waitNs = 0;
    bool m_timerDone = true;
};

} // namespace movaldo::runner
