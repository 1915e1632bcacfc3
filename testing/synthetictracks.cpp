// SPDX-License-Identifier: GPL-3.0-or-later
// Made-up tracks for the simplifier.
#include "testing/synthetictracks.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace movaldo::testing {

using simplifier::Track;
using simplifier::TrackPoint;

// Generates tracks as points in time order, each a time in milliseconds and a whole-number value.
// Steps and sine are computed directly; speech and hand first lay out back-to-back pieces that
// cover the duration, then sample them with an index that only moves forward. Those two seed a
// local generator, so the order of draws is part of the result: an added draw changes what follows
// for the same seed.
Track stepsTrack(const std::vector<int>& levels, double everyMs)
{
    Track t;
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const double ms = double(i) * everyMs;
        // The old level is repeated at the jump's own time, which makes the edge vertical: levels
        // 10 and 50 every 100 ms give (0, 10), (100, 10), (100, 50), (200, 50).
        if (i > 0)
            t.points.push_back({ms, levels[i - 1]});
        t.points.push_back({ms, levels[i]});
    }
    // Holds the last level for its full time; levels must not be empty.
    t.points.push_back({double(levels.size()) * everyMs, levels.back()});
    return t;
}

Track sineTrack(double durationMs, double periodMs, int center, int amplitude, double sampleMs)
{
    Track t;
    // sampleMs must be above 0, or the loop does not end.
    for (double ms = 0; ms <= durationMs; ms += sampleMs) {
        const double v = center + amplitude * std::sin(2 * std::numbers::pi * ms / periodMs);
        t.points.push_back({ms, int(std::lround(v))});
    }
    return t;
}

Track speechTrack(double durationMs, std::uint32_t seed, int closed, int open)
{
    std::mt19937 random(seed);
    const auto uniform = [&](double a, double b) {
        return std::uniform_real_distribution<double>(a, b)(random);
    };
    // The envelope as pieces: each syllable a rise and fall, gaps and pauses at rest.
    struct Piece {
        double from = 0;
        double length = 0;
        double height = 0; // 0 for a gap
    };
    std::vector<Piece> pieces;
    double at = 0;
    // durationMs must be above 0, so that the sampling below has a first piece to read. The last
    // pieces may run past the end.
    while (at < durationMs) {
        const int words = 3 + int(random() % 6);
        for (int w = 0; w < words && at < durationMs; ++w) {
            const int syllables = 1 + int(random() % 3);
            for (int s = 0; s < syllables; ++s) {
                const double length = uniform(150, 250);
                pieces.push_back({at, length, uniform(0.35, 1.0)});
                at += length;
            }
            const double gap = uniform(40, 140);
            pieces.push_back({at, gap, 0});
            at += gap;
        }
        const double pause = uniform(400, 1200);
        pieces.push_back({at, pause, 0});
        at += pause;
    }
    Track t;
    std::size_t p = 0;
    for (double ms = 0; ms <= durationMs; ms += 10) {
        while (p + 1 < pieces.size() && pieces[p + 1].from <= ms)
            ++p;
        const Piece& piece = pieces[p];
        const double x = std::clamp((ms - piece.from) / piece.length, 0.0, 1.0);
        // A quick opening and a slower closing, with a follower's small ripple on top.
        const double shape = piece.height * std::pow(std::sin(std::numbers::pi * x), 1.5);
        // Gaps get no ripple, so the jaw rests at exactly `closed`.
        const double ripple = piece.height > 0 ? 0.03 * std::sin(ms * 0.9) : 0;
        // Clamping after the ripple keeps the value between the two ends: 40 and 200 with a sum of
        // 0.5 give 120.
        const double v = closed + (open - closed) * std::clamp(shape + ripple, 0.0, 1.0);
        t.points.push_back({ms, int(std::lround(v))});
    }
    return t;
}

Track handTrack(double durationMs, std::uint32_t seed, double tremorUnits)
{
    std::mt19937 random(seed);
    const auto uniform = [&](double a, double b) {
        return std::uniform_real_distribution<double>(a, b)(random);
    };
    // The hand's intent: holds and smooth (minimum-jerk) moves between places.
    struct Move {
        double from = 0;
        double length = 0;
        double start = 0;
        double end = 0;
    };
    std::vector<Move> moves;
    double at = 0;
    double place = uniform(60, 200);
    while (at < durationMs) {
        const double hold = uniform(200, 1200);
        // A hold is a move whose start and end are equal, so one formula serves both.
        moves.push_back({at, hold, place, place});
        at += hold;
        const double next = std::clamp(place + uniform(-150, 150), 20.0, 240.0);
        const double length = uniform(150, 700);
        moves.push_back({at, length, place, next});
        at += length;
        place = next;
    }
    // Drawn once, so the whole take keeps one tremor frequency and size.
    const double tremorHz = uniform(8, 11);
    const double tremor = uniform(tremorUnits - 1, tremorUnits + 1);
    Track t;
    std::size_t m = 0;
    for (double ms = 0; ms <= durationMs; ms += uniform(8, 40)) {
        while (m + 1 < moves.size() && moves[m + 1].from <= ms)
            ++m;
        const Move& move = moves[m];
        const double x = std::clamp((ms - move.from) / move.length, 0.0, 1.0);
        // Runs from 0 to 1 with no slope at either end, so moves join holds without a kink; x =
        // 0.5 gives 0.125 * 4 = 0.5.
        const double smooth = x * x * x * (10 - 15 * x + 6 * x * x);
        // The slow factor swells the tremor between 0.2 and 1 times its size.
        const double v = move.start + (move.end - move.start) * smooth +
                         tremor * std::sin(2 * std::numbers::pi * tremorHz * ms / 1000) *
                             (0.6 + 0.4 * std::sin(ms / 700)) +
                         uniform(-1.0, 1.0);
        // The default tremor stays within 14 to 246, so these limits act only for larger ones.
        t.points.push_back({ms, std::clamp(int(std::lround(v)), 4, 255)});
    }
    return t;
}

} // namespace movaldo::testing
