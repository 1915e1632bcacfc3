// SPDX-License-Identifier: GPL-3.0-or-later
// The run's waits on a virtual clock: a wait only records when it ends, and runUntil() moves
// the clock from one end to the next at once. A 10-minute show plays in a moment; the beep
// is silent and takes its 100 ms of virtual time.
#pragma once

#include "runner/scheduler.h"

namespace movaldo::runner {

class VirtualScheduler : public Scheduler {
    Q_OBJECT
public:
    // Events handled at one virtual instant before the run is taken as never waiting (a
    // program of pumps alone would otherwise hold the clock for ever).
    static constexpr qint64 kMaxEventsAtOneInstant = 20000;

    enum class Outcome {
        Idle,      // nothing is waiting any more: the run has ended
        Limit,     // the next event lies beyond the limit; the clock stands at the limit
        Stalled,   // too many events at one instant: the run never lets time pass
        WorkLimit, // the events allowed in all are used up; the clock stands at the last one
    };

    using Scheduler::Scheduler;

    const common::Clock& clock() const override { return m_clock; }
    void startWait(common::Time length) override;
    void startBeep() override;
    std::optional<common::Time> waitEnd() const override { return m_end; }

    // Events handled in all, over every runUntil().
    qint64 events() const { return m_events; }
    // At most this many in all (0: no bound), so that a caller that must answer soon does,
    // whatever the program.
    void setEventLimit(qint64 events) { m_eventLimit = events; }

    // Ends the waits in time order, each at its own virtual time, until none is left or the
    // next would end after `limit`.
    Outcome runUntil(common::Time limit);
    // Moves the clock on to `at`, a wait that ends sooner ending there.
    void skipTo(common::Time at);

private:
    common::ManualClock m_clock;
    std::optional<common::Time> m_end;
    qint64 m_events = 0;
    qint64 m_eventLimit = 0;
};

} // namespace movaldo::runner
