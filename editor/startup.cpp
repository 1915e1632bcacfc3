// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's start-up state.
#include "editor/startup.h"

namespace movaldo::editor {

StartUpEditor startUpEditor()
{
    ClickResult click = Text1_Click(kInitialProgram, kInitialCaret, EditorState{});
    click.state.ProcCount = 0;
    // The snapshot equals the initial text, so an UnDo before any command gives back the same
    // text; the counter starts at zero.
    click.state.UndoText = kInitialProgram;
    return {.text = kInitialProgram, .state = std::move(click.state), .selection = click.selection};
}

} // namespace movaldo::editor
