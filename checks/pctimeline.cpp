// SPDX-License-Identifier: GPL-3.0-or-later
// The PC's timeline from the interpreter's actions.
#include "checks/pctimeline.h"

#include "link/frame.h"
#include "runner/beepoutput.h"
#include "runner/interpreter.h"
#include "runner/pinsource.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <QHash>

namespace movaldo::checks {

namespace {

struct Visit {
    double ms = 0;
    double waitedMs = 0;
    qsizetype frames = 0;
    qsizetype sounds = 0;
};

// The line the run is at, the returns it holds and where each servo a RAMP moves starts
// from: equal keys, equal futures.
QByteArray stateKey(const runner::RunState& state, const runner::RunTables& tables)
{
    QByteArray key;
    key.reserve(qsizetype(sizeof(qsizetype)) * (state.RunCallStack.size() + 1) +
                qsizetype(tables.RunRampServos.size()));
    key.append(reinterpret_cast<const char*>(&state.RunCurrent), sizeof(qsizetype));
    for (const qsizetype entry : state.RunCallStack)
        key.append(reinterpret_cast<const char*>(&entry), sizeof(qsizetype));
    for (const int servo : tables.RunRampServos)
        key.append(char(state.RunLastSent[std::size_t(servo)]));
    return key;
}

// At the first frame of the group at `line`: its members that start from nothing known.
void noteUnknownStarts(const runner::RunTables& tables, qsizetype line,
                       const std::array<int, 64>& sent, std::vector<bool>& told,
                       std::vector<PcRampStart>& out)
{
    const runner::RampGroup* group = tables.rampGroup(line);
    if (!group)
        return;
    if (told.empty())
        told.resize(std::size_t(tables.RunLineCount));
    for (int m = 0; m < group->size(); ++m) {
        const editor::RampLine& r = group->members[std::size_t(m)];
        const std::size_t k = std::size_t(group->firstLine + m);
        if (sent[std::size_t(r.card * 8 + r.servo)] != 0 || told[k])
            continue;
        told[k] = true;
        out.push_back({int(k) + 1, r.position});
    }
}

} // namespace

QString pinWaitNote(int pin, int level)
{
    return QStringLiteral("attend GP%1 = %2").arg(pin).arg(level);
}

PcTimeline pcTimeline(QStringView programText, const runner::RunSettings& settings,
                      const QLocale& locale, double horizonMs, bool stopAtLoop,
                      const runner::PinScript* pins)
{
    return pcTimeline(runner::buildRunTables(programText), settings, locale, horizonMs, stopAtLoop,
                      {}, pins);
}

PcTimeline pcTimeline(runner::RunTables tables, const runner::RunSettings& settings,
                      const QLocale& locale, double horizonMs, bool stopAtLoop,
                      const common::ServoTable& servos, const runner::PinScript* pins)
{
    PcTimeline result;
    static const runner::PinScript noPins;
    const runner::PinScript& script = pins ? *pins : noPins;
    // Until the script's last change, the same line at another time has another future.
    const double inputsSettleMs = double(script.lastChangeMs());
    runner::Interpreter interpreter(std::move(tables), locale);
    interpreter.setServoTable(servos);
    double clock = 0;
    const auto sinceRun = [&clock] {
        return std::chrono::round<common::Time>(std::chrono::duration<double, std::milli>(clock));
    };
    if (!script.changes().empty())
        interpreter.setPinReader([&](int pin) { return script.level(pin, sinceRun()); });
    QHash<QByteArray, Visit> visits;
    // Before the last change: the passes seen since the last input change, by state.
    QHash<QByteArray, Visit> sinceChange;
    qsizetype changesMade = 0;
    qsizetype stateBytes = 0;
    double waited = 0; // the waits alone, without the line's pace
    // The start counts as a move back: a pass can repeat from the first line.
    qsizetype previousLine = std::numeric_limits<qsizetype>::max();
    // The line being run: a message after its pause (a bad pause length) belongs to it, not
    // to the line the run has moved on to.
    qsizetype selected = 0;
    double groupStart = 0;      // the RAMP group under way began here
    std::array<int, 64> sent{}; // what each servo last received: a ramp's start
    std::vector<bool> toldUnknown;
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
            // The same pass again while the inputs stay as they are (the state and the inputs
            // being part of what a pass does): the whole passes before the next change laid
            // out at once, on to it at once when the pass takes no time (SI polling its pin).
            if (current <= previousLine && clock < inputsSettleMs) {
                const std::vector<runner::PinChange>& changes = script.changes();
                qsizetype made = changesMade;
                while (made < qsizetype(changes.size()) &&
                       double(changes[std::size_t(made)].ms) <= clock)
                    ++made;
                if (made != changesMade) {
                    sinceChange.clear();
                    changesMade = made;
                }
                const QByteArray key = stateKey(interpreter.state(), interpreter.tables());
                const Visit now{clock, waited, qsizetype(result.frames.size()),
                                qsizetype(result.sounds.size())};
                const auto found = sinceChange.find(key);
                if (found == sinceChange.end()) {
                    stateBytes += key.size() + qsizetype(sizeof(Visit));
                    if (stateBytes > kMaxPcStateBytes) {
                        result.stoppedAtLine = int(current) + 1;
                        result.endMs = std::min(clock, horizonMs);
                        return result;
                    }
                    sinceChange.insert(key, now);
                } else {
                    const double next = std::min(double(changes[std::size_t(made)].ms), horizonMs);
                    const qsizetype frames = now.frames - found->frames;
                    const qsizetype sounds = now.sounds - found->sounds;
                    const double period =
                        std::max(clock - found->ms, double(frames) * kFrameLineMs);
                    const double skipped =
                        period > 0 ? std::floor((next - clock) / period) * period : next - clock;
                    for (double shift = period; period > 0 && shift <= skipped; shift += period) {
                        n += frames + sounds; // the copies count as the actions they stand for
                        if (n >= kMaxPcActions) {
                            result.stoppedAtLine = int(current) + 1;
                            result.endMs = std::min(clock + shift, horizonMs);
                            return result;
                        }
                        for (qsizetype i = 0; i < frames; ++i) {
                            PcFrame f = result.frames[std::size_t(found->frames + i)];
                            f.ms += shift;
                            result.frames.push_back(f);
                        }
                        for (qsizetype i = 0; i < sounds; ++i) {
                            PcSound s = result.sounds[std::size_t(found->sounds + i)];
                            s.ms += shift;
                            result.sounds.push_back(std::move(s));
                        }
                    }
                    clock += skipped;
                    waited += skipped;
                    *found = Visit{clock, waited, qsizetype(result.frames.size()),
                                   qsizetype(result.sounds.size())};
                }
            }
            // A pass repeats only through a move back: look for it there alone.
            if (current <= previousLine && clock >= inputsSettleMs) {
                const auto [it, fresh] = [&] {
                    const QByteArray key = stateKey(interpreter.state(), interpreter.tables());
                    const auto found = visits.constFind(key);
                    if (found != visits.constEnd())
                        return std::pair{*found, false};
                    stateBytes += key.size() + qsizetype(sizeof(Visit));
                    visits.insert(key, {clock, waited, qsizetype(result.frames.size()),
                                        qsizetype(result.sounds.size())});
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
                    loop.firstSound = it.sounds;
                    loop.soundsPerPass = qsizetype(result.sounds.size()) - it.sounds;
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
                        // The SON lines of each pass, laid out the same way.
                        for (qsizetype pass = 1; loop.soundsPerPass > 0; ++pass) {
                            const double shift = double(pass) * loop.periodMs;
                            bool beyond = false;
                            for (qsizetype i = 0; i < loop.soundsPerPass && !beyond; ++i) {
                                PcSound s = result.sounds[std::size_t(loop.firstSound + i)];
                                s.ms += shift;
                                beyond = s.ms >= horizonMs;
                                if (!beyond)
                                    result.sounds.push_back(std::move(s));
                            }
                            if (beyond)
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
            if (action.groupStart) {
                groupStart = clock;
                noteUnknownStarts(interpreter.tables(), current, sent, toldUnknown,
                                  result.unknownStarts);
            }
            if (action.card >= 0 && action.card < 8 && action.servo >= 0 && action.servo < 8) {
                const int p = action.position;
                sent[std::size_t(action.card * 8 + action.servo)] = p >= 1 && p <= 3 ? 4 : p;
            }
            if (const auto frame = link::commandFrame(action.card, action.servo, action.position))
                result.frames.push_back(
                    {clock, frame->card, frame->servo, frame->position, int(current) + 1});
            break;
        case runner::RunAction::Kind::Wait: {
            const double length =
                action.groupThirds >= 0
                    ? std::max(0.0, groupStart + double(action.groupThirds) / 3 - clock)
                    : double(action.ms);
            clock += length;
            waited += length;
            break;
        }
        case runner::RunAction::Kind::Beep:
            clock += runner::kBeepDurationMs;
            waited += runner::kBeepDurationMs;
            break;
        case runner::RunAction::Kind::Message:
            result.message = action.text;
            result.messageLine = int(selected) + 1;
            result.endMs = clock;
            return result;
        case runner::RunAction::Kind::Ended:
            result.endMs = clock;
            return result;
        case runner::RunAction::Kind::AwaitPin: {
            const auto end = script.waitEnd(action.pin, action.level, sinceRun());
            if (!end) {
                result.waitNote = pinWaitNote(action.pin, action.level);
                result.waitLine = int(current) + 1;
                result.endMs = std::min(clock, horizonMs);
                return result;
            }
            const double length =
                std::max(0.0, std::chrono::duration<double, std::milli>(*end).count() - clock);
            clock += length;
            waited += length;
            break;
        }
        case runner::RunAction::Kind::Sound:
            result.sounds.push_back({clock, int(current) + 1, action.text});
            break;
        case runner::RunAction::Kind::Output:
            // The rest levels set as RUN starts belong to no line.
            if (result.linesRun > 0)
                result.outputs.push_back({clock, action.pin, action.level, int(current) + 1});
            break;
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
