// SPDX-License-Identifier: GPL-3.0-or-later
#include "checks/servotracks.h"

#include <algorithm>
#include <map>

namespace movaldo::checks {

// Turns a flat list of timed frames into one track per servo, then answers questions about a track
// by binary search. The searches rely on the time order set here, and on frames of equal time
// keeping the order they came in.
std::vector<ServoTrack> servoTracks(const std::vector<TimedPosition>& frames)
{
    std::map<std::pair<int, int>, ServoTrack> byServo;
    for (const TimedPosition& f : frames) {
        ServoTrack& track = byServo[{f.card, f.servo}];
        track.card = f.card;
        track.servo = f.servo;
        track.points.push_back(f);
    }
    std::vector<ServoTrack> tracks;
    tracks.reserve(byServo.size());
    for (auto& [key, track] : byServo) {
        // Stable, so that of two frames sent at the same time the later in the list stays last and
        // is the one in force.
        std::stable_sort(
            track.points.begin(), track.points.end(),
            [](const TimedPosition& a, const TimedPosition& b) { return a.ms < b.ms; });
        tracks.push_back(std::move(track));
    }
    return tracks;
}

std::vector<ColumnSpan> columnSpans(const ServoTrack& track, double fromMs, double msPerColumn,
                                    int columns)
{
    std::vector<ColumnSpan> spans;
    if (msPerColumn <= 0 || columns <= 0)
        return spans;
    // A frame exactly at fromMs is kept; earlier ones are skipped, so the column below can't be
    // negative.
    auto it = std::lower_bound(track.points.begin(), track.points.end(), fromMs,
                               [](const TimedPosition& p, double ms) { return p.ms < ms; });
    for (; it != track.points.end(); ++it) {
        // Truncated to whole columns: from 1000 at 50 ms a column, a frame at 1120 falls in column
        // 2.
        const int column = int((it->ms - fromMs) / msPerColumn);
        if (column >= columns)
            break;
        // Columns never decrease along a sorted track, so only the last span can be the one to
        // extend.
        if (!spans.empty() && spans.back().column == column) {
            ColumnSpan& span = spans.back();
            span.low = std::min(span.low, it->position);
            span.high = std::max(span.high, it->position);
            span.last = it->position;
        } else {
            spans.push_back({column, it->position, it->position, it->position, it->slope});
        }
    }
    return spans;
}

int positionAt(const ServoTrack& track, double ms)
{
    const TimedPosition* point = pointAt(track, ms);
    return point ? point->position : -1;
}

const TimedPosition* pointAt(const ServoTrack& track, double ms)
{
    const auto it = std::upper_bound(track.points.begin(), track.points.end(), ms,
                                     [](double t, const TimedPosition& p) { return t < p.ms; });
    // The search finds the first point later than ms, so the one before it is in force, even when
    // sent exactly at ms. The pointer refers into the track and holds only while its points are
    // left unchanged.
    return it == track.points.begin() ? nullptr : &*std::prev(it);
}

} // namespace movaldo::checks
