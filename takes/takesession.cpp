// SPDX-License-Identifier: GPL-3.0-or-later
// Takes kept and merged.
#include "takes/takesession.h"

#include "editor/programtext.h"

#include <algorithm>
#include <QLocale>

namespace movaldo::takes {

namespace {

// A prefix for the labels of the lines that no label of the rest of the program begins with.
QString freePrefix(const std::vector<editor::ProgramLine>& lines, int skipFrom, int skipCount)
{
    for (int n = 0;; ++n) {
        // The X closes the number: without it PRISE1 would also match labels starting with
        // PRISE10. A label can begin with only one of the numbered prefixes, so the search ends.
        const QString prefix = n == 0 ? QStringLiteral("PRISE") : QStringLiteral("PRISE%1X").arg(n);
        bool used = false;
        for (int i = 0; i < int(lines.size()) && !used; ++i) {
            // These lines are about to be replaced, so their labels don't count and a merge can
            // use the same prefix again.
            if (i >= skipFrom && i < skipFrom + skipCount)
                continue;
            const QString& line = lines[std::size_t(i)].text;
            used = editor::isLabel(line) && line.trimmed().startsWith(prefix);
        }
        if (!used)
            return prefix;
    }
}

} // namespace

bool TakeSession::stillThere(QStringView text, int insertLine) const
{
    if (m_lines.isEmpty() || insertLine != m_firstLine)
        return false;
    const std::vector<editor::ProgramLine> lines = editor::cutLines(text);
    if (m_firstLine - 1 + m_lines.size() > qsizetype(lines.size()))
        return false;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        // One changed character is enough to make the whole block count as the user's own text.
        if (lines[std::size_t(m_firstLine - 1 + i)].text != m_lines[i])
            return false;
    }
    return true;
}

TakeLines TakeSession::linesFor(QStringView text, int insertLine, const simplifier::Track& take,
                                int tolerance) const
{
    TakeLines out;
    out.firstLine = insertLine;
    if (stillThere(text, insertLine)) {
        out.replaced = m_lines;
        for (const simplifier::Track& t : m_tracks) {
            // The new take supersedes the kept one of its servo, so retaking a servo does not
            // count twice towards the limit below.
            if (t.card != take.card || t.servo != take.servo)
                out.tracks.push_back(t);
        }
    }
    out.tracks.push_back(take);
    if (int(out.tracks.size()) > simplifier::kMaxTracks) {
        out.error = QStringLiteral("Au plus %1 servos par prise fusionnée : celle-ci n'est pas "
                                   "insérée.")
                        .arg(simplifier::kMaxTracks);
        return out;
    }
    simplifier::SimplifyOptions options;
    options.tolerance = tolerance;
    options.labelPrefix =
        freePrefix(editor::cutLines(text), insertLine - 1, int(out.replaced.size()));
    // Every merge starts again from the recorded tracks, not from the lines inserted earlier, so
    // the tolerance does not add up from take to take.
    out.result = simplifier::simplifyTracks(out.tracks, options);
    if (!out.result.ok())
        out.error = out.result.error;
    return out;
}

void TakeSession::keep(int firstLine, const simplifier::Track& track, const QStringList& lines)
{
    // Whatever was kept before is forgotten, so the next take can merge with this track only.
    m_tracks = {track};
    m_firstLine = firstLine;
    m_lines = lines;
}

void TakeSession::inserted(const TakeLines& lines)
{
    // linesFor() changes nothing here, so lines that are never inserted leave the session as it
    // was. Call this once they are in the text, or the next take is compared with the older lines.
    m_tracks = lines.tracks;
    m_firstLine = lines.firstLine;
    m_lines = lines.result.lines;
}

ChipFit chipFit(const simplifier::Simplified& result)
{
    ChipFit fit;
    const double seconds = result.trackMs / 1000.0;
    fit.words = result.words;
    fit.room = simplifier::chipRoom(result.chains > 0);
    // A take of no length keeps its rates at 0 instead of dividing by zero.
    if (seconds > 0) {
        fit.linesPerSecond = double(result.lines.size()) / seconds;
        const double wordsPerSecond = double(result.words) / seconds;
        // For example, 600 words over 60 s make 10 a second, and a room of 240 words would then
        // hold 24 s.
        fit.secondsFit = wordsPerSecond > 0 ? double(fit.room) / wordsPerSecond : 0;
    }
    return fit;
}

QString fitText(const simplifier::Simplified& result)
{
    const ChipFit fit = chipFit(result);
    const QLocale french(QLocale::French);
    return QStringLiteral("%1 lignes (%2 par seconde), %3 mots sur %4 ; la puce tient environ "
                          "%5 s d'une telle prise.")
        .arg(result.lines.size())
        .arg(french.toString(fit.linesPerSecond, 'f', 1))
        .arg(fit.words)
        .arg(fit.room)
        .arg(french.toString(fit.secondsFit, 'f', 0));
}

} // namespace movaldo::takes
