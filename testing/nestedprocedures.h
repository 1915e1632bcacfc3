// SPDX-License-Identifier: GPL-3.0-or-later
// The program shape that costs the analyses most for its size: procedures nested to the
// chip's stack depth, each calling the next many times, so that one pass runs the innermost
// line billions of times and the pending CALLs take billions of different values.
#pragma once

#include <QString>

namespace movaldo::testing {

struct NestedProcedures {
    int depth = 7;           // P1 to P7: with the main loop, the chip's 8 stack levels
    int callsPerLevel = 108; // CALL lines in the main loop and in each procedure but the last
    bool gotoInside = false; // the innermost procedure jumps to a label of its own
    QString innermost = QStringLiteral("DELAYMS 1"); // the innermost procedure's one line
};

// 774 lines as the default shape, END included (776 with the GOTO), CR LF after each.
QString nestedProcedures(const NestedProcedures& shape = {});

} // namespace movaldo::testing
