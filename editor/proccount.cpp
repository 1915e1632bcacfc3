// SPDX-License-Identifier: GPL-3.0-or-later
// ProcCount after a load.
#include "editor/proccount.h"

#include <algorithm>
#include <limits>

namespace movaldo::editor {

qsizetype countProcCalls(QStringView text)
{
    static constexpr QStringView kNeedle = u"CALL PROC";
    // The next search starts at the "R" of "PROC", the hit's seventh character.
    static constexpr qsizetype kResumeAt = 6;
    qsizetype count = 0;
    qsizetype from = 0;
    for (;;) {
        const qsizetype hit = text.indexOf(kNeedle, from, Qt::CaseSensitive);
        if (hit < 0)
            return count;
        ++count;
        from = hit + kResumeAt;
    }
}

int procCountAfterLoad(QStringView text)
{
    return int(std::min<qsizetype>(countProcCalls(text), std::numeric_limits<int>::max()));
}

} // namespace movaldo::editor
