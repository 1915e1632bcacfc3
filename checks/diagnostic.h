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

struct Diagnostic {
    int line = 0; // 1-based program line
    Severity severity = Severity::Warning;
    QString message; // one line of French, without the line number
    // The compiler's own report of the same thing on the same line, when it makes one: the
    // Compile window shows that one alone.
    std::optional<compiler::Diagnostic::Kind> sameAs;

    friend bool operator==(const Diagnostic&, const Diagnostic&) = default;
};

// "note", "avertissement", "erreur".
QString severityText(Severity severity);

// The compiler's diagnostics (as errors, with their own texts) and the checks' in one list
// ordered by line, without the checks that repeat what the compiler says of a line.
std::vector<Diagnostic> withCompilerDiagnostics(const std::vector<compiler::Diagnostic>& compiler,
                                                const std::vector<Diagnostic>& checks);

// Whether the list holds more than notes.
bool hasWarnings(const std::vector<Diagnostic>& diagnostics);

} // namespace movaldo::checks
