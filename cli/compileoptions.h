// SPDX-License-Identifier: GPL-3.0-or-later
// movaldo-compile's command line as a value: the program, the output and the Compile
// window's three choices.
#pragma once

#include "cli/commandline.h"
#include "cli/settingsoptions.h"
#include "runner/pinsource.h"

#include <optional>
#include <QString>
#include <QStringList>
#include <variant>
#include <vector>

namespace movaldo::cli {

inline const QString kCompileProgram = QStringLiteral("movaldo-compile");

struct CompileOptions {
    Request request = Request::Run;
    QString program;               // a file name, or "-" for standard input
    std::optional<QString> output; // "-": standard output; none: derived from the program
    bool quartz = false;           // quartz oscillator instead of the internal one
    bool protect = false;          // "Pic protectégé"
    bool rs232 = false;            // "Sortie Inversée" unticked
    bool check = false;            // --check: the diagnostics only, no image
    bool timeline = false;         // --timeline: the chip's frames with their times, no image
    bool compare = false;          // --compare, with --timeline: the PC's frames beside them
    bool events = false;           // --events, with --timeline: a line at each SON's chip time
    double durationSeconds = 60;   // how much of the chip's time --timeline shows
    std::vector<runner::PinChange> inputs; // --entree, with --timeline: the inputs' changes
    SettingsChoice settings;               // where the servos' names come from
    friend bool operator==(const CompileOptions&, const CompileOptions&) = default;
};

// `arguments` without the program's own name.
std::variant<CompileOptions, UsageError> parseCompileOptions(const QStringList& arguments);

QString compileHelpText();

} // namespace movaldo::cli
