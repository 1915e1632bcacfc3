// SPDX-License-Identifier: GPL-3.0-or-later
#include "checks/diagnostic.h"

#include <algorithm>

namespace movaldo::checks {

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
    std::vector<Diagnostic> all;
    all.reserve(compiler.size() + checks.size());
    for (const compiler::Diagnostic& d : compiler)
        all.push_back({d.line, Severity::Error, d.message, d.kind});
    for (const Diagnostic& d : checks) {
        const bool repeated =
            d.sameAs && std::any_of(compiler.begin(), compiler.end(), [&](const auto& c) {
                return c.line == d.line && c.kind == *d.sameAs;
            });
        if (!repeated)
            all.push_back(d);
    }
    std::stable_sort(all.begin(), all.end(),
                     [](const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; });
    return all;
}

bool hasWarnings(const std::vector<Diagnostic>& diagnostics)
{
    return std::any_of(diagnostics.begin(), diagnostics.end(),
                       [](const Diagnostic& d) { return d.severity != Severity::Note; });
}

} // namespace movaldo::checks
