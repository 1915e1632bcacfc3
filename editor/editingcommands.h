// SPDX-License-Identifier: GPL-3.0-or-later
// The editing commands as pure functions: from the program text, the editor state and the
// command's arguments to the new text, the caret, whether Text1_Click follows, and the state.
#pragma once

#include "editor/editorstate.h"
#include "editor/lineselection.h"

#include <optional>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace movaldo::editor {

struct CommandResult {
    QString text;                   // the program text after the command
    EditorState state;              // the state after the command (before Text1_Click)
    std::optional<qsizetype> caret; // where the caret goes; nullopt: the caret is not set
    bool runsText1Click = false;    // Text1_Click follows, from that caret
    bool turnsLampRed = true;       // Label9 turns red: every command but UnDo
};

// A command's result as the box shows it, Text1_Click run where the command asks for it.
struct Settled {
    QString text;
    EditorState state;
    std::optional<Selection> selection; // nullopt: caret and selection stay as they were
    bool turnsLampRed = true;
};
Settled settle(const CommandResult& result);

// Each insert command takes the undo snapshot, cuts the text just after the LF that precedes
// the current line (the whole text goes before the cut when the anchors are equal) and puts
// its lines into the cut. Anchors that no longer frame whole lines are first brought back
// onto line boundaries (alignAnchors), so no command splits a line or leaves a lone LF.

// "delayMs" and "DelaySec": nullopt (nothing happens) when Text2's text is not a delay
// argument (delayArgument).
std::optional<CommandResult> insertDelayMs(QStringView text, EditorState state, QStringView text2);
std::optional<CommandResult> insertDelaySec(QStringView text, EditorState state, QStringView text2);
// "ReStart": "GOTO START".
CommandResult insertReStart(QStringView text, EditorState state);
// "END": "FOREVER:" and "GOTO FOREVER".
CommandResult insertEnd(QStringView text, EditorState state);
// "call": "CALL PROC" n at the current line; the tail is cut at its first "END" and closed
// with the procedure's label, "RETURN" and a new "END". ProcCount counts on past 32767;
// nullopt only when the counter cannot grow any more.
std::optional<CommandResult> insertCall(QStringView text, EditorState state);
// A preset label: its caption as a line; the caret goes to the old length of the text and
// Text1_Click does not run, so consecutive presets come out in reverse order.
CommandResult insertPreset(QStringView text, EditorState state, QStringView caption);

// A click on Label6(servo): with the box ticked, the servo line for the card in Combo1 and the
// slider's position before the current line, then the last line becomes current. nullopt
// (nothing happens) when Combo1's text is not a card address (cardAddress).
std::optional<CommandResult> captureServo(QStringView text, EditorState state, int servo,
                                          bool boxTicked, QStringView combo1Text, int position);

// The context menu of Label6(servo), « Insérer une rampe »: "RAMP c s p 1000" where the
// servo line of a click would go, whether the box is ticked or not; a position below 4 (off
// or raised to 4 when sent) becomes 4. nullopt as for captureServo.
inline constexpr int kCaptureRampMs = 1000;
std::optional<CommandResult> captureRamp(QStringView text, EditorState state, int servo,
                                         QStringView combo1Text, int position);

// "Del": removes the current line with its CR LF; refuses a line that begins with "END",
// LineEnd not beyond LineStart and LineStart below 7.
CommandResult deleteLine(QStringView text, EditorState state);

// « Corriger » in a list of findings: line `line` (1-based) becomes `to`, its CR LF kept, when
// it still reads `from`; the undo snapshot is taken and the line becomes current. nullopt
// (nothing happens) when the text no longer holds that line ended by CR LF, or when `to`
// holds a line break.
std::optional<CommandResult> replaceLine(QStringView text, EditorState state, int line,
                                         QStringView from, QStringView to);

// Lines made elsewhere (a jaw's lines after its SON line): `lines` go right after line `line`
// (1-based), when it still reads `from` and is ended by CR LF; the undo snapshot is taken, so
// one UnDo takes them all back, and the line after them becomes current. nullopt (nothing
// happens) otherwise, for no lines, or when one of them holds a line break.
std::optional<CommandResult> insertAfterLine(QStringView text, EditorState state, int line,
                                             QStringView from, const QStringList& lines);

// "UnDo": the undo snapshot back, nothing else.
CommandResult unDo(QStringView text, EditorState state);

} // namespace movaldo::editor
