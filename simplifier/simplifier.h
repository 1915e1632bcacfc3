// SPDX-License-Identifier: GPL-3.0-or-later
// Tracks of servo positions over time (a jaw's, a hand's take) to program lines: a start servo
// line per servo, then RAMP lines whose frames, as the PC and the chip send them, stay within a
// tolerance of each track, at the fewest words the chip can manage.
#pragma once

#include <optional>
#include <QString>
#include <QStringList>
#include <vector>

namespace movaldo::simplifier {

// One sample of a track: between two samples the position goes in a straight line; two
// samples at the same time make a jump. Before the first and after the last, it holds.
struct TrackPoint {
    double ms = 0;    // any origin, never decreasing along the track
    int position = 0; // 0-255
};

struct Track {
    int card = 0;  // 0-7
    int servo = 0; // 0-7
    std::vector<TrackPoint> points;
    // The servo's limits, when it has some: the lines keep within them and the track is read
    // brought within them (and within RAMP's 4-255).
    std::optional<int> min;
    std::optional<int> max;
};

inline constexpr int kDefaultTolerance = 8;
// Tracks the chip's RAMP routine can lead at once.
inline constexpr int kMaxTracks = 4;
// A track longer than this is refused: its lines would be far beyond any chip and any editor.
inline constexpr double kMaxTrackMs = 3600.0 * 1000.0;

struct SimplifyOptions {
    int tolerance = kDefaultTolerance; // E: position units, 0-255
    // With a budget, E is raised from `tolerance` until the lines take at most this many words.
    std::optional<int> wordBudget;
    // The names of the labels that keep two groups of different servos apart ("SUITE1:"...):
    // the caller picks a prefix no label of its program begins with.
    QString labelPrefix = QStringLiteral("SUITE");
};

struct Simplified {
    // The program lines, without their CR LF: start servo lines, RAMP lines, labels.
    QStringList lines;
    QString error; // why nothing was made, in French; empty on success
    // The E the lines keep: the one asked for, the one a budget reached, or more where several
    // servos move too fast for the line to follow them all within it.
    int tolerance = 0;
    // The largest distance, over every servo and every frame time, between the position the
    // servo was last sent and its track.
    int deviation = 0;
    int words = 0;            // the chip's words for these lines, as the code generator counts them
    int rampLines = 0;        // RAMP lines written
    int groups = 0;           // RAMP groups of two servos or more among them
    int chains = 0;           // runs the code generator writes as a chain
    double ms = 0;            // how long the lines play, from their first frame
    double trackMs = 0;       // how long the tracks last, first sample to last
    bool withinBudget = true; // false when even the largest E leaves more words than the budget

    bool ok() const { return error.isEmpty(); }
};

// One servo's track; the same as simplifyTracks with one track.
Simplified simplifyTrack(const Track& track, const SimplifyOptions& options = {});
// Several servos over the same time, merged into chains and groups, each servo within E of its
// own track. The first track's start line comes first.
Simplified simplifyTracks(const std::vector<Track>& tracks, const SimplifyOptions& options = {});

// What the lines cost on the chip alone, in a program that holds nothing else: the code
// generator's count of "START:", the lines and "END".
int chipWords(const QStringList& lines);
// The words the chip offers a program of RAMP lines: with a chain, the chain routine takes some.
int chipRoom(bool chains);

} // namespace movaldo::simplifier
