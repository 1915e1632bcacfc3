// SPDX-License-Identifier: GPL-3.0-or-later
// The jaw from a sound: 30 s of espeak-ng speech analysed (timed, its decoding alone, and at
// 48 kHz), its track made into RAMP lines at E = 8: lines a second, words, and how many seconds
// fit in the chip.
#include "simplifier/simplifier.h"
#include "sound/jawanalysis.h"
#include "testing/jawsounds.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <QTemporaryDir>
#include <vector>

using namespace movaldo;

namespace {

simplifier::Track trackOf(const sound::JawTrack& jaw, double untilMs)
{
    simplifier::Track t;
    for (std::size_t i = 0; i < jaw.positions.size() && double(i) * jaw.stepMs <= untilMs; ++i)
        t.points.push_back({double(i) * jaw.stepMs, jaw.positions[i]});
    return t;
}

// The longest start of the sound, to a tenth of a second, whose lines fit in the chip.
double secondsThatFit(const sound::JawTrack& jaw)
{
    int fits = 0;
    int over = int(double(jaw.positions.size()) * jaw.stepMs / 100) + 1;
    if (simplifier::simplifyTrack(trackOf(jaw, over * 100.0)).words <= simplifier::chipRoom(true))
        return over / 10.0;
    while (over - fits > 1) {
        const int mid = (fits + over) / 2;
        const simplifier::Simplified r = simplifier::simplifyTrack(trackOf(jaw, mid * 100.0));
        (r.words <= simplifier::chipRoom(r.chains > 0) ? fits : over) = mid;
    }
    return fits / 10.0;
}

template <typename F> std::pair<double, double> timed(F work)
{
    std::vector<double> times;
    for (int run = 0; run < 11; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

} // namespace

int main()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("parole.wav"));
    if (!testing::writeSpeech(file, testing::speechText(30))) {
        std::fprintf(stderr, "espeak-ng n'a pas écrit la parole.\n");
        return 1;
    }
    sound::JawResult result;
    const auto [analysis, analysisMax] = timed([&] { result = sound::analyseJawFile(file); });
    const auto [decode, decodeMax] =
        timed([&] { sound::decodeSoundFile(file, [](std::span<const float>) {}); });
    if (result.fault) {
        std::fprintf(stderr, "le son ne se lit pas.\n");
        return 1;
    }
    const sound::JawTrack& jaw = result.track;
    std::printf("%.1f s de parole à %d Hz : analyse médiane %.1f ms, max %.1f ms (décodage seul "
                "%.1f ms) ; %zu points toutes les %.0f ms\n",
                jaw.soundMs / 1000, result.format.sampleRate, analysis, analysisMax, decode,
                jaw.positions.size(), jaw.stepMs);
    // The same speech at 48 kHz, as most recordings are: the filters run on twice as many samples.
    {
        std::vector<float> samples;
        sound::decodeSoundFile(file, [&](std::span<const float> block) {
            samples.insert(samples.end(), block.begin(), block.end());
        });
        std::vector<float> at48(std::size_t(double(samples.size()) * 48000 / 22050));
        for (std::size_t i = 0; i + 1 < at48.size(); ++i) {
            const double x = double(i) * 22050 / 48000;
            const auto k = std::min(std::size_t(x), samples.size() - 2);
            at48[i] = float(samples[k] + (x - double(k)) * (samples[k + 1] - samples[k]));
        }
        const QString wide = dir.filePath(QStringLiteral("parole48.wav"));
        testing::writeWav(wide, 48000, at48);
        const auto [ms, max] = timed([&] { sound::analyseJawFile(wide); });
        std::printf("la même à 48 kHz (WAV flottant) : analyse médiane %.1f ms, max %.1f ms\n", ms,
                    max);
    }
    simplifier::Simplified r;
    const auto [simplify, simplifyMax] =
        timed([&] { r = simplifier::simplifyTrack(trackOf(jaw, 1e12)); });
    const double seconds = std::max(r.ms, jaw.soundMs) / 1000;
    std::printf("E = %d : %lld lignes (%.2f par seconde), %d RAMP, %d mots sur %d, simplifiées en "
                "%.1f ms (max %.1f ms)\n",
                r.tolerance, static_cast<long long>(r.lines.size()),
                double(r.lines.size()) / seconds, r.rampLines, r.words,
                simplifier::chipRoom(r.chains > 0), simplify, simplifyMax);
    // More speech than the chip holds, to see where it stops.
    const QString longer = dir.filePath(QStringLiteral("longue.wav"));
    if (!testing::writeSpeech(longer, testing::speechText(90)))
        return 1;
    const sound::JawResult more = sound::analyseJawFile(longer);
    std::printf("de %.1f s de la même parole, les %.1f premières tiennent dans la puce\n",
                more.track.soundMs / 1000, secondsThatFit(more.track));
    return 0;
}
