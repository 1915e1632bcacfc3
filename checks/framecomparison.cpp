// SPDX-License-Identifier: GPL-3.0-or-later
#include "checks/framecomparison.h"

#include <algorithm>
#include <cmath>

namespace movaldo::checks {

namespace {

// Pairs two lists of frames by rank and writes the result as French text. compareFrames() builds
// the pairs and notes the first that differs; comparisonLines() prints them all as a table with a
// verdict, while nearestPair() finds an index by time that pairText() can describe. Times and
// differences go through millisecondsText(), so they read alike everywhere.
QString bytesText(const TimedPosition& f)
{
    return QStringLiteral("255, %1, %2, %3").arg(f.card).arg(f.servo).arg(f.position);
}

QString timeColumn(const std::optional<TimedPosition>& f)
{
    return f ? millisecondsText(f->ms) : QStringLiteral("—");
}

} // namespace

// A pair with one side missing counts as different. Times play no part, so frames with the same
// bytes match however far apart they arrive.
bool FramePair::sameBytes() const
{
    return pc && chip && pc->card == chip->card && pc->servo == chip->servo &&
           pc->position == chip->position;
}

std::optional<double> FramePair::differenceMs() const
{
    if (!pc || !chip)
        return std::nullopt;
    return chip->ms - pc->ms;
}

FrameComparison compareFrames(const std::vector<TimedPosition>& pc,
                              const std::vector<TimedPosition>& chip, bool pcEnded, bool chipEnded)
{
    FrameComparison result;
    // Only the shorter side matters. With 3 PC frames and 5 from the chip, a PC that ended gives 5
    // pairs, the last two without a PC frame; otherwise only 3 pairs are compared. With equal
    // sizes both counts are the same.
    const bool shorterEnded = pc.size() < chip.size() ? pcEnded : chipEnded;
    const std::size_t count =
        shorterEnded ? std::max(pc.size(), chip.size()) : std::min(pc.size(), chip.size());
    result.pairs.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        FramePair pair;
        if (i < pc.size())
            pair.pc = pc[i];
        if (i < chip.size())
            pair.chip = chip[i];
        // Keeps the first difference only; later pairs are still added.
        if (!result.firstDifferent && !pair.sameBytes())
            result.firstDifferent = qsizetype(i);
        result.pairs.push_back(pair);
    }
    return result;
}

QStringList comparisonLines(const FrameComparison& comparison)
{
    QStringList lines;
    // Columns of 6, 9, 11 and 12 characters.
    lines << QStringLiteral(" trame  PC (ms)  puce (ms)  écart (ms)  octets");
    for (std::size_t i = 0; i < comparison.pairs.size(); ++i) {
        const FramePair& p = comparison.pairs[i];
        const auto difference = p.differenceMs();
        // The last branch below relies on every pair having at least one side, which holds because
        // compareFrames() stops at the longer list.
        QString bytes;
        if (p.sameBytes())
            bytes = bytesText(*p.pc);
        else if (p.pc && p.chip)
            bytes = QStringLiteral("PC %1 ; puce %2").arg(bytesText(*p.pc), bytesText(*p.chip));
        else
            bytes = p.pc ? QStringLiteral("PC %1").arg(bytesText(*p.pc))
                         : QStringLiteral("puce %1").arg(bytesText(*p.chip));
        // From 0.05 on a difference rounds to 0,1; below that it would print as 0,0, so it gets no
        // plus sign. A minus comes with the number itself.
        const QString shift = difference ? (*difference > 0.05 ? QStringLiteral("+") : QString()) +
                                               millisecondsText(*difference)
                                         : QStringLiteral("—");
        lines << QString::number(i + 1).rightJustified(6) + timeColumn(p.pc).rightJustified(9) +
                     timeColumn(p.chip).rightJustified(11) + shift.rightJustified(12) +
                     QStringLiteral("  ") + bytes;
    }
    if (comparison.firstDifferent) {
        const FramePair& p = comparison.pairs[std::size_t(*comparison.firstDifferent)];
        QString what;
        if (p.pc && p.chip)
            what = QStringLiteral("le PC envoie %1, la puce %2")
                       .arg(bytesText(*p.pc), bytesText(*p.chip));
        else if (p.pc)
            what = QStringLiteral("le PC l'envoie, pas la puce");
        else
            what = QStringLiteral("la puce l'envoie, pas le PC");
        // Indexes start at 0, the frame numbers shown at 1.
        lines << QStringLiteral("Première trame qui diffère : n° %1, %2.")
                     .arg(*comparison.firstDifferent + 1)
                     .arg(what);
    } else if (comparison.pairs.empty()) {
        lines << QStringLiteral("Aucune trame, ni sur le PC ni sur la puce.");
    } else {
        lines << (comparison.pairs.size() == 1
                      ? QStringLiteral("La trame est la même sur le PC et sur la puce.")
                      : QStringLiteral("Les %1 trames sont les mêmes sur le PC et sur la puce.")
                            .arg(comparison.pairs.size()));
    }
    return lines;
}

std::optional<qsizetype> nearestPair(const FrameComparison& comparison, double ms)
{
    std::optional<qsizetype> best;
    double bestDistance = 0;
    for (std::size_t i = 0; i < comparison.pairs.size(); ++i) {
        const FramePair& p = comparison.pairs[i];
        for (const auto& f : {p.pc, p.chip}) {
            // The strict comparison keeps the earlier pair on a tie. Both sides are tried, so a
            // pair can win by its PC time or its chip time.
            if (f && (!best || std::abs(f->ms - ms) < bestDistance)) {
                best = qsizetype(i);
                bestDistance = std::abs(f->ms - ms);
            }
        }
    }
    return best;
}

// `index` must be that of an existing pair, such as nearestPair() returns; it isn't checked here.
QString pairText(const FrameComparison& comparison, qsizetype index)
{
    const FramePair& p = comparison.pairs[std::size_t(index)];
    const auto time = [](const std::optional<TimedPosition>& f) {
        return f ? millisecondsText(f->ms) + QStringLiteral(" ms") : QStringLiteral("—");
    };
    QString text =
        QStringLiteral("Trame %1 : PC %2, puce %3").arg(index + 1).arg(time(p.pc), time(p.chip));
    if (const auto difference = p.differenceMs())
        text += QStringLiteral(", écart %1%2 ms")
                    .arg(*difference > 0.05 ? QStringLiteral("+") : QString(),
                         millisecondsText(*difference));
    if (p.pc && p.chip && !p.sameBytes())
        text += QStringLiteral("\nLe PC envoie %1, la puce %2.")
                    .arg(bytesText(*p.pc), bytesText(*p.chip));
    return text;
}

QString millisecondsText(double ms)
{
    // QString::number() writes a point whatever the locale, so replacing it is enough. A value
    // such as -0.04 rounds to "-0,0" and loses its sign below.
    QString text = QString::number(ms, 'f', 1).replace(u'.', u',');
    if (text == u"-0,0")
        text = QStringLiteral("0,0");
    return text;
}

} // namespace movaldo::checks
