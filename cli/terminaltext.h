// SPDX-License-Identifier: GPL-3.0-or-later
// What the programs write for the user to read: one line per message on standard error,
// program text made harmless for a terminal, the usage and version texts.
#pragma once

#include "cli/commandline.h"

#include <QString>

namespace movaldo::cli {

// A message of the window's form, lines separated by CR LF, on one line: the lines joined by
// " : ", empty ones dropped ("fichier inconnu\r\nx.aut\r\n" gives "fichier inconnu : x.aut").
QString oneLine(const QString& message);

// Control characters (C0, DEL and C1) as visible escapes, "\x1b": program text that holds an
// ESC sequence can neither retitle nor clear the terminal it is shown on. The characters that
// reorder a line or break it (bidirectional controls, U+2028, U+2029) as "\u202e".
QString visibleControls(const QString& text);

// A message as the terminal shows it: oneLine(), then visibleControls().
QString shownLine(const QString& message);

// One message on standard error, as shownLine() makes it.
void printError(const QString& message);
// Text as it is on standard output (help pages, frames); false when it cannot be written.
// Text that holds file names or program text goes through shownLine() first.
bool printOut(const QString& text);
// "movaldo-run : la sortie standard ne peut être écrite." on standard error.
void reportOutputFailure(const QString& program);
// printOut(), and reportOutputFailure() when it fails: no output is lost without a word.
bool printOutAs(const QString& program, const QString& text);

// "movaldo-run : <the error>" then "Essayez « movaldo-run --help ». "; returns kExitUsage.
int reportUsageError(const QString& program, const UsageError& error);

// "movaldo-run 1.0"
QString versionText(const QString& program);

} // namespace movaldo::cli
