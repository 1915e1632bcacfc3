// SPDX-License-Identifier: GPL-3.0-or-later
// A take by hand: a 60-second synthetic hand (holds, smooth moves, a tremor) recorded as the
// slider gives it, made into lines at E = 5: lines a second, words, seconds that fit on the
// chip, the PC's largest distance from the take, the time taken; then a second servo merged.
#include "simplifier/playback.h"
#include "takes/takerecorder.h"
#include "takes/takesession.h"
#include "testing/synthetictracks.h"

#include <chrono>
#include <cstdio>

using namespace movaldo;

namespace {

simplifier::Track recorded(const simplifier::Track& hand, int servo)
{
    takes::TakeRecorder r;
    r.start(0, servo, 0, hand.points.front().position);
    for (const simplifier::TrackPoint& p : hand.points)
        r.record(p.ms, p.position);
    r.finish(hand.points.back().ms);
    return r.track();
}

void figures(const char* what, const takes::TakeLines& lines, double ms)
{
    const takes::ChipFit fit = takes::chipFit(lines.result);
    const simplifier::Playback played =
        simplifier::playSimplified(lines.result.lines, lines.tracks, lines.result.ms);
    std::printf("%-34s %5lld lignes  %5.2f lignes/s  %5d mots  tient %5.1f s  écart PC %d (E %d)"
                "  %6.1f ms\n",
                what, static_cast<long long>(lines.result.lines.size()), fit.linesPerSecond,
                fit.words, fit.secondsFit, played.deviation, lines.result.tolerance, ms);
}

} // namespace

int main()
{
    const QString text = QStringLiteral("START:\r\nSON son.wav\r\nEND\r\n");
    for (const std::uint32_t seed : {7u, 11u, 3u, 21u}) {
        for (const double tremor : {4.0, 8.0}) {
            takes::TakeSession session;
            const simplifier::Track take = recorded(testing::handTrack(60000, seed, tremor), 3);
            const auto begin = std::chrono::steady_clock::now();
            const takes::TakeLines lines = session.linesFor(text, 3, take, 5);
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
                    .count();
            char what[80];
            std::snprintf(what, sizeof what, "60 s, main %u, tremblement %.0f", seed, tremor);
            figures(what, lines, ms);
        }
    }
    // The eyes taken while the jaw plays: both takes merged into groups.
    takes::TakeSession session;
    const takes::TakeLines first =
        session.linesFor(text, 3, recorded(testing::handTrack(60000, 7), 3), 5);
    session.inserted(first);
    QString once = QStringLiteral("START:\r\nSON son.wav\r\n");
    for (const QString& line : first.result.lines)
        once += line + QStringLiteral("\r\n");
    once += QStringLiteral("END\r\n");
    const auto begin = std::chrono::steady_clock::now();
    const takes::TakeLines both =
        session.linesFor(once, 3, recorded(testing::handTrack(60000, 11), 5), 5);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    figures("60 s, deux prises fusionnées", both, ms);
    return 0;
}
