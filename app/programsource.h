// SPDX-License-Identifier: GPL-3.0-or-later
// What the Compile window may read of the main window: the program text and its file name;
// the servos' names and limits of the settings; and the two things it may ask of it: show a
// line of the program, and the line to the cards.
#pragma once

#include "common/servoprofile.h"

#include <QString>
#include <QStringList>

namespace movaldo::link {
class Line;
}

namespace movaldo::runner {
class RunDriver;
}

namespace movaldo::simplifier {
struct Track;
}

namespace movaldo::app {

class ProgramFindings;

class ProgramSource {
public:
    virtual ~ProgramSource() = default;
    virtual QString programText() const = 0;     // the editor's text, lines ended by CR LF
    virtual QString programFileName() const = 0; // the file name box of the main window
    // Selects the 1-based line in the editor, as RUN shows the running line.
    virtual void selectLine(int /*line*/) {}
    // « Corriger » of a finding: the line becomes `to` if it still reads `from`.
    virtual void fixLine(int /*line*/, const QString& /*from*/, const QString& /*to*/) {}
    // Lines made elsewhere (a jaw's) go after line `line` if it still reads `from`; one UnDo
    // takes them back.
    virtual void insertAfterLine(int /*line*/, const QString& /*from*/,
                                 const QStringList& /*lines*/)
    {
    }
    // Those lines went in at `firstLine`, made of `track`: a take from there merges with them.
    virtual void madeLinesInserted(int /*firstLine*/, const simplifier::Track& /*track*/,
                                   const QStringList& /*lines*/)
    {
    }
    // « Prise à la main… »: the take window of the main window, for the servo last taken.
    virtual void openTake() {}
    // The line the main window sends its frames on; null when it has none.
    virtual link::Line* cardLine() { return nullptr; }
    // RUN's driver, which shares that line; null when there is none.
    virtual runner::RunDriver* runDriver() { return nullptr; }
    // The names and limits this machine's settings give its servos, and the file they are read
    // from.
    virtual common::ServoTable servoTable() const { return {}; }
    virtual QString settingsFileName() const { return {}; }
    // The findings window RUN and the Compile window share; null when there is none.
    virtual ProgramFindings* findings() { return nullptr; }
};

} // namespace movaldo::app
