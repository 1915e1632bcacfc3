// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: a program made of random lines, a current line and a hand's random moves,
// through a take's plan, its record, the lines made and put into the text, then a second take
// of another servo. Every plan is in time order from its start, every set of lines goes into
// the text where the session says, and a second take at the same line replaces the first's.
#include "editor/editingcommands.h"
#include "editor/programtext.h"
#include "runner/runsettings.h"
#include "takes/takeplan.h"
#include "takes/takerecorder.h"
#include "takes/takesession.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <QString>
#include <QStringList>

namespace {

using namespace movaldo;

// Turns the input bytes into a whole two-take session and aborts as soon as a promised property
// fails, which the fuzzer reports as a crash. One Bytes cursor feeds everything in a fixed order:
// program lines, current line, servo and settings, then the tolerance and the moves of each take.
// A plan or a set of lines that reports an error ends the run quietly with 0, because a refusal is
// a valid answer. The session must be told of the first insertion before it is asked for the
// second set of lines.
[[noreturn]] void fail(const char* what, const QString& detail)
{
    std::fprintf(stderr, "invariant broken: %s: %s\n", what, qPrintable(detail));
    std::abort();
}

// Reads past the end give 0, so a short input still runs through to the end and callers needn't
// check the size.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool empty() const { return m_at >= m_size; }
    int next() { return m_at < m_size ? m_data[m_at++] : 0; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// Takes three bytes for every line and one or two more for some kinds, so changing a case shifts
// the meaning of all later bytes in a saved input.
QString lineOf(Bytes& in)
{
    const int kind = in.next() % 12;
    const int a = in.next();
    const int b = in.next();
    switch (kind) {
    case 0:
        return QStringLiteral("START:");
    case 1:
        // Here a % 9 can also give 8, one more than RAMP's a % 8 below ever does.
        return QStringLiteral(" %1  %2  %3").arg(a % 9).arg(b % 8).arg(in.next());
    case 2:
        return QStringLiteral("RAMP %1 %2 %3 %4")
            .arg(a % 8)
            .arg(b % 8)
            .arg(in.next())
            .arg(in.next() * 10);
    case 3:
        return QStringLiteral("SON son %1.wav").arg(a % 3);
    case 4:
        return QStringLiteral("SON");
    case 5:
        return QStringLiteral("DELAYMS %1").arg(a);
    case 6:
        return QStringLiteral("GOTO START");
    case 7:
        // With only three numbers, the same label often turns up more than once in a program.
        return QStringLiteral("PRISE%1:").arg(a % 3);
    case 8:
        return QStringLiteral("END");
    case 9:
        return QStringLiteral("DELAYSEC %1").arg(a % 3);
    case 10:
        return QStringLiteral("SON:%1").arg(a);
    default:
        // The second character is any code from 0 to 255, control characters such as CR and LF
        // included.
        return QString(QChar(u'A' + a % 26)) + QChar(b);
    }
}

simplifier::Track take(Bytes& in, int card, int servo)
{
    takes::TakeRecorder r;
    r.start(card, servo, 0, in.next());
    double ms = 0;
    const int moves = in.next() % 60;
    for (int i = 0; i < moves && !in.empty(); ++i) {
        const int step = in.next();
        // Steps below 200 advance by 0 to 49 ms, larger ones by long pauses: 200 gives 100 ms and
        // 254 gives 5500 ms.
        ms += step < 200 ? step % 50 : (step - 199) * 100.0;
        // Step 255 moves the clock on by 5600 ms but records 30 ms earlier, so the times passed
        // still never go back.
        r.record(step == 255 ? ms - 30 : ms, in.next());
    }
    r.finish(ms + in.next());
    return r.track();
}

void put(QString& text, const takes::TakeLines& lines)
{
    editor::EditorState state;
    const auto result =
        editor::replaceLines(text, state, lines.firstLine, lines.replaced, lines.result.lines);
    if (!result)
        fail("lines not put in", QString::number(lines.firstLine));
    text = result->text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes in(data, size);
    QStringList program;
    const int count = in.next() % 24;
    for (int i = 0; i < count; ++i)
        program << lineOf(in);
    QString text = program.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    // Ranges from 0 to count + 1, so the current line can also lie outside the generated ones.
    const int current = in.next() % (count + 2);
    const int card = in.next() % 8;
    const int servo = in.next() % 8;
    runner::FixedRunSettings settings;
    settings.delay = in.next() & 1;
    const int startLine = takes::takeStartLine(text, current).value_or(0);
    const takes::TakePlan plan =
        takes::planTake(text, startLine, card, servo, settings, {}, u"/p/prog.aut", u"/home");
    if (!plan.error.isEmpty())
        return 0;
    double last = 0;
    for (const takes::PlannedFrame& f : plan.frames) {
        // As last starts at 0, a negative time fails too. The servo being recorded must not appear
        // in the plan, since the hand moves it.
        if (f.ms < last || (f.card == card && f.servo == servo))
            fail("plan", QString::number(f.ms));
        last = f.ms;
    }
    // Line numbers start at 1, and one past the last line means adding at the end.
    if (plan.insertLine < 1 || plan.insertLine > int(editor::cutLines(text).size()) + 1)
        fail("insert line", QString::number(plan.insertLine));
    takes::TakeSession session;
    const int tolerance = in.next() % 12;
    const takes::TakeLines first =
        session.linesFor(text, plan.insertLine, take(in, card, servo), tolerance);
    if (!first.ok())
        return 0;
    if (!first.replaced.isEmpty())
        fail("a first take replaces", first.replaced.join(u'|'));
    put(text, first);
    session.inserted(first);
    // The neighbouring servo, with 7 wrapping round to 0, is always a different one. The first
    // track must therefore survive, giving two tracks, and the lines replaced must be exactly
    // those the first take put in.
    const takes::TakeLines second =
        session.linesFor(text, plan.insertLine, take(in, card, (servo + 1) % 8), tolerance);
    if (!second.ok())
        return 0;
    if (second.replaced != first.result.lines || second.tracks.size() != 2)
        fail("second take", QString::number(second.tracks.size()));
    put(text, second);
    return 0;
}
