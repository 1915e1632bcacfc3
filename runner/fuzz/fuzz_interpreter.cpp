// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: a random program text and random settings, changed while it runs, then a
// few thousand steps of the run loop. Every frame asked for is a valid 4-byte frame, every
// wait is 0 or more and within a timer's reach, every selection lies inside the text, the
// call stack never passes its cap, a run that ended stays ended, and a RAMP group's steps
// come later and later after its start.
#include "link/frame.h"
#include "runner/delaytext.h"
#include "runner/interpreter.h"

#include <cstdio>
#include <cstdlib>
#include <QString>

namespace {

using namespace movaldo::runner;

constexpr int kSteps = 4000;

[[noreturn]] void fail(const char* what, const QString& program)
{
    std::fprintf(stderr, "invariant broken: %s\nprogram: %s\n", what,
                 qPrintable(QString(program)
                                .replace(u'\r', QStringLiteral("<CR>"))
                                .replace(u'\n', QStringLiteral("<LF>\n"))));
    std::abort();
}

void check(bool condition, const char* what, const QString& program)
{
    if (!condition)
        fail(what, program);
}

const char16_t* const kPauses[] = {u"200",  u"",     u"0",   u"-5",     u"abc",
                                   u"1e12", u"&HFF", u"2.5", u"100000", u" 7 "};
const char* const kLocales[] = {"C", "fr_FR", "de_DE", "en_US"};

} // namespace

// Layout: the program text, then 4 control bytes: flags (bit 0 beep, bit 1 delay exec,
// bit 2 text read as UTF-8), the pause choice, the locale choice, the step of STOP (0: no
// STOP); every 16th step the settings turn over.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    if (size < 4)
        return 0;
    const size_t textSize = size - 4;
    const uint8_t flags = bytes[textSize];
    const uint8_t pauseChoice = bytes[textSize + 1];
    const uint8_t localeChoice = bytes[textSize + 2];
    const uint8_t stopStep = bytes[textSize + 3];
    const char* raw = reinterpret_cast<const char*>(bytes);
    const QString program = (flags & 4) ? QString::fromUtf8(raw, qsizetype(textSize))
                                        : QString::fromLatin1(raw, qsizetype(textSize));

    FixedRunSettings settings;
    settings.beep = flags & 1;
    settings.delay = flags & 2;
    settings.pause = QString::fromUtf16(kPauses[pauseChoice % std::size(kPauses)]);
    Interpreter interpreter(buildRunTables(program),
                            QLocale(QString::fromLatin1(kLocales[localeChoice % 4])));
    const RunTables& tables = interpreter.tables();
    check(tables.RunLineCount == qsizetype(tables.RunLines.size()), "line count", program);
    check(qsizetype(tables.RunLineStarts.size()) == tables.RunLineCount + 1, "starts", program);

    RunAction::Kind previous = RunAction::Kind::Pump;
    qint64 groupThirds = -1; // the last step's offset in the group under way
    for (int step = 0; step < kSteps; ++step) {
        if (stopStep != 0 && step == stopStep)
            interpreter.stop();
        if (step % 16 == 15) {
            settings.beep = !settings.beep;
            settings.delay = !settings.delay;
            settings.pause = QString::fromUtf16(kPauses[(pauseChoice + step) % std::size(kPauses)]);
        }
        const RunAction a = interpreter.next(settings);
        const RunState& state = interpreter.state();
        check(state.RunStackDepth() <= Interpreter::kMaxPendingCalls, "CALL cap", program);
        check(state.RunCurrent >= 0 && state.RunCurrent <= tables.RunLineCount, "RunCurrent",
              program);
        if (previous == RunAction::Kind::Select)
            check(a.kind == RunAction::Kind::Pump, "a pump follows each selection", program);
        if (previous == RunAction::Kind::Message || previous == RunAction::Kind::Ended)
            check(a.kind == RunAction::Kind::Ended, "a run that ended stays ended", program);
        if (step == 0 && tables.RunLineCount == 0)
            check(a.kind == RunAction::Kind::Message, "no line: a message", program);
        switch (a.kind) {
        case RunAction::Kind::Select:
            check(a.start >= 0 && a.length >= 0 && a.start + a.length <= program.size(),
                  "selection inside the text", program);
            break;
        case RunAction::Kind::Frame: {
            if (a.groupStart)
                groupThirds = 0;
            check(a.card >= 0 && a.card <= 255 && a.servo >= 0 && a.servo <= 255 &&
                      a.position >= 0 && a.position <= 255,
                  "frame values 0-255", program);
            const auto frame = movaldo::link::commandFrame(a.card, a.servo, a.position);
            check(frame.has_value() && frame->bytes.size() == 4 && quint8(frame->bytes[0]) == 255 &&
                      quint8(frame->bytes[1]) == a.card && quint8(frame->bytes[2]) == a.servo,
                  "4-byte frame, 255 first", program);
            break;
        }
        case RunAction::Kind::Wait:
            check(a.ms >= 0 && a.ms <= kMaxWaitMs, "wait 0 or more, within reach", program);
            if (a.groupThirds >= 0) {
                check(a.groupThirds > groupThirds, "a group's steps go forward", program);
                groupThirds = a.groupThirds;
            }
            break;
        case RunAction::Kind::Message:
            check(!a.text.isEmpty(), "message text", program);
            break;
        case RunAction::Kind::Output:
        case RunAction::Kind::AwaitPin:
            check(a.pin >= 1 && a.pin <= 5 && (a.level == 0 || a.level == 1),
                  "pins GP1-GP5 at 0 or 1", program);
            break;
        case RunAction::Kind::Pump:
        case RunAction::Kind::Beep:
        case RunAction::Kind::Sound:
            break;
        case RunAction::Kind::Ended:
            check(interpreter.ended() && state.StopRun, "ended", program);
            check(interpreter.next(settings).kind == RunAction::Kind::Ended,
                  "a run that ended stays ended", program);
            return 0;
        }
        previous = a.kind;
    }
    return 0;
}
