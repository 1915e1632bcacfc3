// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's part of the main-window state: the insertion point, the last cut, the undo
// snapshot and the procedure counter. Offsets are wider than 16 bits on purpose.
#pragma once

#include <QString>

namespace movaldo::editor {

struct EditorState {
    qsizetype LineStart = 0; // offset just before the LF that precedes the current line
    qsizetype LineEnd = 0;   // offset just after the LF that ends the current line
    QString HeadText;
    QString TailText;
    QString UndoText;
    int ProcCount = 0; // number of the last procedure made by "call"
};

} // namespace movaldo::editor
