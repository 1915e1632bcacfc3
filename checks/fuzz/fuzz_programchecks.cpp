// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: any program text and any run and Compile choices through the checks. Every
// finding names a line of the program and is one line of French; the findings come in line
// order, the same from the text alone as with the compiler's code, and mixed with the
// compiler's own in line order; what a finding quotes is in the program or the pause text
// (no placeholder left over), and a line it quotes is its own. The PC's timeline, laid out
// from its loop, sends what the interpreter sends when it runs on, and when.
#include "checks/pctimeline.h"
#include "checks/programchecks.h"
#include "checks/servocolumns.h"
#include "editor/pinline.h"
#include "editor/programtext.h"
#include "link/frame.h"
#include "runner/beepoutput.h"
#include "runner/interpreter.h"
#include "runner/runsettings.h"
#include "runner/runtables.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <QRegularExpression>
#include <QString>

namespace {

using namespace movaldo::checks;

[[noreturn]] void fail(const char* what, const Diagnostic& d, const QString& program)
{
    std::fprintf(stderr, "invariant broken: %s\nline %d: %s\nprogram: %s\n", what, d.line,
                 qPrintable(d.message),
                 qPrintable(QString(program)
                                .replace(u'\r', QStringLiteral("<CR>"))
                                .replace(u'\n', QStringLiteral("<LF>\n"))));
    std::abort();
}

const char16_t* const kPauses[] = {
    u"200", u"",           u"0",     u"-5",    u"abc",  u"1e12",       u"2.5",        u"100000",
    u" 7 ", u"9999999999", u"%1 %2", u"« x »", u"&HFF", u"2147483647", u"2147483648", u"1,5"};
const char* const kLocales[] = {"C", "fr_FR", "de_DE", "en_US"};

// How far the PC's timeline is compared with the run itself, and in how many actions at most.
constexpr double kPcHorizonMs = 600000;
constexpr int kPlainActions = 4000;
// The two sides add their times up in other orders: a frame at the very time the actions ran
// out may fall a rounding either side of it.
constexpr double kSameTimeMs = 1e-6;

struct PlainPcRun {
    std::vector<PcFrame> frames;
    QString message;
    int messageLine = 0;
    bool finished = false; // false: the actions ran out at `reachedMs`
    double reachedMs = 0;
    int awaitedLine = 0; // an ATTENDRE for a 1 that the inputs, all at 0, never give
};

// The interpreter on its own, its waits moving the clock, to the horizon.
PlainPcRun plainPcRun(const QString& program, const movaldo::runner::RunSettings& settings,
                      const QLocale& locale)
{
    using Kind = movaldo::runner::RunAction::Kind;
    PlainPcRun run;
    movaldo::runner::Interpreter interpreter(movaldo::runner::buildRunTables(program), locale);
    double clock = 0;
    double groupStart = 0; // a RAMP group's steps are timed from its first frame
    int selected = 1;
    for (int n = 0; n < kPlainActions; ++n) {
        if (clock >= kPcHorizonMs) {
            run.finished = true;
            break;
        }
        const movaldo::runner::RunAction a = interpreter.next(settings);
        const int line = int(interpreter.state().RunCurrent) + 1;
        if (a.kind == Kind::Select)
            selected = line;
        if (a.kind == Kind::Frame) {
            if (a.groupStart)
                groupStart = clock;
            if (const auto frame = movaldo::link::commandFrame(a.card, a.servo, a.position))
                run.frames.push_back({clock, frame->card, frame->servo, frame->position, line});
        } else if (a.kind == Kind::Wait && a.groupThirds >= 0) {
            clock = std::max(clock, groupStart + double(a.groupThirds) / 3);
        } else if (a.kind == Kind::Wait) {
            clock += double(a.ms);
        } else if (a.kind == Kind::Beep) {
            clock += movaldo::runner::kBeepDurationMs;
        } else if (a.kind == Kind::AwaitPin && a.level == movaldo::editor::kInputRestLevel) {
            clock += double(a.ms); // every input at its rest level from the start: the debounce
        } else if (a.kind == Kind::AwaitPin) {
            run.awaitedLine = line;
            run.finished = true;
            break;
        } else if (a.kind == Kind::Message || a.kind == Kind::Ended) {
            run.message = a.text;
            run.messageLine = selected; // the line being run, also after its pause
            run.finished = true;
            break;
        }
    }
    run.reachedMs = run.finished ? kPcHorizonMs : clock;
    // Where the actions ran out, more frames may come at the same time: only those before it
    // are all there.
    while (!run.finished && !run.frames.empty() &&
           run.frames.back().ms >= run.reachedMs - kSameTimeMs)
        run.frames.pop_back();
    return run;
}

bool sameSent(const PcFrame& a, const PcFrame& b)
{
    return a.card == b.card && a.servo == b.servo && a.position == b.position && a.line == b.line;
}

[[noreturn]] void failPc(const char* what, const QString& program)
{
    std::fprintf(stderr, "invariant broken: %s\nprogram: %s\n", what,
                 qPrintable(QString(program)
                                .replace(u'\r', QStringLiteral("<CR>"))
                                .replace(u'\n', QStringLiteral("<LF>\n"))));
    std::abort();
}

// The frames in order, line by line, as the run sends them; their times too where the line
// does not set the pace (a pass then lasts what its waits add up to).
void checkPcTimeline(const QString& program, const CheckOptions& options)
{
    movaldo::runner::FixedRunSettings settings;
    settings.beep = options.startBeep;
    settings.delay = options.delayExec;
    settings.pause = options.pauseText;
    const PcTimeline pc = pcTimeline(program, settings, options.locale, kPcHorizonMs);
    const PlainPcRun plain = plainPcRun(program, settings, options.locale);
    const bool paced = pc.loop && pc.loop->framesPerPass > 0 &&
                       pc.loop->periodMs <= double(pc.loop->framesPerPass) * kFrameLineMs;
    std::vector<PcFrame> laidOut;
    for (const PcFrame& f : pc.frames) {
        if (f.ms < plain.reachedMs - kSameTimeMs || paced)
            laidOut.push_back(f);
    }
    const std::size_t common = std::min(laidOut.size(), plain.frames.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (!sameSent(laidOut[i], plain.frames[i]) ||
            (!paced && std::abs(laidOut[i].ms - plain.frames[i].ms) > kSameTimeMs))
            failPc("the PC's timeline sends what the run sends", program);
    }
    if (pc.stoppedAtLine > 0)
        return; // it gave up: what it laid out up to there is all there is to compare
    if (plain.finished && pc.waitLine != plain.awaitedLine)
        failPc("the PC's timeline waits for ever where the run does", program);
    if (!paced && laidOut.size() != plain.frames.size())
        failPc("the PC's timeline sends as many frames as the run", program);
    if (plain.finished && !plain.message.isEmpty() &&
        (pc.message != plain.message || pc.messageLine != plain.messageLine))
        failPc("the PC's timeline ends where the run ends", program);
    if (!pc.message.isEmpty() && pc.endMs < plain.reachedMs && pc.message != plain.message)
        failPc("the PC's timeline ends only where the run ends", program);
}

// The findings' own rules, whatever list they are in.
void checkList(const std::vector<Diagnostic>& list, qsizetype lineCount, const QString& program,
               const QString& pause)
{
    static const QRegularExpression marker(QStringLiteral("%\\d"));
    static const QRegularExpression lineQuote(QStringLiteral("Ligne (\\d+) « "));
    // A quotation shows the program's line ends as pictures.
    const QString shownProgram = movaldo::editor::visibleOnOneLine(program);
    const QString shownPause = movaldo::editor::visibleOnOneLine(pause);
    int previous = 1;
    for (const Diagnostic& d : list) {
        if (d.line < 1 || d.line > std::max<qsizetype>(lineCount, 1))
            fail("a line of the program", d, program);
        if (d.line < previous)
            fail("line order", d, program);
        previous = d.line;
        if (d.message.isEmpty() || std::any_of(d.message.begin(), d.message.end(), [](QChar c) {
                return c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f' || c == QChar(0x85) ||
                       c == QChar(0x2028) || c == QChar(0x2029);
            }))
            fail("one line of text", d, program);
        // A "%1" left over or put in by a later arg() says something the program never did.
        for (const auto& m : marker.globalMatch(d.message)) {
            if (!program.contains(m.captured()) && !pause.contains(m.captured()))
                fail("a placeholder left in the text", d, program);
        }
        for (qsizetype at = d.message.indexOf(QStringLiteral("« ")); at >= 0;
             at = d.message.indexOf(QStringLiteral("« "), at + 2)) {
            const qsizetype end = d.message.indexOf(QStringLiteral(" »"), at + 2);
            if (end < 0)
                break; // a "« " of the program's own, in a quotation between ""
            QString quoted = d.message.mid(at + 2, end - at - 2);
            // A "« " of the program's own, quoted between "" before this one: the innermost
            // start is this quotation's.
            if (const qsizetype inner = quoted.lastIndexOf(QStringLiteral("« ")); inner >= 0)
                quoted = quoted.mid(inner + 2);
            if (quoted.endsWith(QChar(0x2026)))
                quoted.chop(1); // shortened
            if (!shownProgram.contains(quoted) && !shownPause.contains(quoted))
                fail("a quotation from the program", d, program);
        }
        for (const auto& m : lineQuote.globalMatch(d.message)) {
            if (m.captured(1).toInt() != d.line)
                fail("a quoted line is the finding's own", d, program);
        }
        // « Corriger » rewrites the finding's own line into one that RUN reads as before and
        // the chip reads alike.
        if (d.fix) {
            const std::vector<movaldo::editor::ProgramLine> lines =
                movaldo::editor::cutLines(program);
            if (d.line > qsizetype(lines.size()) ||
                lines[std::size_t(d.line - 1)].text != d.fix->from)
                fail("a fix of the finding's own line", d, program);
            if (movaldo::checks::misreadServoLine(d.fix->to) ||
                movaldo::runner::servoLineFields(d.fix->to) !=
                    movaldo::runner::servoLineFields(d.fix->from))
                fail("a fix read alike, as RUN read the line", d, program);
        }
    }
}

} // namespace

// Layout: flags (bit 0 "Sortie Inversée", bit 1 start beep, bit 2 delay exec, bit 3 text
// read as UTF-8, bit 4 quartz, bit 5 protected), the pause (bits 3..0) and locale (bits 5..4)
// choices, then the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::uint8_t flags = data[0];
    const char* raw = reinterpret_cast<const char*>(data + 2);
    const QString program = (flags & 8) ? QString::fromUtf8(raw, qsizetype(size - 2))
                                        : QString::fromLatin1(raw, qsizetype(size - 2));
    CheckOptions options;
    options.choices.sortieInversee = flags & 1;
    options.choices.quartz = flags & 16;
    options.choices.protect = flags & 32;
    options.startBeep = flags & 2;
    options.delayExec = flags & 4;
    options.pauseText = QString::fromUtf16(kPauses[data[1] & 15]);
    options.locale = QLocale(QString::fromLatin1(kLocales[(data[1] >> 4) & 3]));

    const qsizetype lineCount = movaldo::runner::buildRunTables(program).RunLineCount;
    const movaldo::compiler::GeneratedCode code = movaldo::compiler::GenerateCode(program);
    const std::vector<Diagnostic> found = checkProgram(program, options);
    checkList(found, lineCount, program, options.pauseText);
    if (checkProgram(program, code, options) != found)
        fail("the same findings with the compiler's code", found.empty() ? Diagnostic{} : found[0],
             program);

    checkPcTimeline(program, options);

    const std::vector<Diagnostic> all = withCompilerDiagnostics(code.diagnostics, found);
    checkList(all, lineCount, program, options.pauseText);
    qsizetype fromCompiler = 0;
    for (const Diagnostic& d : all) {
        const bool theCompilers =
            std::any_of(code.diagnostics.begin(), code.diagnostics.end(), [&](const auto& c) {
                return c.line == d.line && c.message == d.message && d.sameAs == c.kind;
            });
        fromCompiler += theCompilers && d.severity == Severity::Error;
        if (!theCompilers && std::find(found.begin(), found.end(), d) == found.end())
            fail("a finding from nowhere", d, program);
    }
    if (fromCompiler < qsizetype(code.diagnostics.size()))
        fail("the compiler's findings kept", all.empty() ? Diagnostic{} : all[0], program);
    return 0;
}
