// SPDX-License-Identifier: GPL-3.0-or-later
#include "runner/runtables.h"

#include "editor/sonline.h"

#include <algorithm>
#include <QDir>

namespace movaldo::runner {

qsizetype RunTables::findLabel(QStringView name) const
{
    const auto it = m_firstLabel.constFind(name.toString());
    return it == m_firstLabel.cend() ? -1 : RunLabelLines[*it];
}

qsizetype RunTables::selectionLength(qsizetype k) const
{
    // An empty last line whose LF stands alone would come out at -1.
    return selectionLength(k, k);
}

qsizetype RunTables::selectionLength(qsizetype first, qsizetype last) const
{
    return std::max<qsizetype>(0, RunLineStarts[last + 1] - RunLineStarts[first] - 1);
}

void RunTables::placeSounds(QStringView programFile, QStringView homeFolder)
{
    for (RunSound& sound : RunSounds) {
        if (sound.fileName.isEmpty())
            continue;
        sound.path = editor::soundFilePath(sound.fileName, programFile, homeFolder);
        if (!QDir::isAbsolutePath(sound.path))
            sound.path = QDir::current().absoluteFilePath(sound.path);
    }
}

RunTables buildRunTables(QStringView text)
{
    return buildRunTables(editor::cutLines(text), text);
}

RunTables buildRunTables(std::vector<editor::ProgramLine> lines, QStringView text)
{
    RunTables t;
    editor::RampGroups ramps = editor::findRampGroups(lines);
    t.RunRampGroups = std::move(ramps.groups);
    t.RunRampGroupOf = std::move(ramps.groupOf);
    t.RunRampServos = std::move(ramps.servos);
    t.RunLineStarts.reserve(lines.size() + 1);
    t.RunLines.reserve(lines.size());
    for (auto& line : lines) {
        t.RunLineStarts.push_back(line.start);
        t.RunLines.push_back(std::move(line.text));
    }
    t.RunLineCount = qsizetype(t.RunLines.size());
    // The position of the last LF: the length of the text when it ends with one, as it
    // should. Characters after the last LF never run, so the last selection stops short of
    // them too.
    t.RunLineStarts.push_back(text.lastIndexOf(u'\n') + 1);

    for (qsizetype k = 0; k < t.RunLineCount; ++k) {
        const QString& line = t.RunLines[k];
        if (!editor::isLabel(line))
            continue;
        QString name = editor::labelName(line);
        // GOTO and CALL reach the first of several labels of the same name.
        if (!t.m_firstLabel.contains(name))
            t.m_firstLabel.insert(name, t.RunLabelCount);
        t.RunLabelNames.push_back(std::move(name));
        t.RunLabelLines.push_back(k);
        ++t.RunLabelCount;
    }

    // A line with ":" is a label before it is a SON line.
    for (qsizetype k = 0; k < t.RunLineCount; ++k) {
        const QString& line = t.RunLines[k];
        if (!editor::startsWithSon(line) || editor::isLabel(line))
            continue;
        editor::SonReading son = editor::readSonLine(line);
        if (son.fault)
            continue;
        if (t.RunSoundOf.empty())
            t.RunSoundOf.assign(std::size_t(t.RunLineCount), -1);
        t.RunSoundOf[std::size_t(k)] = qsizetype(t.RunSounds.size());
        t.RunSounds.push_back({k, son.fileName, son.fileName});
    }
    // Quartz or not is the chip's business: on the PC, GP4 and GP5 are pins like the others.
    t.RunPins = editor::planPins(t.RunLines, false);

    return t;
}

} // namespace movaldo::runner
