// SPDX-License-Identifier: GPL-3.0-or-later
// The run's waits on the real timers: Delay as one precise kernel timer, the start beep as a
// real tone. The event loop runs all the while.
#pragma once

#include "runner/beeper.h"
#include "runner/delaytimer.h"
#include "runner/scheduler.h"

namespace movaldo::runner {

class TimerScheduler : public Scheduler {
    Q_OBJECT
public:
    explicit TimerScheduler(QObject* parent = nullptr);

    const common::Clock& clock() const override { return m_clock; }
    void startWait(common::Time length) override;
    void startBeep() override;
    std::optional<common::Time> waitEnd() const override { return m_end; }

    Beeper& beeper() { return *m_beeper; }

private:
    void finished();

    common::MonotonicClock m_clock;
    DelayTimer* m_delay = nullptr;
    Beeper* m_beeper = nullptr;
    std::optional<common::Time> m_end;
};

} // namespace movaldo::runner
