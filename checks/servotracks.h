// SPDX-License-Identifier: GPL-3.0-or-later
// The positions each servo is sent over time, from a list of timed frames, and the few
// points of a track that one column of pixels of a chart can show.
#pragma once

#include <vector>

namespace movaldo::checks {

struct TimedPosition {
    double ms = 0;
    int card = 0;
    int servo = 0;
    int position = 0;
    bool slope = false; // reached in a straight line from the point before (a RAMP step)
};

struct ServoTrack {
    int card = 0;
    int servo = 0;
    std::vector<TimedPosition> points; // in time order
};

// One track per card and servo that a frame names, ordered by card, then servo.
std::vector<ServoTrack> servoTracks(const std::vector<TimedPosition>& frames);

// What a chart column of `msPerColumn` shows of a track from `fromMs` on: for each column
// that holds a frame, the lowest and highest position sent in it and the last one.
struct ColumnSpan {
    int column = 0;
    int low = 0;
    int high = 0;
    int last = 0;
    bool slope = false; // the column's first point is reached in a slope
};
std::vector<ColumnSpan> columnSpans(const ServoTrack& track, double fromMs, double msPerColumn,
                                    int columns);

// The position in force at `ms` (the last one sent before it), or -1 before the first.
int positionAt(const ServoTrack& track, double ms);
// The point that sent it, with its time; null before the first.
const TimedPosition* pointAt(const ServoTrack& track, double ms);

} // namespace movaldo::checks
