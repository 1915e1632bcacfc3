// SPDX-License-Identifier: GPL-3.0-or-later
// Reading --entree.
#include "cli/inputoption.h"

#include "editor/pinline.h"

#include <QRegularExpression>

namespace movaldo::cli {

namespace {

// The pattern in parseInputChange lets through up to ten digits, so 9999999999 would otherwise
// pass; this bound refuses 2000000001 and above.
constexpr qint64 kMaxInputMs = 2'000'000'000;

} // namespace

// forWhat fills the %1 that opens the description, so each program's help says where the option
// applies while the rest of the wording stays shared.
void addInputOption(CommandLine& line, const QString& forWhat)
{
    line.addOption({{kInputOption},
                    QStringLiteral("%1, l'entrée GPn passe au niveau v (0 ou 1) à MS "
                                   "millisecondes du départ, pour ATTENDRE et SI ; à répéter "
                                   "pour chaque changement ; les entrées sont à 1 (leur tirage) "
                                   "avant leur premier changement")
                        .arg(forWhat),
                    QStringLiteral("GPn=v@MS")});
}

std::variant<runner::PinChange, UsageError> parseInputChange(const QString& text)
{
    // Static, so the pattern is built once. Its captures are the pin, the level and the time; ten
    // digits fit in a qint64, so the conversions below cannot fail after a match.
    static const QRegularExpression form(QStringLiteral("^GP(\\d)=([01])@(\\d{1,10})$"));
    const auto match = form.match(text);
    const auto bad = [&text] {
        return badValue(QStringLiteral("--entree"),
                        QStringLiteral("GPn=v@MS : une entrée de GP1 à GP5, le niveau 0 ou 1 et "
                                       "le temps en millisecondes, par exemple GP3=1@2000"),
                        text);
    };
    if (!match.hasMatch())
        return bad();
    const int pin = match.captured(1).toInt();
    const qint64 ms = match.captured(3).toLongLong();
    // The pattern takes any digit after GP, so GP0 or GP9 reaches this point and canRead decides
    // which pins are inputs.
    if (!editor::canRead(pin) || ms > kMaxInputMs)
        return bad();
    return runner::PinChange{pin, match.captured(2).toInt(), ms};
}

std::variant<std::vector<runner::PinChange>, UsageError> inputChanges(const CommandLine& line)
{
    std::vector<runner::PinChange> changes;
    // The first malformed value ends the reading and none of the changes are returned. Without the
    // option the list is empty, which is no error.
    for (const QString& text : line.values(kInputOption)) {
        const auto change = parseInputChange(text);
        if (const auto* error = std::get_if<UsageError>(&change))
            return *error;
        changes.push_back(std::get<runner::PinChange>(change));
    }
    return changes;
}

} // namespace movaldo::cli
