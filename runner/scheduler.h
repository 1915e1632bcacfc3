// SPDX-License-Identifier: GPL-3.0-or-later
// What the run driver waits on: the real timers of the event loop, or a virtual clock on
// which waits take no real time (the preview that plays a whole show at full speed).
#pragma once

#include "common/clock.h"

#include <optional>
#include <QObject>

namespace movaldo::runner {

class Scheduler : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The time waits are measured on.
    virtual const common::Clock& clock() const = 0;
    // done() once `length` has passed on clock(), restarting a wait under way. Zero or
    // less: once the events pending now are processed (a pump).
    virtual void startWait(common::Time length) = 0;
    // The start beep, 200 Hz for 100 ms; done() once it has ended.
    virtual void startBeep() = 0;
    // When the wait or beep under way is due to end on clock(); nullopt when none is.
    virtual std::optional<common::Time> waitEnd() const = 0;

Q_SIGNALS:
    void done();
};

} // namespace movaldo::runner
