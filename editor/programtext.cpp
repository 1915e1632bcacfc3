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

QString visibleOnOneLine(QStringView text)
{
    QString shown = text.toString();
    for (QChar& c : shown) {
        const char16_t u = c.unicode();
        if (u == u'\n' || u == u'\v' || u == u'\f' || u == u'\r')
            c = QChar(0x2400 + u); // their control pictures: ␊ ␋ ␌ ␍
        else if (u == 0x85 || u == 0x2028 || u == 0x2029)
            c = QChar(0x2424); // ␤
    }
    return shown;
}

} // namespace movaldo::editor
