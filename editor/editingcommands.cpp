// SPDX-License-Identifier: GPL-3.0-or-later
// The editing commands.
#include "editor/editingcommands.h"

#include "common/numbertext.h"
#include "editor/anchoralignment.h"
#include "editor/commandarguments.h"
#include "editor/programtext.h"
#include "editor/rampline.h"

#include <algorithm>
#include <limits>

namespace movaldo::editor {

namespace {

// Each command takes the program text and a copy of the editor state, and returns the new text,
// the new state, an optional caret and flags for what the window does next; the caller's own state
// is untouched when a command refuses with nullopt. A command that returns a result first saves
// the old text in UndoText, except the undo command, which gives that text back. Commands working
// at the anchors realign them to line boundaries before cutting, while those given a line number
// check that the expected line is still there. The settling function then turns a result into the
// final state and selection, running the click handler where the result asks for it.
const QString kCrLf = QStringLiteral("\r\n");

// The number of characters up to and including offset LineStart, clipped to the text.
qsizetype headLength(qsizetype textLength, qsizetype LineStart)
{
    // LineStart is the offset of the last character kept, so the length is one more: 3 gives 4, -1
    // gives 0, and 20 in a text of 8 gives 8. The clipping keeps first() and sliced() within the
    // text.
    if (LineStart < 0)
        return 0;
    return LineStart >= textLength ? textLength : LineStart + 1;
}

void alignInState(QStringView text, EditorState& state)
{
    const Anchors aligned = alignAnchors(text, {state.LineStart, state.LineEnd});
    state.LineStart = aligned.LineStart;
    state.LineEnd = aligned.LineEnd;
}

// Steps 1 to 4 shared by the insert commands: the snapshot, zero anchors made 1, and the cut
// into HeadText and TailText.
void commonStart(QStringView text, EditorState& state)
{
    // The snapshot is the text before this command, so it is taken ahead of any cut.
    state.UndoText = text.toString();
    // This comes before the alignment, which must see the raised values. Two zero anchors become 1
    // and 1, stay equal through the alignment, and so lead to an insertion at the end.
    if (state.LineStart == 0)
        state.LineStart = 1;
    if (state.LineEnd == 0)
        state.LineEnd = 1;
    alignInState(text, state);
    // Equal anchors frame no line, so the whole text is the head and the new lines go at the end.
    // Otherwise, in "AB\r\nCD\r\n" with anchors 3 and 8, the head is "AB\r\n" and the tail
    // "CD\r\n".
    if (state.LineEnd == state.LineStart) {
        state.HeadText = text.toString();
        state.TailText.clear();
    } else {
        const qsizetype head = headLength(text.size(), state.LineStart);
        state.HeadText = text.first(head).toString();
        state.TailText = text.sliced(head).toString();
    }
}

// The four simple buttons: their lines before the current line, the caret two characters
// into the line that follows them.
CommandResult insertLines(QStringView text, EditorState state, const QString& lines)
{
    commonStart(text, state);
    QString result = state.HeadText + lines;
    // Measured before the tail is added, so this is the offset of the first character after the
    // inserted lines.
    const qsizetype nextLine = result.size();
    result += state.TailText;
    return {.text = std::move(result),
            .state = std::move(state),
            .caret = nextLine + 2,
            .runsText1Click = true,
            .turnsLampRed = true};
}

} // namespace

Settled settle(const CommandResult& result)
{
    Settled settled{.text = result.text,
                    .state = result.state,
                    .selection = std::nullopt,
                    .turnsLampRed = result.turnsLampRed};
    // With no caret the state passes through as the command left it and no selection is set.
    if (!result.caret)
        return settled;
    // The caret goes to Text1_Click as it stands, possibly beyond the end of the text, and the
    // state that returns replaces the command's state. Only a caret that skips the click is
    // clamped here.
    if (result.runsText1Click) {
        ClickResult click = Text1_Click(result.text, *result.caret, result.state);
        settled.state = std::move(click.state);
        settled.selection = click.selection;
    } else {
        settled.selection =
            Selection{std::clamp<qsizetype>(*result.caret, 0, result.text.size()), 0};
    }
    return settled;
}

std::optional<CommandResult> insertDelayMs(QStringView text, EditorState state, QStringView text2)
{
    const auto argument = delayArgument(text2);
    // Refusing before insertLines means that neither the text nor UndoText changes for a bad
    // number.
    if (!argument)
        return std::nullopt;
    // A box holding " 250 " gives the line "DELAYMS 250", ended by CR LF.
    return insertLines(text, std::move(state), QStringLiteral("DELAYMS ") + *argument + kCrLf);
}

std::optional<CommandResult> insertDelaySec(QStringView text, EditorState state, QStringView text2)
{
    const auto argument = delayArgument(text2);
    if (!argument)
        return std::nullopt;
    return insertLines(text, std::move(state), QStringLiteral("DELAYSEC ") + *argument + kCrLf);
}

CommandResult insertReStart(QStringView text, EditorState state)
{
    return insertLines(text, std::move(state), QStringLiteral("GOTO START\r\n"));
}

CommandResult insertEnd(QStringView text, EditorState state)
{
    // Both lines go in as one block, so the caret lands in the line after the GOTO, not between
    // the two.
    return insertLines(text, std::move(state), QStringLiteral("FOREVER:\r\nGOTO FOREVER\r\n"));
}

std::optional<CommandResult> insertCall(QStringView text, EditorState state)
{
    // One more would overflow the int, so the command refuses while nothing has changed.
    if (state.ProcCount == std::numeric_limits<int>::max())
        return std::nullopt;
    // Counting up first gives this call a number the counter has not yet given out; the new count
    // travels back in the returned state.
    ++state.ProcCount;
    commonStart(text, state);
    // The tail is cut at its first "END", because the procedure goes after the tail and a new END
    // closes the text. With number 1, head "A\r\n" and tail "B\r\nEND\r\n", the result is A, CALL
    // PROC1, B, PROC1:, RETURN, END, each on its own line. The returned state keeps the shortened
    // tail.
    const qsizetype end = state.TailText.indexOf(QStringLiteral("END"));
    if (end >= 0)
        state.TailText.truncate(end);
    const QString procNumber = common::plainNumberText(state.ProcCount);
    QString result = state.HeadText + QStringLiteral("CALL PROC") + procNumber + kCrLf;
    // Taken before the tail is added, so the caret falls in the line after the call and not in the
    // new procedure.
    const qsizetype afterCall = result.size();
    result += state.TailText + QStringLiteral("PROC") + procNumber +
              QStringLiteral(":\r\nRETURN\r\nEND\r\n");
    return CommandResult{.text = std::move(result),
                         .state = std::move(state),
                         .caret = afterCall + 2,
                         .runsText1Click = true,
                         .turnsLampRed = true};
}

CommandResult insertPreset(QStringView text, EditorState state, QStringView caption)
{
    commonStart(text, state);
    // The caret goes to the old length, not to the inserted line: a text of 20 characters with a
    // caption of 6 grows to 28 and the caret stands at 20. As Text1_Click is not run, the anchors
    // stay as commonStart left them.
    const qsizetype oldLength = text.size();
    QString result = state.HeadText;
    result.append(caption).append(kCrLf).append(state.TailText);
    return {.text = std::move(result),
            .state = std::move(state),
            .caret = oldLength,
            .runsText1Click = false,
            .turnsLampRed = true};
}

namespace {

// A captured line goes before the current line, which then becomes the last line; with no
// current line it goes at the end.
CommandResult insertCaptured(QStringView text, EditorState state, const QString& line)
{
    // The callers have already saved UndoText. Zero anchors are not raised to 1 here, and HeadText
    // and TailText keep their earlier contents.
    alignInState(text, state);
    // A reversed frame also counts as no current line and appends, whereas commonStart appends
    // only for equal anchors.
    if (state.LineStart >= state.LineEnd)
        return CommandResult{.text = text.toString() + line,
                             .state = std::move(state),
                             .caret = std::nullopt,
                             .runsText1Click = false,
                             .turnsLampRed = true};
    const qsizetype head = headLength(text.size(), state.LineStart);
    QString result = text.first(head).toString();
    result.append(line).append(text.sliced(head));
    // In a text ended by CR LF this is just before that pair, within the last line. It cannot be
    // negative, since both callers pass a line that ends in CR LF.
    const qsizetype caret = result.size() - 2;
    return CommandResult{.text = std::move(result),
                         .state = std::move(state),
                         .caret = caret,
                         .runsText1Click = true,
                         .turnsLampRed = true};
}

} // namespace

std::optional<CommandResult> captureServo(QStringView text, EditorState state, int servo,
                                          bool boxTicked, QStringView combo1Text, int position)
{
    // The card is checked before the tick box, so a bad address refuses the command even when
    // nothing would be written.
    const auto card = cardAddress(combo1Text);
    if (!card)
        return std::nullopt;
    state.UndoText = text.toString();
    // An unticked box leaves the text alone but still renews UndoText and turns the lamp red.
    if (!boxTicked)
        return CommandResult{.text = text.toString(),
                             .state = std::move(state),
                             .caret = std::nullopt,
                             .runsText1Click = false,
                             .turnsLampRed = true};
    return insertCaptured(text, std::move(state), servoLine(*card, servo, position) + kCrLf);
}

std::optional<CommandResult> captureRamp(QStringView text, EditorState state, int servo,
                                         QStringView combo1Text, int position)
{
    const auto card = cardAddress(combo1Text);
    if (!card)
        return std::nullopt;
    state.UndoText = text.toString();
    // A position outside the ramp limits is written as the nearest limit; captureServo writes its
    // position as given.
    const int target = std::clamp(position, kRampMinPosition, kRampMaxPosition);
    return insertCaptured(text, std::move(state),
                          QStringLiteral("RAMP %1 %2 %3 %4\r\n")
                              .arg(*card)
                              .arg(servo)
                              .arg(target)
                              .arg(kCaptureRampMs));
}

std::optional<CommandResult> replaceLine(QStringView text, EditorState state, int line,
                                         QStringView from, QStringView to)
{
    const std::vector<ProgramLine> lines = cutLines(text);
    // The range test comes first because the index after it needs a valid line. Comparing with
    // from refuses a request made for a text that has since changed, and a line break in to would
    // alter the number of lines.
    if (line < 1 || line > int(lines.size()) || lines[std::size_t(line - 1)].text != from ||
        to.contains(u'\n') || to.contains(u'\r'))
        return std::nullopt;
    // ProgramLine counts start from 1, while the view is indexed from 0.
    const qsizetype start = lines[std::size_t(line - 1)].start - 1;
    // Only a line ended by CR LF: before a lone LF the cut drops a character of the line.
    if (!text.sliced(start + from.size()).startsWith(u"\r\n"))
        return std::nullopt;
    state.UndoText = text.toString();
    QString fixed = text.first(start).toString();
    fixed += to;
    // The rest begins with the old line's CR LF, so the line end is carried over and not written
    // anew.
    fixed += text.sliced(start + from.size());
    // A caret inside the line, so that Text1_Click selects it whole.
    return CommandResult{.text = std::move(fixed),
                         .state = std::move(state),
                         .caret = start + (to.isEmpty() ? 0 : 1),
                         .runsText1Click = true,
                         .turnsLampRed = true};
}

std::optional<CommandResult> replaceLines(QStringView text, EditorState state, int firstLine,
                                          const QStringList& from, const QStringList& to)
{
    const std::vector<ProgramLine> lines = cutLines(text);
    const qsizetype count = qsizetype(lines.size());
    // With an empty from, firstLine may be one past the last line, which inserts after the text's
    // last LF. With 4 lines, 5 is accepted and 6 refused.
    if (firstLine < 1 || firstLine - 1 + from.size() > count)
        return std::nullopt;
    for (const QString& line : to) {
        if (line.contains(u'\n') || line.contains(u'\r'))
            return std::nullopt;
    }
    // All lines are compared before anything is built, so a mismatch in the last one leaves no
    // partial change.
    for (qsizetype i = 0; i < from.size(); ++i) {
        if (lines[std::size_t(firstLine - 1 + i)].text != from[i])
            return std::nullopt;
    }
    // Past the last line: after the last LF, before whatever follows it.
    const qsizetype start = firstLine <= count ? lines[std::size_t(firstLine - 1)].start - 1
                                               : text.lastIndexOf(u'\n') + 1;
    // With an empty from, end stays at start: nothing is removed and the call is a pure insertion.
    qsizetype end = start;
    if (!from.isEmpty()) {
        end = lines[std::size_t(firstLine - 2 + from.size())].start - 1 + from.back().size();
        // Only lines ended by CR LF: before a lone LF the cut drops a character of the line.
        if (!text.sliced(end).startsWith(u"\r\n"))
            return std::nullopt;
        // The old CR LF goes too, because each new line brings its own. With an empty to, the
        // lines therefore vanish without leaving a blank one.
        end += 2;
    }
    state.UndoText = text.toString();
    QString result = text.first(start).toString();
    for (const QString& line : to)
        result += line + kCrLf;
    result += text.sliced(end);
    return CommandResult{.text = std::move(result),
                         .state = std::move(state),
                         .caret = start + (to.isEmpty() ? 0 : 1),
                         .runsText1Click = true,
                         .turnsLampRed = true};
}

std::optional<CommandResult> insertAfterLine(QStringView text, EditorState state, int line,
                                             QStringView from, const QStringList& lines)
{
    const std::vector<ProgramLine> cut = cutLines(text);
    if (lines.isEmpty() || line < 1 || line > int(cut.size()) ||
        cut[std::size_t(line - 1)].text != from)
        return std::nullopt;
    const qsizetype end = cut[std::size_t(line - 1)].start - 1 + from.size();
    if (!text.sliced(end).startsWith(u"\r\n"))
        return std::nullopt;
    // An empty from makes this an insertion before the following line, or after the last LF when
    // line is the last one.
    auto result = replaceLines(text, std::move(state), line + 1, {}, lines);
    if (!result)
        return std::nullopt;
    // Counts two for each CR LF: after "AB" at offset 0, the lines "X" and "YY" move next from 4
    // to 7 and then 11. This replaces the caret set by replaceLines, which stands in the first
    // inserted line.
    qsizetype next = end + 2;
    for (const QString& l : lines)
        next += l.size() + 2;
    // A caret inside the line after them, so that Text1_Click selects it whole.
    result->caret = next < result->text.size() ? next + 1 : next;
    return result;
}

CommandResult deleteLine(QStringView text, EditorState state)
{
    state.UndoText = text.toString();
    const qsizetype length = text.size();
    // Kept from before the alignment, so that a refusal can hand back the anchors it was given.
    const EditorState given = state;
    alignInState(text, state);
    const qsizetype head = headLength(length, state.LineStart);
    // A refused Del leaves the anchors as they were.
    const auto refused = [&] {
        state.LineStart = given.LineStart;
        state.LineEnd = given.LineEnd;
        return CommandResult{.text = text.toString(),
                             .state = std::move(state),
                             .caret = std::nullopt,
                             .runsText1Click = false,
                             .turnsLampRed = true};
    };
    // A line that begins with these three letters is not deleted. The refusal still carries the
    // new UndoText and turns the lamp red.
    if (text.sliced(head).startsWith(u"END"))
        return refused();
    // An empty or reversed frame removes nothing. Taken literally, LineEnd equal to LineStart
    // would write the character at LineStart twice, a lone LF among them.
    if (state.LineEnd <= state.LineStart ||
        std::min(given.LineStart, state.LineStart) < kLineStartFloor)
        return refused();
    // The frame reaches the end, so no line follows to take the caret. HeadText and TailText are
    // not renewed on this path.
    if (state.LineEnd == length)
        return CommandResult{.text = text.first(head).toString(),
                             .state = std::move(state),
                             .caret = std::nullopt,
                             .runsText1Click = false,
                             .turnsLampRed = true};
    state.HeadText = text.first(head).toString();
    // LineEnd may lie beyond the text, where sliced() would be out of range; the tail is then
    // empty.
    state.TailText = length > state.LineEnd ? text.sliced(state.LineEnd).toString() : QString();
    QString result = state.HeadText + state.TailText;
    // Two characters into the line that moved up: deleting "CD" from "AB\r\nCD\r\nEF\r\n" with
    // anchors 3 and 8 leaves "AB\r\nEF\r\n" and the caret at 6.
    const qsizetype caret = state.HeadText.size() + 2;
    return CommandResult{.text = std::move(result),
                         .state = std::move(state),
                         .caret = caret,
                         .runsText1Click = true,
                         .turnsLampRed = true};
}

CommandResult unDo(QStringView text, EditorState state)
{
    Q_UNUSED(text);
    // UndoText itself is not changed, so a second undo gives the same text again. The anchors also
    // stay as they are and may no longer fit the restored text until a later command realigns
    // them.
    QString restored = state.UndoText;
    return {.text = std::move(restored),
            .state = std::move(state),
            .caret = std::nullopt,
            .runsText1Click = false,
            .turnsLampRed = false};
}

} // namespace movaldo::editor
