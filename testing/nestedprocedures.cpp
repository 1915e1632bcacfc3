// SPDX-License-Identifier: GPL-3.0-or-later
// Nested procedures written line by line.
#include "testing/nestedprocedures.h"

namespace movaldo::testing {

// Writes a main loop that calls P1, then a chain of procedures each calling the next, and the
// innermost with its one line. The default shape gives 110 lines for the main loop, 6 times 110
// for P1 to P6, 3 for P7 and 1 for END: 774.
QString nestedProcedures(const NestedProcedures& shape)
{
    const QString crlf = QStringLiteral("\r\n");
    QString text = QStringLiteral("BOUCLE:") + crlf;
    for (int i = 0; i < shape.callsPerLevel; ++i)
        text += QStringLiteral("CALL P1") + crlf;
    text += QStringLiteral("GOTO BOUCLE") + crlf;
    // Stops before the last level, which has no next one to call; with a depth of 1 it writes
    // nothing.
    for (int level = 1; level < shape.depth; ++level) {
        text += QStringLiteral("P%1:").arg(level) + crlf;
        for (int i = 0; i < shape.callsPerLevel; ++i)
            text += QStringLiteral("CALL P%1").arg(level + 1) + crlf;
        text += QStringLiteral("RETURN") + crlf;
    }
    text += QStringLiteral("P%1:").arg(shape.depth) + crlf;
    if (shape.gotoInside) {
        text += QStringLiteral("GOTO DEDANS") + crlf;
        text += QStringLiteral("DEDANS:") + crlf;
    }
    text += shape.innermost + crlf;
    text += QStringLiteral("RETURN") + crlf;
    return text + QStringLiteral("END") + crlf;
}

} // namespace movaldo::testing
