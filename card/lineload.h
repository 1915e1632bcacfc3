// SPDX-License-Identifier: GPL-3.0-or-later
// How busy the simulated line has been lately: the share of the last second (or of the time
// since the first sample, when shorter) in which it carried bits.
#pragma once

#include "card/clock.h"

#include <deque>

namespace movaldo::card {

class LineLoad {
public:
    // One reading: the line model's busy time up to `now`.
    void sample(Time now, Time busyTime);
    // 0..1 over the readings of the last second; 0 before two readings.
    double share() const;

    static constexpr Time kWindow = std::chrono::seconds(1);

private:
    struct Reading {
        Time at;
        Time busy;
    };
    std::deque<Reading> m_readings;
};

} // namespace movaldo::card
