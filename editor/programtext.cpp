// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/programtext.h"

#include <algorithm>

namespace movaldo::editor {

std::vector<ProgramLine> cutLines(QStringView text)
{
    std::vector<ProgramLine> lines;
    qsizetype start = 1;
    const auto end = text.end();
    for (auto lf = std::find(text.begin(), end, u'\n'); lf != end;
         lf = std::find(lf + 1, end, u'\n')) {
        const qsizetype i = lf - text.begin() + 1; // 1-based position of the LF
        // A line of i - start - 1 characters; an LF at the very start of a line (no CR
        // before it) gives an empty line, never a negative length.
        const qsizetype length = std::max<qsizetype>(0, i - start - 1);
        lines.push_back({text.sliced(start - 1, length).toString(), start});
        start = i + 1;
    }
    return lines;
}

} // namespace movaldo::editor
