// SPDX-License-Identifier: GPL-3.0-or-later
// The tables of one run, built afresh from the program text each time RUN is pressed:
// the lines, where each starts in the text, and the labels in line order.
#pragma once

#include "editor/programtext.h"

#include <QHash>
#include <QString>
#include <QStringView>
#include <vector>

namespace movaldo::runner {

struct RunTables {
    std::vector<QString> RunLines; // line k without the two characters that end it
    // 1-based offset of the first character of line k; one more entry after the last line
    // holding the 1-based position of the last LF (the length of a text that ends in LF).
    std::vector<qsizetype> RunLineStarts;
    qsizetype RunLineCount = 0;
    std::vector<QString> RunLabelNames; // in the order of the lines
    std::vector<qsizetype> RunLabelLines;
    qsizetype RunLabelCount = 0;

    // The line of the first label called `name`, or -1. Exact, case-sensitive.
    qsizetype findLabel(QStringView name) const;

    // Selection that shows line k: 0-based start and length (the line and its CR, or the
    // last line alone when the text ends with CR LF). Never negative.
    qsizetype selectionStart(qsizetype k) const { return RunLineStarts[k] - 1; }
    qsizetype selectionLength(qsizetype k) const;

private:
    friend RunTables buildRunTables(std::vector<editor::ProgramLine> lines, QStringView text);
    QHash<QString, qsizetype> m_firstLabel; // name -> index of its first entry
};

RunTables buildRunTables(QStringView text);
// The same from `text` already cut into `lines`.
RunTables buildRunTables(std::vector<editor::ProgramLine> lines, QStringView text);

} // namespace movaldo::runner
