// SPDX-License-Identifier: GPL-3.0-or-later
// Where a core takes "now" from: the monotonic clock of the machine, or a clock that only
// moves when told to (tests, and the preview that plays a whole show in virtual time).
#pragma once

#include <algorithm>
#include <chrono>
#include <QElapsedTimer>

namespace movaldo::common {

// Time since the clock's own origin.
using Time = std::chrono::nanoseconds;

class Clock {
public:
    virtual ~Clock() = default;
    virtual Time now() const = 0;
    // True when time passes by itself, so that waiting on a timer brings the next event.
    virtual bool isRealTime() const = 0;
};

class MonotonicClock final : public Clock {
public:
    MonotonicClock() { m_origin.start(); }
    Time now() const override { return Time(m_origin.nsecsElapsed()); }
    bool isRealTime() const override { return true; }

private:
    QElapsedTimer m_origin;
};

class ManualClock final : public Clock {
public:
    Time now() const override { return m_now; }
    bool isRealTime() const override { return false; }
    // Never backwards: a line model's queue relies on it.
    void set(Time now) { m_now = std::max(m_now, now); }
    void advance(Time by) { set(m_now + by); }

private:
    Time m_now{0};
};

} // namespace movaldo::common
