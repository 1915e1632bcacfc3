// SPDX-License-Identifier: GPL-3.0-or-later
// The simplifier: a 10-minute speech-like jaw track (ten moves a second) to RAMP lines, timed;
// then the lines a second and the seconds that fit in the chip for speech and a hand's take.
#include "simplifier/simplifier.h"
#include "testing/synthetictracks.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace movaldo;

namespace {

void figures(const char* what, const simplifier::Track& track, int tolerance)
{
    simplifier::SimplifyOptions options;
    options.tolerance = tolerance;
    const simplifier::Simplified r = simplifier::simplifyTrack(track, options);
    const double seconds = r.trackMs / 1000;
    const double linesPerSecond = r.rampLines / seconds;
    // Words a second of RAMP lines, past the start line and the chain's set-up.
    const int fixed = simplifier::chipWords({r.lines.front()}) + 4 + 7;
    const double wordsPerSecond = (r.words - fixed) / seconds;
    const double fit = (simplifier::chipRoom(true) - fixed) / wordsPerSecond;
    std::printf("%s, E = %d: %.1f s, %d lignes RAMP (%.2f par seconde), %d mots, "
                "%.1f s tiennent dans les %d mots de la puce\n",
                what, tolerance, seconds, r.rampLines, linesPerSecond, r.words, fit,
                simplifier::chipRoom(true));
}

} // namespace

int main()
{
    const simplifier::Track speech = testing::speechTrack(600000, 1);
    std::vector<double> times;
    int lines = 0;
    for (int run = 0; run < 11; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const simplifier::Simplified r = simplifier::simplifyTrack(speech);
        times.push_back(std::chrono::duration<double, std::milli>(
                            std::chrono::steady_clock::now() - start)
                            .count());
        lines = r.rampLines;
    }
    std::sort(times.begin(), times.end());
    std::printf("10 minutes de parole (%zu points), E = 8 : %d lignes RAMP, médiane %.1f ms, "
                "max %.1f ms\n",
                speech.points.size(), lines, times[times.size() / 2], times.back());
    for (std::uint32_t seed = 1; seed <= 3; ++seed)
        figures("parole", testing::speechTrack(30000, seed), 8);
    for (std::uint32_t seed = 1; seed <= 3; ++seed)
        figures("prise à la main, tremblement de 4", testing::handTrack(60000, seed), 5);
    for (std::uint32_t seed = 1; seed <= 3; ++seed)
        figures("prise à la main, tremblement de 8", testing::handTrack(60000, seed, 8), 5);
    return 0;
}
