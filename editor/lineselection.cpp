// SPDX-License-Identifier: GPL-3.0-or-later
// Text1_Click: the line selection and insertion point.
#include "editor/lineselection.h"

#include <algorithm>

namespace movaldo::editor {

ClickResult Text1_Click(QStringView text, qsizetype caret, EditorState state)
{
    const qsizetype length = text.size();
    // p is 1-based: the character just before the caret; a caret at 0 counts as one at 1.
    const qsizetype p = std::max<qsizetype>(1, std::clamp<qsizetype>(caret, 0, length));

    for (qsizetype i = p; i <= length; ++i) {
        if (text[i - 1] == u'\n') {
            state.LineEnd = i;
            break;
        }
    }
    // On an empty text p is 1 and lies beyond the end: there is nothing to scan.
    for (qsizetype j = std::min(p, length); j >= 1; --j) {
        if (text[j - 1] == u'\n') {
            state.LineStart = j - 1;
            break;
        }
    }
    if (state.LineStart < kLineStartFloor + 1)
        state.LineStart = kLineStartFloor;

    // LineStart is never below the floor here, so only the end of the text can clip it.
    Selection selection;
    selection.start = std::min(state.LineStart, length);
    if (state.LineEnd > state.LineStart)
        selection.length = std::min(state.LineEnd, length) - selection.start;
    return {std::move(state), selection};
}

} // namespace movaldo::editor
