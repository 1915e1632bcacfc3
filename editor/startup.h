// SPDX-License-Identifier: GPL-3.0-or-later
// The editor as start-up leaves it: the initial program with its "END" line selected, the undo
// snapshot and the counter; and the captions of the six preset labels Label8(0..5).
#pragma once

#include "editor/editorstate.h"
#include "editor/lineselection.h"

#include <array>
#include <QString>

namespace movaldo::editor {

// "START:" CR LF "END" CR LF.
inline const QString kInitialProgram = QStringLiteral("START:\r\nEND\r\n");
// The caret start-up puts after the "E" of "END", before the line selection runs.
inline constexpr qsizetype kInitialCaret = 9;

// Label8(0) to Label8(5), in that order.
inline const std::array<QString, 6> kPresetCaptions{
    QStringLiteral("DELAYMS 50"), QStringLiteral("DELAYMS 100"), QStringLiteral("DELAYMS 250"),
    QStringLiteral("DELAYSEC 1"), QStringLiteral("DELAYSEC 3"),  QStringLiteral("DELAYSEC 10")};

struct StartUpEditor {
    QString text;        // the initial program
    EditorState state;   // anchors from the line selection, UndoText the text, ProcCount 0
    Selection selection; // what the box shows selected: the "END" line
};

// The initial program, the line selection from kInitialCaret, the snapshot and the counter.
StartUpEditor startUpEditor();

} // namespace movaldo::editor
