// SPDX-License-Identifier: GPL-3.0-or-later
// --entree GP3=1@2000, shared by movaldo-run and movaldo-compile: a script of input changes,
// each pin going to a level at a time counted from the tool's own time origin.
#pragma once

#include "cli/commandline.h"
#include "runner/pinsource.h"

#include <QString>
#include <variant>
#include <vector>

namespace movaldo::cli {

inline const QString kInputOption = QStringLiteral("entree");

// `forWhat`: what the option's description says it goes with ("avec --simulate").
void addInputOption(CommandLine& line, const QString& forWhat);

// "GP3=1@2000": input GP1-GP5, level 0 or 1, the time in whole ms (0 to 2000000000).
std::variant<runner::PinChange, UsageError> parseInputChange(const QString& text);
// Every --entree given, in the order given.
std::variant<std::vector<runner::PinChange>, UsageError> inputChanges(const CommandLine& line);

} // namespace movaldo::cli
