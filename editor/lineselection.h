// SPDX-License-Identifier: GPL-3.0-or-later
// Text1_Click as a pure function: the current line under the caret, its two anchors and the
// range the box shows selected. Offsets count model characters (CR LF is two) from 0.
#pragma once

#include "editor/editorstate.h"

#include <QStringView>

namespace movaldo::editor {

// What the box shows: the caret at `start`, and `length` characters selected from there.
struct Selection {
    qsizetype start = 0;
    qsizetype length = 0;
    friend bool operator==(const Selection&, const Selection&) = default;
};

struct ClickResult {
    EditorState state; // the anchors set, everything else as given
    Selection selection;
};

// The lowest LineStart: the LF that ends the first line "START:" of the initial text.
inline constexpr qsizetype kLineStartFloor = 7;

// Scans forward and backward from the character just before the caret for the LFs around the
// current line; an anchor whose scan finds no LF keeps its value. LineStart never ends below
// kLineStartFloor. The selection is clipped to the text (an anchor beyond the end puts the
// caret at the end); a caret outside the text counts as the nearest end.
ClickResult Text1_Click(QStringView text, qsizetype caret, EditorState state);

} // namespace movaldo::editor
