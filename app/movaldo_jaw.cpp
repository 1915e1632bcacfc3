// SPDX-License-Identifier: GPL-3.0-or-later
// movaldo-jaw: the lines of a jaw that follows a sound's voice, for a program file, from the
// command line; what they cost on the chip is said on standard error.
#include "cli/jawoptions.h"
#include "cli/terminaltext.h"
#include "simplifier/jawlines.h"
#include "storage/localnames.h"

#include <algorithm>
#include <QCoreApplication>
#include <QDir>

namespace {

using namespace movaldo;

// Turns one sound into program lines: the options and the servo table give a profile, the profile
// gives the jaw's ends, and the lines made from them are printed before a summary of their cost.
// Each stage returns early when it fails, so no lines are printed unless the stages before have
// succeeded. The last two checks run after printing and change only the exit status and the
// messages.
constexpr int kOk = 0;
// The lines were printed in full, but they exceed the requested word budget or the chip's room.
constexpr int kReported = 1;
constexpr int kFileFailure = 2;

// One decimal with a comma, so 12.34 gives "12,3". QString::number ignores the locale and writes a
// point, which is what the replacement relies on.
QString decimal(double value)
{
    return QString::number(value, 'f', 1).replace(u'.', u',');
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const auto parsed = cli::parseJawOptions(storage::commandLineArguments(argc, argv).mid(1));
    if (const auto* error = std::get_if<cli::UsageError>(&parsed))
        return cli::reportUsageError(cli::kJawProgram, *error);
    // A reference into parsed, which must therefore live as long as options is used.
    const cli::JawOptions& options = std::get<cli::JawOptions>(parsed);
    if (options.request == cli::Request::Help)
        return cli::printOutAs(cli::kJawProgram, cli::jawHelpText()) ? kOk : kFileFailure;
    if (options.request == cli::Request::Version)
        return cli::printOutAs(cli::kJawProgram, cli::versionText(cli::kJawProgram) + u'\n')
                   ? kOk
                   : kFileFailure;

    const auto table = cli::servoTableFor(options.settings);
    if (const auto* message = std::get_if<QString>(&table)) {
        cli::printError(cli::kJawProgram + QStringLiteral(" : ") + *message);
        return kFileFailure;
    }
    const common::ServoProfile profile =
        std::get<common::ServoTable>(table).profile(options.card, options.servo);

    const simplifier::JawEnds ends = simplifier::jawEnds(profile, false);
    sound::JawParameters parameters;
    // Each end falls back on its own: giving only the closed position keeps the profile's open
    // one.
    parameters.closed = options.closed.value_or(ends.closed);
    parameters.open = options.open.value_or(ends.open);
    parameters.lookaheadMs = options.lookaheadMs;
    simplifier::SimplifyOptions simplify;
    simplify.tolerance = options.tolerance;
    simplify.wordBudget = options.words;
    const simplifier::JawLines made = simplifier::makeJawLines(
        options.sound, options.card, options.servo, profile, parameters, simplify);
    // The sound's own fault is tested first; r.error is looked at only once the sound has been
    // read.
    if (made.fault) {
        cli::printError(sound::soundFaultMessage(
            *made.fault, cli::shownLine(QDir::toNativeSeparators(options.sound))));
        return kFileFailure;
    }
    const sound::JawTrack& jaw = made.jaw;
    const simplifier::Simplified& r = made.lines;
    if (!r.ok()) {
        cli::printError(cli::kJawProgram + QStringLiteral(" : ") + r.error);
        return kFileFailure;
    }
    // As a program file holds them: pasted or appended, they read as the window wrote them.
    if (!cli::printOutAs(cli::kJawProgram,
                         r.lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")))
        return kFileFailure;

    const int room = simplifier::chipRoom(r.chains > 0);
    const double seconds = jaw.soundMs / 1000;
    // Over the whole sound: the silence after the last word is part of what the lines cover.
    const double coveredMs = std::max(r.ms, jaw.soundMs);
    // With 30 lines over 9000 ms and a sound of 10000 ms, this gives 3 lines per second. The test
    // avoids dividing by zero.
    const double linesPerSecond = coveredMs > 0 ? 1000.0 * double(r.lines.size()) / coveredMs : 0;
    QString summary = QStringLiteral("%1 lignes (%2 par seconde), %3 mots sur les %4 de la puce, "
                                     "E = %5 ; ")
                          .arg(r.lines.size())
                          .arg(decimal(linesPerSecond))
                          .arg(r.words)
                          .arg(room)
                          .arg(r.tolerance);
    if (jaw.silent)
        summary += QStringLiteral("aucun son assez fort : la mâchoire reste fermée.");
    else
        summary += QStringLiteral("%1 s de son, la puce en tient environ %2 s.")
                       .arg(decimal(seconds))
                       .arg(decimal(simplifier::secondsInWords(r, room)));
    cli::printError(summary);
    // Reading options.words here relies on withinBudget being false only when a budget was given.
    // Lines over both limits get this message alone.
    if (!r.withinBudget) {
        cli::printError(QStringLiteral("Les lignes dépassent %1 mots, même à E = %2.")
                            .arg(*options.words)
                            .arg(r.tolerance));
        return kReported;
    }
    // Exactly filling the room passes; 260 words for a room of 250 reports 10 too many.
    if (r.words > room) {
        cli::printError(QStringLiteral("Les lignes ne tiennent pas sur la puce (%1 mots de trop).")
                            .arg(r.words - room));
        return kReported;
    }
    return kOk;
}
