// SPDX-License-Identifier: GPL-3.0-or-later
// The tables of one run, built afresh from the program text each time RUN is pressed:
// the lines, where each starts in the text, the labels in line order, the RAMP groups, the
// SON lines and the pins' statements.
#pragma once

#include "editor/pinline.h"
#include "editor/programtext.h"
#include "editor/rampgroups.h"

#include <QHash>
#include <QString>
#include <QStringView>
#include <vector>

namespace movaldo::runner {

using RampGroup = editor::RampGroup;

// A SON line as RUN plays it.
struct RunSound {
    qsizetype line = 0;
    QString fileName; // as written on the line; empty: the line stops the sound
    // Where the file is, an absolute path; empty when the line stops the sound. Set by
    // placeSounds, the file name as it stands until then.
    QString path;

    friend bool operator==(const RunSound&, const RunSound&) = default;
};

struct RunTables {
    std::vector<QString> RunLines; // line k without the two characters that end it
    // 1-based offset of the first character of line k; one more entry after the last line
    // holding the 1-based position of the last LF (the length of a text that ends in LF).
    std::vector<qsizetype> RunLineStarts;
    qsizetype RunLineCount = 0;
    std::vector<QString> RunLabelNames; // in the order of the lines
    std::vector<qsizetype> RunLabelLines;
    qsizetype RunLabelCount = 0;
    std::vector<RampGroup> RunRampGroups; // in line order
    // Per line: the index of its group in RunRampGroups, or -1 when it is no ramp.
    std::vector<qsizetype> RunRampGroupOf;
    // Card x 8 + servo of every servo some RAMP moves, ascending: the starts that matter.
    std::vector<int> RunRampServos;
    std::vector<RunSound> RunSounds; // in line order
    // Per line: the index of its entry in RunSounds, or -1 when it is no SON line.
    std::vector<qsizetype> RunSoundOf;
    // The pins' statements and each pin's direction and rest level, as RUN plays them: a
    // line the checks find fault with still runs as it reads.
    editor::PinPlan RunPins;

    // The line of the first label called `name`, or -1. Exact, case-sensitive.
    qsizetype findLabel(QStringView name) const;

    // Selection that shows line k: 0-based start and length (the line and its CR, or the
    // last line alone when the text ends with CR LF). Never negative.
    qsizetype selectionStart(qsizetype k) const { return RunLineStarts[k] - 1; }
    qsizetype selectionLength(qsizetype k) const;
    // The same for lines `first` to `last`, both included.
    qsizetype selectionLength(qsizetype first, qsizetype last) const;
    // The group line k belongs to, or null.
    const RampGroup* rampGroup(qsizetype k) const
    {
        const qsizetype g = RunRampGroupOf.empty() ? -1 : RunRampGroupOf[std::size_t(k)];
        return g < 0 ? nullptr : &RunRampGroups[std::size_t(g)];
    }
    // The SON line k is, or null.
    const RunSound* sound(qsizetype k) const
    {
        const qsizetype s = RunSoundOf.empty() ? -1 : RunSoundOf[std::size_t(k)];
        return s < 0 ? nullptr : &RunSounds[std::size_t(s)];
    }
    // The pin statement line k is, or null.
    const editor::PinLine* pinLine(qsizetype k) const { return RunPins.line(k); }
    // Finds the sound files: relative names from the folder of `programFile` (Text4's name),
    // names on "c:\" in `homeFolder` where there are no drive letters, and a name still
    // relative after that (a program file named without a folder) from the current folder.
    void placeSounds(QStringView programFile, QStringView homeFolder);

private:
    friend RunTables buildRunTables(std::vector<editor::ProgramLine> lines, QStringView text);
    QHash<QString, qsizetype> m_firstLabel; // name -> index of its first entry
};

RunTables buildRunTables(QStringView text);
// The same from `text` already cut into `lines`.
RunTables buildRunTables(std::vector<editor::ProgramLine> lines, QStringView text);

} // namespace movaldo::runner
