// SPDX-License-Identifier: GPL-3.0-or-later
// The run's waits on the real timers: Delay as one precise kernel timer, the start beep as a
// real tone, its module loaded at the first beep. The event loop runs all the while.
#pragma once

#include "runner/beepoutput.h"
#include "runner/delaytimer.h"
#include "runner/scheduler.h"

#include <memory>

namespace movaldo::runner {

class TimerScheduler : public Scheduler {
    Q_OBJECT
public:
    explicit TimerScheduler(QObject* parent = nullptr);

    const common::Clock& clock() const override { return m_clock; }
    void startWait(common::Time length) override;
    void startBeep() override;
    std::optional<common::Time> waitEnd() const override { return m_end; }

    // The beep to sound instead of the audio output's, loaded at the first beep otherwise.
    void setBeepOutput(std::unique_ptr<BeepOutput> output) { m_beep = std::move(output); }

private:
    void finished();

    common::MonotonicClock m_clock;
    DelayTimer* m_delay = nullptr;
    std::unique_ptr<BeepOutput> m_beep;
    std::optional<common::Time> m_end;
};

} // namespace movaldo::runner
