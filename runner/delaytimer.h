// SPDX-License-Identifier: GPL-3.0-or-later
// Delay(tm) as an asynchronous continuation: done() is emitted after at least tm ms, the
// event loop running all the while. A precise single-shot timer paces it; nothing spins.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace movaldo::runner {

class DelayTimer : public QObject {
    Q_OBJECT
public:
    explicit DelayTimer(QObject* parent = nullptr);

    // Starts a wait of `ms` (restarting one under way). 0 or less lets the events pending
    // now be processed, then ends: such a wait never hangs.
    void start(qint64 ms);
    void cancel();
    bool isActive() const { return !m_timerDone; }
    // Set when the wait has elapsed.
    bool TimerDone() const { return m_timerDone; }

Q_SIGNALS:
    void done();

private:
    void onTimeout();

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_waitNs = 0;
    bool m_timerDone = true;
};

} // namespace movaldo::runner
