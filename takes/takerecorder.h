// SPDX-License-Identifier: GPL-3.0-or-later
// A take's record: the hand's positions of one servo with the times they were given (not the
// times their frames left), from the take's start to its end, as a track for the simplifier.
#pragma once

#include "simplifier/simplifier.h"

namespace movaldo::takes {

class TakeRecorder {
public:
    // A moving slider reports far more often than this.
    static constexpr double kMoveGapMs = 40;

    // The take starts at `ms` (any clock) with the servo at `position`.
    void start(int card, int servo, double ms, int position);
    // The hand gives `position` at `ms`; a time before the last is taken as the last.
    void record(double ms, int position);
    // The take ends at `ms`: the last position holds until then.
    void finish(double ms);

    bool recording() const { return m_recording; }
    // The hand gave some other position than the first.
    bool moved() const;
    double lengthMs() const;
    // Times from the take's start; the servo's limits as given.
    simplifier::Track track(std::optional<int> min = {}, std::optional<int> max = {}) const;

private:
    simplifier::Track m_track;
    double m_origin = 0;
    bool m_recording = false;
};

} // namespace movaldo::takes
