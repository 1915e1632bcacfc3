// SPDX-License-Identifier: GPL-3.0-or-later
// The program-text rules that the runner and the compiler share: cutting the text into
// lines, the label test and name, the keyword tests, and how a message quotes the text.
#pragma once

#include <algorithm>
#include <QString>
#include <QStringView>
#include <vector>

namespace movaldo::editor {

struct ProgramLine {
    QString text;    // the line without the two characters that end it
    qsizetype start; // 1-based position in the text of the line's first character
};

// Cuts at every LF: a line is the characters after the previous LF (or from the start) up
// to two before the LF, the character before the LF being taken for the CR and dropped.
// What follows the last LF is no line.
std::vector<ProgramLine> cutLines(QStringView text);

// A line that contains ":" anywhere is a label, whatever else it holds.
inline bool isLabel(QStringView line)
{
    // A plain loop: program lines are short, and each is tested several times.
    return std::find(line.begin(), line.end(), u':') != line.end();
}

// The label's name: the line without its last character.
inline QString labelName(QStringView line)
{
    return line.isEmpty() ? QString() : line.first(line.size() - 1).toString();
}

// Exact, case-sensitive comparison of the line's first characters with a keyword.
inline bool startsWithKeyword(QStringView line, QStringView keyword)
{
    // Inline: every line is tested against several keywords in turn.
    return line.size() >= keyword.size() &&
           std::equal(keyword.begin(), keyword.end(), line.begin());
}

// The text of a line from 1-based column `column` to its end; empty when the line is shorter.
// A view into `line`: it lasts as long as the line's text does.
inline QStringView fromColumn(QStringView line, qsizetype column)
{
    return column - 1 < line.size() ? line.sliced(column - 1) : QStringView();
}

// The characters at 1-based columns first..last, clipped to the line; a view into `line`.
inline QStringView columns(QStringView line, qsizetype first, qsizetype last)
{
    if (first - 1 >= line.size() || last < first)
        return QStringView();
    return line.sliced(first - 1, std::min(last, line.size()) - first + 1);
}

// Program text as a one-line message quotes it: the characters that end a line (CR, LF, VT,
// FF, NEL, the line and paragraph separators) as visible pictures, "RET\rURN" as "RET␍URN".
// Other controls stay: each view shows them its own way (the tools as "\x1b").
QString visibleOnOneLine(QStringView text);

} // namespace movaldo::editor
