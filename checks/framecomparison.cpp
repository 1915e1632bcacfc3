// SPDX-License-Identifier: GPL-3.0-or-later
#include "checks/framecomparison.h"

#include <algorithm>
#include <cmath>

namespace movaldo::checks {

namespace {

// Pairs the PC's frames with the chip's by rank and words the result in French. FrameComparer does
// the pairing, one PC frame at a time through addPc, then finish for the chip's remaining frames;
// compareFrames runs it over a whole list and keeps the pairs. The text functions then format
// those pairs, sharing one way of writing times and bytes.
QString bytesText(const TimedPosition& f)
{
    return QStringLiteral("255, %1, %2, %3").arg(f.card).arg(f.servo).arg(f.position);
}

QString timeColumn(const std::optional<TimedPosition>& f)
{
    return f ? millisecondsText(f->ms) : QStringLiteral("—");
}

// Right-aligned in `width`; what is wider keeps a space from the column before it.
QString column(const QString& text, qsizetype width)
{
    // A nine-character text in a width of 9 comes out as ten characters: the line grows rather
    // than losing its digits or touching the previous column.
    return text.size() < width ? text.rightJustified(width) : u' ' + text;
}

// The last line: the first pair whose bytes differ, or that none does.
QString closing(qsizetype pairs, const FramePair* different, std::optional<qsizetype> index)
{
    // `index` is read only here, so it must hold a value whenever `different` is not null.
    if (different) {
        QString what;
        if (different->pc && different->chip)
            what = QStringLiteral("le PC envoie %1, la puce %2")
                       .arg(bytesText(*different->pc), bytesText(*different->chip));
        else if (different->pc)
            what = QStringLiteral("le PC l'envoie, pas la puce");
        else
            what = QStringLiteral("la puce l'envoie, pas le PC");
        return QStringLiteral("Première trame qui diffère : n° %1, %2.").arg(*index + 1).arg(what);
    }
    if (pairs == 0)
        return QStringLiteral("Aucune trame, ni sur le PC ni sur la puce.");
    return pairs == 1 ? QStringLiteral("La trame est la même sur le PC et sur la puce.")
                      : QStringLiteral("Les %1 trames sont les mêmes sur le PC et sur la puce.")
                            .arg(pairs);
}

} // namespace

bool FramePair::sameBytes() const
{
    // A missing side makes this false, so a frame sent by one side alone counts as a difference.
    // Times play no part.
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
    result.pairs.reserve(std::max(pc.size(), chip.size()));
    // The comparer holds references to `chip` and, through the handler, to `result`; both outlive
    // it here.
    FrameComparer comparer(chip, chipEnded,
                           [&result](qsizetype, const FramePair& p) { result.pairs.push_back(p); });
    for (const TimedPosition& f : pc)
        comparer.addPc(f);
    comparer.finish(pcEnded);
    result.firstDifferent = comparer.firstDifferent();
    return result;
}

FrameComparer::FrameComparer(const std::vector<TimedPosition>& chip, bool chipEnded,
                             PairHandler handler)
    : m_chip(chip), m_chipEnded(chipEnded), m_handler(std::move(handler))
{
}

void FrameComparer::addPc(const TimedPosition& frame)
{
    // The count advances even when no pair is made, since finish and wantsPc rely on it. With
    // three chip frames, the PC's fourth has index 3: it is paired with nothing if the chip ended,
    // and otherwise dropped.
    const std::size_t i = std::size_t(m_pcFrames++);
    if (i < m_chip.size())
        pair({frame, m_chip[i]});
    else if (m_chipEnded)
        pair({frame, std::nullopt});
}

void FrameComparer::finish(bool pcEnded)
{
    if (!pcEnded)
        return;
    // Starts at the first chip frame that addPc did not reach: after three PC frames against five
    // of the chip, indexes 3 and 4 are handed on alone. Calling finish twice would hand them on
    // twice.
    for (std::size_t i = std::size_t(m_pcFrames); i < m_chip.size(); ++i)
        pair({std::nullopt, m_chip[i]});
}

bool FrameComparer::wantsPc() const
{
    return m_chipEnded || std::size_t(m_pcFrames) < m_chip.size();
}

void FrameComparer::pair(const FramePair& pair)
{
    // The pair is copied because none is stored, and closingLine needs its bytes later. This is
    // done before the handler runs, so the handler already sees firstDifferent set for its own
    // pair.
    if (!m_firstDifferent && !pair.sameBytes()) {
        m_firstDifferent = m_pairs;
        m_different = pair;
    }
    m_handler(m_pairs++, pair);
}

QString FrameComparer::closingLine() const
{
    // Until a difference is found `m_different` is only an empty pair, hence the null pointer.
    return closing(m_pairs, m_firstDifferent ? &m_different : nullptr, m_firstDifferent);
}

QStringList comparisonLines(const FrameComparison& comparison)
{
    QStringList lines{comparisonHeader()};
    for (std::size_t i = 0; i < comparison.pairs.size(); ++i)
        lines << comparisonLine(qsizetype(i), comparison.pairs[i]);
    const auto first = comparison.firstDifferent;
    lines << closing(qsizetype(comparison.pairs.size()),
                     first ? &comparison.pairs[std::size_t(*first)] : nullptr, first);
    return lines;
}

QString comparisonHeader()
{
    // Columns of 6, 9, 11 and 12 characters.
    return QStringLiteral(" trame  PC (ms)  puce (ms)  écart (ms)  octets");
}

QString comparisonLine(qsizetype index, const FramePair& p)
{
    const auto difference = p.differenceMs();
    QString bytes;
    // The last branch reads the chip's frame when the PC's is missing, so a pair must have at
    // least one side.
    if (p.sameBytes())
        bytes = bytesText(*p.pc);
    else if (p.pc && p.chip)
        bytes = QStringLiteral("PC %1 ; puce %2").arg(bytesText(*p.pc), bytesText(*p.chip));
    else
        bytes = p.pc ? QStringLiteral("PC %1").arg(bytesText(*p.pc))
                     : QStringLiteral("puce %1").arg(bytesText(*p.chip));
    // The plus sign appears only above 0.05, as smaller gaps round to zero: 0.04 gives "0,0" and
    // 143.1 gives "+143,1".
    const QString shift = difference ? (*difference > 0.05 ? QStringLiteral("+") : QString()) +
                                           millisecondsText(*difference)
                                     : QStringLiteral("—");
    // The widths must match those in comparisonHeader, or the titles no longer stand over their
    // columns.
    return QString::number(index + 1).rightJustified(6) + column(timeColumn(p.pc), 9) +
           column(timeColumn(p.chip), 11) + column(shift, 12) + QStringLiteral("  ") + bytes;
}

std::optional<qsizetype> nearestPair(const FrameComparison& comparison, double ms)
{
    std::optional<qsizetype> best;
    double bestDistance = 0;
    for (std::size_t i = 0; i < comparison.pairs.size(); ++i) {
        const FramePair& p = comparison.pairs[i];
        for (const auto& f : {p.pc, p.chip}) {
            // The strict comparison keeps the earliest pair on a tie: for 100 ms, frames at 98 and
            // then 102 give the pair of the first.
            if (f && (!best || std::abs(f->ms - ms) < bestDistance)) {
                best = qsizetype(i);
                bestDistance = std::abs(f->ms - ms);
            }
        }
    }
    return best;
}

QString pairText(const FrameComparison& comparison, qsizetype index)
{
    // `index` counts from 0 and must lie within the pairs; nothing checks it here, while the text
    // shows it from 1.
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
    // QString::number ignores the system's locale, so there is always a point to replace and never
    // a thousands separator.
    QString text = QString::number(ms, 'f', 1).replace(u'.', u',');
    // A small negative value such as -0.04 rounds to "-0,0"; the sign is dropped so that zero is
    // written one way.
    if (text == u"-0,0")
        text = QStringLiteral("0,0");
    return text;
}

} // namespace movaldo::checks
