// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: a random program text (CR, LF, lone LFs, long lines, characters beyond ASCII),
// random anchors and a random run of commands, clicks and typing. No command cuts a line in
// two or makes an LF without its CR; Text1_Click keeps its selection inside the text; the
// box mapping follows every edit.
#include "editor/anchoralignment.h"
#include "editor/commandarguments.h"
#include "editor/editingcommands.h"
#include "editor/programtext.h"
#include "editor/textmapping.h"

#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <limits>
#include <QString>
#include <QStringList>

namespace {

using namespace movaldo::editor;

// Plays one random editing session per input. A text, two anchors and a procedure counter are
// drawn first; then up to 64 steps each run a click, a command, an UnDo or a typed edit on one
// Editor, whose text and state carry over to the next step. Each step keeps copies from before it
// and compares the outcome with them or with an expectation worked out separately; command results
// go through take(), which settles them and stores them back. A condition that does not hold
// prints the text and aborts, which libFuzzer records as a crash.
[[noreturn]] void fail(const char* what, const QString& text)
{
    // Line ends are spelled out so that a lone CR or LF can be told apart in the log. The
    // temporary behind qPrintable lives until fprintf returns, so the whole expression must stay
    // inside the call.
    std::fprintf(stderr, "invariant broken: %s\ntext: %s\n", what,
                 qPrintable(QString(text)
                                .replace(u'\r', QStringLiteral("<CR>"))
                                .replace(u'\n', QStringLiteral("<LF>\n"))));
    std::abort();
}

// A plain function rather than assert, so it still works with NDEBUG. The caller evaluates the
// condition first: one that indexes or slices has to guard itself with an earlier operand of the
// same &&.
void check(bool condition, const char* what, const QString& text)
{
    if (!condition)
        fail(what, text);
}

// An LF that does not follow a CR.
bool hasLoneLf(const QString& text)
{
    // The i == 0 test comes first because an LF opening the text has no character before it. In
    // "A\r\n\n" the second LF counts, since an LF and not a CR precedes it.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r'))
            return true;
    return false;
}

// CR and LF also come as separate pieces, so broken line ends arise both by themselves and by
// joining. "FRIEND" holds "END" in mid-word and "ENDX" begins with it, which exercises the search
// in "call" and the refusal in "Del". The emoji takes two QChars.
const char16_t* const kPieces[] = {
    u"\r\n",        u"\r",     u"\n",     u"END",   u"START:",     u"DELAYMS 100",
    u"CALL PROC1",  u"PROC1:", u"RETURN", u"GOTO ", u" 3  5  200", u"A",
    u" ",           u":",      u"é",      u"😀",     u"\u2029",     u"FRIEND",
    u"\r\nEND\r\n", u"X",      u"\uFDD0", u"\t",    u"ENDX\r\n",   u"\r\n\r\n",
};

// Accepted and refused arguments are mixed without being marked: the steps ask delayArgument and
// cardAddress which is which, so entries can be added freely.
const char16_t* const kText2[] = {u"100", u"0",   u"255", u"007", u" 42 ", u"",    u"abc",
                                  u"-5",  u"2.5", u"300", u"1e2", u"&HFF", u"12ms"};
const char16_t* const kCombo1[] = {u"0", u"3", u"7", u" 2 ", u"8", u"12", u"", u"a", u"03"};
const char16_t* const kCaptions[] = {u"DELAYMS 50", u"DELAYMS 100", u"DELAYMS 250",
                                     u"DELAYSEC 1", u"DELAYSEC 3",  u"DELAYSEC 10"};

// An index one past the table stands for the long line. The loop stops when the input runs dry,
// because the provider then returns the lowest value of each range and would only add the first
// piece again.
QString randomText(FuzzedDataProvider& data, int maxPieces)
{
    QString text;
    const int pieces = data.ConsumeIntegralInRange(0, maxPieces);
    for (int i = 0; i < pieces && data.remaining_bytes() > 0; ++i) {
        const auto choice = data.ConsumeIntegralInRange<size_t>(0, std::size(kPieces));
        if (choice == std::size(kPieces))
            text += QString(data.ConsumeIntegralInRange(1, 400), u'W'); // a long line
        else
            text += QString::fromUtf16(kPieces[choice]);
    }
    return text;
}

// Two draws in ten give the extreme values, where adding or subtracting one would overflow; the
// others reach at most three beyond either end, so -3 to 3 for an empty text.
qsizetype randomOffset(FuzzedDataProvider& data, qsizetype length)
{
    switch (data.ConsumeIntegralInRange(0, 9)) {
    case 0:
        return std::numeric_limits<qsizetype>::max();
    case 1:
        return std::numeric_limits<qsizetype>::min();
    default:
        return data.ConsumeIntegralInRange<qsizetype>(-3, length + 3);
    }
}

template <typename T, size_t N> QString pick(FuzzedDataProvider& data, const T (&table)[N])
{
    return QString::fromUtf16(table[data.ConsumeIntegralInRange<size_t>(0, N - 1)]);
}

struct Editor {
    QString text;
    EditorState state;
};

// Text1_Click's promises: the selection lies inside the text, and an anchor outside the text
// is one it kept, or the floor.
void checkClick(const QString& text, const EditorState& before, const ClickResult& click)
{
    const qsizetype length = text.size();
    // An anchor may lie outside the text, but the selection may not. For "A\r\n" with the caret at
    // 3, LineStart is found at 2 and raised to the floor 7, and the selection is clipped to start
    // 3, length 0.
    check(click.selection.start >= 0 && click.selection.length >= 0 &&
              click.selection.start + click.selection.length <= length,
          "selection inside the text", text);
    const auto inside = [&](qsizetype anchor) { return anchor >= 0 && anchor <= length; };
    // A scan that finds no LF keeps the old anchor, however far out it was, so an outside value is
    // accepted only when it is unchanged or is the floor.
    check(inside(click.state.LineStart) || click.state.LineStart == before.LineStart ||
              click.state.LineStart == kLineStartFloor,
          "LineStart inside the text, kept or the floor", text);
    check(inside(click.state.LineEnd) || click.state.LineEnd == before.LineEnd,
          "LineEnd inside the text or kept", text);
    check(click.state.LineStart >= kLineStartFloor, "LineStart not below the floor", text);
}

// Settled holds only the final state and selection, so the click is run a second time here, from
// the same text, caret and state, to put its own result through checkClick. A result without a
// selection has no caret to check.
void take(Editor& editor, const CommandResult& result)
{
    const Settled settled = settle(result);
    if (result.runsText1Click && result.caret)
        checkClick(result.text, result.state,
                   Text1_Click(result.text, *result.caret, result.state));
    if (settled.selection)
        check(settled.selection->start >= 0 && settled.selection->start <= settled.text.size(),
              "caret inside the text", settled.text);
    editor.text = settled.text;
    editor.state = settled.state;
}

// The cut of an insert command: the head is the whole text or ends just after an LF.
void checkCut(const QString& before, const CommandResult& result)
{
    const QString& head = result.state.HeadText;
    check(before.startsWith(head), "head is a prefix of the text", before);
    // The size test admits a text whose last line has no LF when everything goes before the cut.
    // An empty head on a non-empty text fails, so an insertion may not land ahead of the first
    // line.
    check(head.size() == before.size() || head.endsWith(u'\n'), "cut on a line boundary", before);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    FuzzedDataProvider data(bytes, size);
    Editor editor;
    editor.text = randomText(data, 60);
    editor.state.LineStart = randomOffset(data, editor.text.size());
    editor.state.LineEnd = randomOffset(data, editor.text.size());
    // Half the sessions take any int, including negative counts and the maximum at which "call"
    // must refuse; the others stay between 0 and 40000, on both sides of 32767.
    editor.state.ProcCount =
        data.ConsumeBool() ? data.ConsumeIntegral<int>() : data.ConsumeIntegralInRange(0, 40000);
    // An UnDo that comes before any command has taken a snapshot thus brings back the starting
    // text.
    editor.state.UndoText = editor.text;

    for (int steps = 0; steps < 64 && data.remaining_bytes() > 0; ++steps) {
        // The commands are given views of this copy, not of editor.text, so the views stay valid
        // when take() replaces the editor's text.
        const QString before = editor.text;
        const EditorState stateBefore = editor.state;
        bool mayMakeLoneLf = false;
        // Delays and "Del" own two numbers each and are drawn twice as often. 12 has no case of
        // its own and falls to the default, typing; a new case that takes 12 would end the typing
        // steps unless the range grows.
        switch (data.ConsumeIntegralInRange(0, 13)) {
        case 0: { // a click
            const ClickResult click =
                Text1_Click(editor.text, randomOffset(data, editor.text.size()), editor.state);
            checkClick(editor.text, editor.state, click);
            editor.state = click.state;
            break;
        }
        case 1:
        case 2: {
            const QString text2 = pick(data, kText2);
            const bool seconds = data.ConsumeBool();
            const auto result = seconds ? insertDelaySec(before, editor.state, text2)
                                        : insertDelayMs(before, editor.state, text2);
            // Tested in both directions: a good argument must not be refused and a bad one must
            // not be accepted.
            check(result.has_value() == delayArgument(text2).has_value(),
                  "delay refused exactly for a bad argument", before);
            if (result) {
                checkCut(before, *result);
                take(editor, *result);
            }
            break;
        }
        case 3: {
            const CommandResult result = data.ConsumeBool() ? insertReStart(before, editor.state)
                                                            : insertEnd(before, editor.state);
            checkCut(before, result);
            take(editor, result);
            break;
        }
        case 4: {
            const auto result = insertCall(before, editor.state);
            // At the largest int the count cannot grow. This check runs first, so the + 1 below is
            // computed only when it cannot overflow.
            check(result.has_value() == (stateBefore.ProcCount != std::numeric_limits<int>::max()),
                  "call refused only at the counter's limit", before);
            if (result) {
                checkCut(before, *result);
                check(result->state.ProcCount == stateBefore.ProcCount + 1, "counter grows",
                      before);
                take(editor, *result);
            }
            break;
        }
        case 5: {
            const CommandResult result = insertPreset(before, editor.state, pick(data, kCaptions));
            checkCut(before, result);
            take(editor, result);
            break;
        }
        case 6: {
            const int servo = data.ConsumeIntegralInRange(0, 7);
            const bool ticked = data.ConsumeBool();
            const QString combo1 = pick(data, kCombo1);
            const int position = data.ConsumeIntegralInRange(4, 255);
            const auto result = captureServo(before, editor.state, servo, ticked, combo1, position);
            check(result.has_value() == cardAddress(combo1).has_value(),
                  "capture refused exactly for a bad card", before);
            if (!result)
                break;
            if (ticked && result->text != before) {
                // The expected place is worked out from the anchors as they were before the
                // command, not from the result, so a wrong cut in the command cannot hide itself.
                const Anchors aligned =
                    alignAnchors(before, {stateBefore.LineStart, stateBefore.LineEnd});
                const QString line = servoLine(*cardAddress(combo1), servo, position) + "\r\n";
                // LineStart is the offset of the LF before the current line, so + 1 gives the
                // line's first character. In "START:\r\nA\r\n" an aligned LineStart of 7 gives
                // head 8, where "A" stands. The clamp keeps head between 0 and the text's length;
                // anchors that frame nothing mean the end of the text.
                const qsizetype head =
                    aligned.LineStart >= aligned.LineEnd
                        ? before.size()
                        : std::clamp<qsizetype>(aligned.LineStart, -1, before.size() - 1) + 1;
                check(result->text == before.first(head) + line + before.sliced(head),
                      "servo line inserted whole", before);
                check(head == before.size() || (head > 0 && before[head - 1] == u'\n'),
                      "servo line on a line boundary", before);
            }
            take(editor, *result);
            break;
        }
        case 7:
        case 8: {
            const CommandResult result = deleteLine(before, editor.state);
            if (result.text != before) {
                // One run of characters went, from just after an LF to just after an LF or
                // to the end of the text.
                qsizetype p = 0;
                // Finds the first difference. Taking "AB" out of "START:\r\nAB\r\nAC\r\n" gives p
                // = 9 and removed = 4, because the "A" of the next line matches the one that went.
                while (p < result.text.size() && result.text[p] == before[p])
                    ++p;
                const qsizetype removed = before.size() - result.text.size();
                check(removed > 0 && before.sliced(p + removed) == result.text.sliced(p),
                      "Del removes one run", before);
                // The run may begin earlier than the first difference when it repeats what
                // follows it; its start is a line start, so move back to one.
                qsizetype start = p;
                // In that example start goes back from 9 to 8, the beginning of the "AB" line, and
                // end becomes 12, the beginning of "AC". The checks below need this start, since p
                // may lie inside a line.
                while (start > 0 && before[start - 1] != u'\n')
                    --start;
                check(start > 0, "Del keeps the first line", before);
                const qsizetype end = start + removed;
                check(before.sliced(end) == result.text.sliced(start), "Del removes whole lines",
                      before);
                check(end == before.size() || before[end - 1] == u'\n',
                      "Del ends on a line boundary", before);
            }
            take(editor, result);
            break;
        }
        case 10: { // « Insérer une rampe »
            const int servo = data.ConsumeIntegralInRange(0, 7);
            const QString combo1 = pick(data, kCombo1);
            // Starts at 0, unlike the click's 4, so that positions which captureRamp raises to 4
            // are met too.
            const int position = data.ConsumeIntegralInRange(0, 255);
            const auto result = captureRamp(before, editor.state, servo, combo1, position);
            check(result.has_value() == cardAddress(combo1).has_value(),
                  "ramp refused exactly for a bad card", before);
            if (!result)
                break;
            check(result->text.size() > before.size(), "a ramp is inserted", before);
            take(editor, *result);
            break;
        }
        case 11: { // « Corriger »: a line rewritten, when it still reads as the finding saw it
            const std::vector<ProgramLine> lines = cutLines(before);
            const int line = data.ConsumeIntegralInRange<int>(0, int(lines.size()) + 1);
            // Line numbers run from 0 to one past the last, so both ends are tried out of range.
            // The range tests come before ConsumeBool and keep lines[line - 1] from being read for
            // those numbers.
            const bool same = line >= 1 && line <= int(lines.size()) && data.ConsumeBool();
            const QString from = same ? lines[std::size_t(line - 1)].text : randomText(data, 4);
            const QString to = randomText(data, 6);
            const auto result = replaceLine(before, editor.state, line, from, to);
            // Random `from` text may match by chance, so the comparison decides and not `same`.
            // `start` is 1-based: start - 1 + from.size() is where the CR LF must stand. mid()
            // gives a short string past the end, so an unended last line simply does not match.
            const bool possible =
                line >= 1 && line <= int(lines.size()) &&
                lines[std::size_t(line - 1)].text == from && !to.contains(u'\n') &&
                !to.contains(u'\r') &&
                before.mid(lines[std::size_t(line - 1)].start - 1 + from.size(), 2) == u"\r\n";
            check(result.has_value() == possible, "a fix made exactly on the line it names",
                  before);
            if (!result)
                break;
            const std::vector<ProgramLine> after = cutLines(result->text);
            // The line count is compared first; only when it is unchanged is after[line - 1] sure
            // to exist.
            check(after.size() == lines.size() && after[std::size_t(line - 1)].text == to &&
                      result->state.UndoText == before,
                  "a fix rewrites its line alone, UnDo ready", before);
            take(editor, *result);
            break;
        }
        case 13: { // a jaw's lines after their SON line, when it still reads as it did
            const std::vector<ProgramLine> lines = cutLines(before);
            const int line = data.ConsumeIntegralInRange<int>(0, int(lines.size()) + 1);
            const bool same = line >= 1 && line <= int(lines.size()) && data.ConsumeBool();
            const QString from = same ? lines[std::size_t(line - 1)].text : randomText(data, 4);
            QStringList added;
            for (int n = data.ConsumeIntegralInRange(0, 3); n > 0; --n)
                added << randomText(data, 3);
            const auto result = insertAfterLine(before, editor.state, line, from, added);
            // An empty list makes the insertion impossible, and so does a single entry with a CR
            // or LF, even if the others are whole. An empty string is a valid line.
            bool whole = !added.isEmpty();
            for (const QString& l : added)
                whole = whole && !l.contains(u'\n') && !l.contains(u'\r');
            const bool possible =
                whole && line >= 1 && line <= int(lines.size()) &&
                lines[std::size_t(line - 1)].text == from &&
                before.mid(lines[std::size_t(line - 1)].start - 1 + from.size(), 2) == u"\r\n";
            check(result.has_value() == possible, "lines inserted exactly after the line named",
                  before);
            if (!result)
                break;
            const std::vector<ProgramLine> after = cutLines(result->text);
            bool kept = after.size() == lines.size() + std::size_t(added.size()) &&
                        result->state.UndoText == before;
            for (qsizetype i = 0; kept && i < added.size(); ++i)
                kept = after[std::size_t(line + i)].text == added[i];
            check(kept, "the lines follow their line whole, UnDo ready", before);
            take(editor, *result);
            break;
        }
        case 9:
            take(editor, unDo(before, editor.state));
            // The snapshot may be older than the present text and hold lone LFs which that text no
            // longer has, so UnDo is excused from the final check in that case.
            mayMakeLoneLf = hasLoneLf(stateBefore.UndoText);
            break;
        default: { // typing in the box
            // Positions and lengths here count the box's characters, not the model's, hence the
            // conversion before drawing them. The state is left alone, so the next command may
            // find anchors that no longer frame whole lines.
            const QString shown = widgetText(before);
            const qsizetype position = data.ConsumeIntegralInRange<qsizetype>(0, shown.size());
            const qsizetype removed = data.ConsumeIntegralInRange<qsizetype>(
                0, std::min<qsizetype>(3, shown.size() - position));
            QString added = widgetText(randomText(data, 3));
            editor.text = applyWidgetEdit(before, position, removed, added);
            // The same replacement made directly on the box's text is the expected value; the
            // edited model must convert to exactly that.
            check(widgetText(editor.text) == QString(shown).replace(position, removed, added),
                  "the model follows the box", before);
            break;
        }
        }
        // Only a step that starts without lone LFs is held to this, since the random text may
        // contain some from the outset.
        if (!mayMakeLoneLf && !hasLoneLf(before))
            check(!hasLoneLf(editor.text), "no LF without its CR", editor.text);
    }
    return 0;
}
