// SPDX-License-Identifier: GPL-3.0-or-later
// One finding about a program line, as the checks and the compiler report it to RUN, the
// Compile window and the tools: its line, how grave it is and a French sentence.
#pragma once

#include "compiler/diagnostic.h"

#include <optional>
#include <QString>
#include <vector>

namespace movaldo::checks {

enum class Severity {
    Note,    // worth knowing: loop durations, the chip's stack depth
    Warning, // RUN or the chip does something else than the line seems to ask
    Error,   // RUN stops, the compiler refuses the line, or the chip's course cannot be foretold
};

// A line the list can rewrite for the user: its text as the finding saw it, and the new one.
struct LineFix {
    QString from;
    QString to;
    friend bool operator==(const LineFix&, const LineFix&) = default;
};

struct Diagnostic {
    int line = 0; // 1-based program line
    Severity severity = Severity::Warning;
    QString message; // one line of French, without the line number
    // The compiler's own report of the same thing on the same line, when it makes one: the
    // two make one finding, the compiler's words first, then `hint`.
    std::optional<compiler::Diagnostic::Kind> sameAs;
    QString hint; // what the checks add to the compiler's words; empty when they say it all
    // About the image: the compiler's reports and what the chip will do of the code. An error
    // there means the chip will not do what the program says.
    bool chip = false;
    std::optional<LineFix> fix; // « Corriger » in the list rewrites the line so

    friend bool operator==(const Diagnostic&, const Diagnostic&) = default;
};

// "note", "avertissement", "erreur".
QString severityText(Severity severity);

// The compiler's diagnostics (as errors, with their own texts) and the checks' in one list
// ordered by line: a check about the same line and cause as the compiler's report is merged
// into it, its hint after the compiler's text.
std::vector<Diagnostic> withCompilerDiagnostics(const std::vector<compiler::Diagnostic>& compiler,
                                                const std::vector<Diagnostic>& checks);

// "prog.aut:3: avertissement : …", as both tools write a finding.
QString reportLine(const QString& programName, const Diagnostic& diagnostic);

// Whether the list holds more than notes.
bool hasWarnings(const std::vector<Diagnostic>& diagnostics);

// Whether the list holds an error about the chip (see Diagnostic::chip): movaldo-compile's
// exit status when it writes the image.
bool hasChipErrors(const std::vector<Diagnostic>& diagnostics);

} // namespace movaldo::checks
