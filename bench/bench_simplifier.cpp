// SPDX-License-Identifier: GPL-3.0-or-later
// The simplifier: a 10-minute speech-like jaw track (ten moves a second) to RAMP lines, timed,
// alone and with eyes; then the lines a second for speech and a hand's take, and how many
// seconds of each fit in the chip.
#include "simplifier/simplifier.h"
#include "testing/synthetictracks.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace movaldo;

namespace {

simplifier::Track firstMs(const simplifier::Track& track, double ms)
{
    simplifier::Track t = track;
    t.points.erase(std::find_if(t.points.begin(), t.points.end(),
                                [&](const simplifier::TrackPoint& p) { return p.ms > ms; }),
                   t.points.end());
    return t;
}

// The longest start of the track, to a tenth of a second, whose lines fit in the chip.
double secondsThatFit(const simplifier::Track& track, const simplifier::SimplifyOptions& options)
{
    int fits = 0;
    int over = int(track.points.back().ms / 100) + 1;
    while (over - fits > 1) {
        const int mid = (fits + over) / 2;
        const simplifier::Simplified r =
            simplifier::simplifyTrack(firstMs(track, mid * 100.0), options);
        (r.words <= simplifier::chipRoom(r.chains > 0) ? fits : over) = mid;
    }
    return fits / 10.0;
}

void figures(const char* what, const simplifier::Track& track, int tolerance)
{
    simplifier::SimplifyOptions options;
    options.tolerance = tolerance;
    const simplifier::Track minute = firstMs(track, 60000);
    const simplifier::Simplified r = simplifier::simplifyTrack(minute, options);
    const double seconds = r.trackMs / 1000;
    std::printf("%s, E = %d : %d lignes RAMP en %.0f s (%.2f par seconde), %d mots ; "
                "%.1f s tiennent dans la puce (%d mots)\n",
                what, tolerance, r.rampLines, seconds, r.rampLines / seconds, r.words,
                secondsThatFit(track, options), simplifier::chipRoom(true));
}

template <typename F> void timed(const char* what, F simplify)
{
    std::vector<double> times;
    simplifier::Simplified r;
    for (int run = 0; run < 11; ++run) {
        const auto start = std::chrono::steady_clock::now();
        r = simplify();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(times.begin(), times.end());
    std::printf("%s : %d lignes RAMP (%d groupes), %d mots, médiane %.1f ms, max %.1f ms\n", what,
                r.rampLines, r.groups, r.words, times[times.size() / 2], times.back());
}

} // namespace

int main()
{
    const simplifier::Track speech = testing::speechTrack(600000, 1);
    timed("10 minutes de parole, E = 8", [&] { return simplifier::simplifyTrack(speech); });
    simplifier::Track eyes = testing::handTrack(600000, 2);
    eyes.servo = 1;
    timed("10 minutes de parole et des yeux, E = 8", [&] {
        return simplifier::simplifyTracks({speech, eyes});
    });
    for (std::uint32_t seed = 1; seed <= 3; ++seed)
        figures("parole", testing::speechTrack(120000, seed), 8);
    for (std::uint32_t seed = 1; seed <= 3; ++seed)
        figures("prise à la main, tremblement de 4", testing::handTrack(600000, seed), 5);
    for (std::uint32_t seed = 1; seed <= 3; ++seed)
        figures("prise à la main, tremblement de 8", testing::handTrack(180000, seed, 8), 5);
    return 0;
}
