// SPDX-License-Identifier: GPL-3.0-or-later
// Playing simplified lines through the PC's timeline and comparing them with their tracks.
#include "simplifier/playback.h"

#include "checks/pctimeline.h"
#include "common/servoprofile.h"
#include "editor/rampline.h"
#include "runner/runsettings.h"
#include "runner/runtables.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace movaldo::simplifier {

namespace {

// The track at `ms`, read apart from the simplifier's own sampling so that the two check each
// other: the last point at or before it, in a straight line to the next one.
int trackAt(const Track& track, double ms, int lo, int hi)
{
    // The points must be in time order, and there must be at least one. Searching for the first
    // point strictly after `ms` makes a jump, two points at one time, give the later position at
    // that very instant.
    const auto after = std::upper_bound(track.points.begin(), track.points.end(), ms,
                                        [](double t, const TrackPoint& p) { return t < p.ms; });
    double v = 0;
    if (after == track.points.begin())
        v = track.points.front().position;
    else if (after == track.points.end())
        v = track.points.back().position;
    else {
        const TrackPoint& a = *(after - 1);
        // The divisor is above zero, since `after` lies beyond `ms` and `a` does not. From 100 at
        // 0 ms to 150 at 200 ms, 50 ms gives 112.5, which rounds to 113.
        v = a.position + (after->position - a.position) * (ms - a.ms) / (after->ms - a.ms);
    }
    return std::clamp(int(std::lround(v)), lo, hi);
}

} // namespace

PlayedFrames playedFrames(const QStringList& lines, const std::vector<Track>& tracks, double ms)
{
    QString text = QStringLiteral("START:\r\n");
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    text += QStringLiteral("END\r\n");
    common::ServoTable servos;
    // The limits each track carries go into the table, so that the lines play under them too.
    for (const Track& t : tracks) {
        common::ServoProfile profile;
        profile.min = t.min;
        profile.max = t.max;
        servos.setProfile(t.card, t.servo, profile);
    }
    runner::FixedRunSettings settings;
    settings.beep = false;
    checks::PcTimeline timeline = checks::pcTimeline(runner::buildRunTables(text), settings,
                                                     QLocale(QLocale::French), ms, true, servos);
    return {timeline.message, std::move(timeline.frames)};
}

Playback playSimplified(const QStringList& lines, const std::vector<Track>& tracks, double ms)
{
    Playback result;
    const PlayedFrames timeline = playedFrames(lines, tracks, ms);
    if (!timeline.error.isEmpty()) {
        result.error = timeline.error;
        return result;
    }
    result.frames = qsizetype(timeline.frames.size());
    // Program time 0 stands for the earliest point of all tracks. With tracks starting at 500 and
    // 800 ms, the second is held to its first position until program time 300.
    double first = std::numeric_limits<double>::max();
    for (const Track& t : tracks)
        first = std::min(first, t.points.front().ms);
    const double frameMs = double(editor::kRampFrameThirds) / 3.0;
    // Samples fall on the frame grid from 0, the one at the end itself left out.
    const qsizetype times = qsizetype(std::llround(ms / frameMs));
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const Track& t = tracks[i];
        const int lo = std::max(editor::kRampMinPosition, t.min.value_or(0));
        const int hi = std::min(editor::kRampMaxPosition, t.max.value_or(255));
        std::size_t next = 0;
        int inForce = -1;
        for (qsizetype m = 0; m < times; ++m) {
            const double at = double(m) * frameMs;
            // Frames must come in time order, as `next` only moves forward within a track. The
            // 1e-6 ms margin takes in a frame that floating-point rounding puts a hair after `at`.
            for (; next < timeline.frames.size() && timeline.frames[next].ms <= at + 1e-6; ++next) {
                const checks::PcFrame& f = timeline.frames[next];
                if (f.card == t.card && f.servo == t.servo)
                    inForce = f.position;
            }
            // No frame has set this servo yet, so there is nothing to compare: each track needs
            // one by its first sample.
            if (inForce < 0) {
                result.error = QStringLiteral("carte %1, servo %2 : aucune trame à %3 ms")
                                   .arg(t.card)
                                   .arg(t.servo)
                                   .arg(at);
                return result;
            }
            const int d = std::abs(inForce - trackAt(t, first + at, lo, hi));
            // A negative worstTrack lets a sample in even at deviation 0; after that only a larger
            // gap counts, so equal ones keep the earliest.
            if (d > result.deviation || result.worstTrack < 0) {
                result.deviation = std::max(result.deviation, d);
                result.worstTrack = int(i);
                result.worstMs = at;
            }
        }
    }
    return result;
}

} // namespace movaldo::simplifier
