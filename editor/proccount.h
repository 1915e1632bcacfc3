// SPDX-License-Identifier: GPL-3.0-or-later
// ProcCount after a program text is loaded: one per "CALL PROC" in the text, so that the next
// "call" makes a procedure number the text does not use yet.
#pragma once

#include <QStringView>

namespace movaldo::editor {

// How many times "CALL PROC" occurs (exact case), each search going on from the "R" of the
// last hit's "PROC".
qsizetype countProcCalls(QStringView text);

// ProcCount for a loaded text: its count of "CALL PROC", held in an int as "call" holds it
// (the counter goes on past 32767 there too).
int procCountAfterLoad(QStringView text);

} // namespace movaldo::editor
