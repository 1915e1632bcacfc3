// SPDX-License-Identifier: GPL-3.0-or-later
#include "checks/diagnostic.h"

#include <algorithm>
#include <QHash>
#include <QSet>

namespace movaldo::checks {

// Merges the compiler's reports with the checks' findings into one list, words a finding as a line
// of text and answers two questions about a list. Compiler reports enter the merged list as errors
// about the chip, so a single one makes the last question true.
QString severityText(Severity severity)
{
    switch (severity) {
    case Severity::Note:
        return QStringLiteral("note");
    case Severity::Warning:
        return QStringLiteral("avertissement");
    case Severity::Error:
        return QStringLiteral("erreur");
    }
    return QString();
}

std::vector<Diagnostic> withCompilerDiagnostics(const std::vector<compiler::Diagnostic>& compiler,
                                                const std::vector<Diagnostic>& checks)
{
    // By line and cause; a file of garbage gives thousands of both.
    const auto key = [](int line, compiler::Diagnostic::Kind kind) {
        return (qint64(line) << 8) | qint64(kind);
    };
    QHash<qint64, const Diagnostic*> checked;
    for (const Diagnostic& d : checks) {
        if (d.sameAs)
            checked.insert(key(d.line, *d.sameAs), &d);
    }
    QSet<qint64> reported;
    std::vector<Diagnostic> all;
    all.reserve(compiler.size() + checks.size());
    for (const compiler::Diagnostic& c : compiler) {
        Diagnostic merged{c.line, Severity::Error, c.message, c.kind, QString(),
                          true,   std::nullopt};
        const qint64 k = key(c.line, c.kind);
        if (const Diagnostic* check = checked.value(k); check && !check->hint.isEmpty())
            merged.message += QStringLiteral(" ; ") + check->hint;
        reported.insert(k);
        all.push_back(merged);
    }
    for (const Diagnostic& d : checks) {
        // A check whose key was reported is already represented by the merged entry, even when its
        // hint was empty.
        if (!d.sameAs || !reported.contains(key(d.line, *d.sameAs)))
            all.push_back(d);
    }
    // Stability keeps the compiler's entries before the checks' on the same line, each group in
    // its incoming order.
    std::stable_sort(all.begin(), all.end(),
                     [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; });
    return all;
}

QString reportLine(const QString& programName, const Diagnostic& diagnostic)
{
    // Severity and message go in through one arg() call, so a "%1" quoted in the message stays as
    // it is.
    return QStringLiteral("%1:%2: %3 : %4")
        .arg(programName)
        .arg(diagnostic.line)
        .arg(severityText(diagnostic.severity), diagnostic.message);
}

bool hasWarnings(const std::vector<Diagnostic>& diagnostics)
{
    return std::any_of(diagnostics.begin(), diagnostics.end(),
                       [](const Diagnostic& d) { return d.severity != Severity::Note; });
}

bool hasChipErrors(const std::vector<Diagnostic>& diagnostics)
{
    return std::any_of(diagnostics.begin(), diagnostics.end(),
                       [](const Diagnostic& d) { return d.chip && d.severity == Severity::Error; });
}

} // namespace movaldo::checks
