// SPDX-License-Identifier: GPL-3.0-or-later
// The PC's timeline from the interpreter's actions.
#include "checks/pctimeline.h"

#include "link/frame.h"
#include "runner/beeper.h"
#include "runner/interpreter.h"

#include <algorithm>
#include <limits>
#include <QHash>

namespace movaldo::checks {

namespace {

struct Visit {
    double ms = 0;
    double waitedMs = 0;
    qsizetype frames = 0;
};

// The line the run is at and the returns it holds: equal keys, equal futures.
QByteArray stateKey(const runner::RunState& state)
{
    QByteArray key;
    key.reserve(qsizetype(sizeof(qsizetype)) * (state.RunCallStack.size() + 1));
    key.append(reinterpret_cast<const char*>(&state.RunCurrent), sizeof(qsizetype));
    for (const qsizetype entry : state.RunCallStack)
        key.append(reinterpret_cast<const char*>(&entry), sizeof(qsizetype));
    return key;
}

} // namespace

PcTimeline pcTimeline(QStringView programText, const runner::RunSettings& settings,
                      const QLocale& locale, double horizonMs, bool stopAtLoop)
{
    return pcTimeline(runner::buildRunTables(programText), settings, locale, horizonMs, stopAtLoop);
}

PcTimeline pcTimeline(runner::RunTables tables, const runner::RunSettings& settings,
                      const QLocale& locale, double horizonMs, bool stopAtLoop)
{
    PcTimeline result;
    runner::Interpreter interpreter(std::move(tables), locale);
    QHash<QByteArray, Visit> visits;
    qsizetype stateBytes = 0;
    double clock = 0;
    double waited = 0; // the waits alone, without the line's pace
    // The start counts as a move back: a pass can repeat from the first line.
    qsizetype previousLine = std::numeric_limits<qsizetype>::max();
    // The line being run: a message after its pause (a bad pause length) belongs to it, not
    // to the line the run has moved on to.
    qsizetype selected = 0;
    for (qsizetype n = 0; clock < horizonMs; ++n) {
        if (n >= kMaxPcActions) {
            result.stoppedAtLine = int(selected) + 1;
            break;
        }
        const runner::RunAction action = interpreter.next(settings);
        const qsizetype current = interpreter.state().RunCurrent;
        switch (action.kind) {
        case runner::RunAction::Kind::Select:
            selected = current;
            ++result.linesRun;
            // A pass repeats only through a move back: look for it there alone.
            if (current <= previousLine) {
                const auto [it, fresh] = [&] {
                    const QByteArray key = stateKey(interpreter.state());
                    const auto found = visits.constFind(key);
                    if (found != visits.constEnd())
                        return std::pair{*found, false};
                    stateBytes += key.size() + qsizetype(sizeof(Visit));
                    visits.insert(key, {clock, waited, qsizetype(result.frames.size())});
                    return std::pair{Visit{}, true};
                }();
                if (fresh && stateBytes > kMaxPcStateBytes) {
                    result.stoppedAtLine = int(current) + 1;
                    result.endMs = std::min(clock, horizonMs);
                    return result;
                }
                if (!fresh) {
                    PcLoop loop;
                    loop.startMs = it.ms;
                    loop.firstFrame = it.frames;
                    loop.framesPerPass = qsizetype(result.frames.size()) - it.frames;
                    // The waits of a pass, or the time its frames take on the line.
                    loop.periodMs =
                        std::max(waited - it.waitedMs, double(loop.framesPerPass) * kFrameLineMs);
                    loop.line = int(previousLine) + 1;
                    result.loop = loop;
                    if (!stopAtLoop && loop.periodMs > 0) {
                        for (qsizetype pass = 1;; ++pass) {
                            const double shift = double(pass) * loop.periodMs;
                            bool beyond = false;
                            for (qsizetype i = 0; i < loop.framesPerPass && !beyond; ++i) {
                                PcFrame f = result.frames[std::size_t(loop.firstFrame + i)];
                                f.ms += shift;
                                beyond = f.ms >= horizonMs;
                                if (!beyond)
                                    result.frames.push_back(f);
                            }
                            if (beyond || loop.framesPerPass == 0)
                                break;
                        }
                    }
                    result.endMs = horizonMs;
                    return result;
                }
            }
            previousLine = current;
            break;
        case runner::RunAction::Kind::Frame:
            if (const auto frame = link::commandFrame(action.card, action.servo, action.position))
                result.frames.push_back(
                    {clock, frame->card, frame->servo, frame->position, int(current) + 1});
            break;
        case runner::RunAction::Kind::Wait:
            clock += double(action.ms);
            waited += double(action.ms);
            break;
        case runner::RunAction::Kind::Beep:
            clock += runner::Beeper::kDurationMs;
            waited += runner::Beeper::kDurationMs;
            break;
        case runner::RunAction::Kind::Message:
            result.message = action.text;
            result.messageLine = int(selected) + 1;
            result.endMs = clock;
            return result;
        case runner::RunAction::Kind::Ended:
            result.endMs = clock;
            return result;
        case runner::RunAction::Kind::Pump:
            break;
        }
    }
    result.endMs = std::min(clock, horizonMs);
    return result;
}

QString pcStopText(const PcTimeline& timeline)
{
    // No duration: the clock here moves only with the waits, not with the line's pace.
    return QStringLiteral("analyse arrêtée après %1 lignes de RUN : la suite n'est pas prévue")
        .arg(QLocale(QLocale::French).toString(timeline.linesRun));
}

} // namespace movaldo::checks
