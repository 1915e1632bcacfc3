// SPDX-License-Identifier: GPL-3.0-or-later
// The program checks: from the program text and the Compile choices, what RUN passes over,
// where the chip will do otherwise than the PC, and how long one pass of the loop lasts on
// each. Shared by RUN, the Compile window and both tools; they never change the HEX image.
#pragma once

#include "checks/diagnostic.h"
#include "common/servoprofile.h"
#include "compiler/codegenerator.h"
#include "compiler/heximage.h"
#include "runner/pinsource.h"

#include <optional>
#include <QLocale>
#include <QStringView>
#include <vector>

namespace movaldo::checks {

struct CheckOptions {
    compiler::HexChoices choices; // the polarity decides what the first frame looks like
    // The run settings the PC's durations are taken with (those of a window just opened).
    bool startBeep = true;
    bool delayExec = false;
    QString pauseText = QStringLiteral("200");
    QLocale locale = QLocale::system(); // DELAYSEC's decimal separator, as RUN reads it
    // The servos' names and limits of this machine: each servo line and RAMP that RUN brings
    // within the limits is reported, the messages about a named servo tell its name, and what
    // the settings could not take as written is a warning. None by default.
    common::ServoTable servos;
    // The settings file those limits come from: when they change what the image holds, one
    // finding says so and names it. None by default.
    QString settingsFile;
    // The program file (Text4's name) whose folder holds the sounds that SON lines name
    // relatively, and the folder that stands for drive "c:\": when set, each sound file is
    // looked at, and one that cannot be played is a warning. Unset, the files are not read.
    std::optional<QString> programFile;
    QString homeFolder;
    // The inputs' changes both timelines read (movaldo-run --simulate --entree, the preview's
    // pin lane); none: every input stays at editor::kInputRestLevel.
    std::vector<runner::PinChange> inputs;
};

// The findings, ordered by line, the compiler's own reports among them (see
// withCompilerDiagnostics): the one list that RUN, the Compile window, the preview and both
// tools show. Beyond 20,000 lines, the settings' faults, the compiler's reports and a note alone.
std::vector<Diagnostic> checkProgram(QStringView programText, const CheckOptions& options = {});
// The same with the code the compiler has just made of that text.
std::vector<Diagnostic> checkProgram(QStringView programText, const compiler::GeneratedCode& code,
                                     const CheckOptions& options = {});

// "1,70 s", "145 ms": a duration as the messages write it.
QString durationText(double ms);

} // namespace movaldo::checks
