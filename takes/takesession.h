// SPDX-License-Identifier: GPL-3.0-or-later
// The takes of one window: the recorded tracks it keeps and the lines it inserted, so that a
// take of another servo merges with them into one set of lines (RAMP groups), each servo
// within E of its own take, and what such lines cost on the chip.
#pragma once

#include "simplifier/simplifier.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

namespace movaldo::takes {

inline constexpr int kDefaultTakeTolerance = 5;

struct TakeLines {
    QString error;        // French, why there are no lines; empty when there are
    int firstLine = 0;    // where they go (1-based, before that line)
    QStringList replaced; // the earlier takes' lines they replace there; empty for none
    std::vector<simplifier::Track> tracks; // what they play: the kept takes, then this one
    simplifier::Simplified result;

    bool ok() const { return error.isEmpty(); }
};

class TakeSession {
public:
    // The lines of a new take at `insertLine`. The takes kept here join it when the text
    // still holds their lines, as inserted, at that same line; one of the same servo is
    // replaced by it. Otherwise the take stands alone and the kept ones are left out.
    TakeLines linesFor(QStringView text, int insertLine, const simplifier::Track& take,
                       int tolerance) const;
    // The lines went into the text.
    void inserted(const TakeLines& lines);
    // Lines made of `track` elsewhere (the jaw from its sound) went in at `firstLine`: a take
    // from that line merges with them as with a take of its own.
    void keep(int firstLine, const simplifier::Track& track, const QStringList& lines);
    int keptTakes() const { return int(m_tracks.size()); }

private:
    bool stillThere(QStringView text, int insertLine) const;

    std::vector<simplifier::Track> m_tracks;
    int m_firstLine = 0;
    QStringList m_lines;
};

// What lines of such a take cost and how much of it the chip holds.
struct ChipFit {
    double linesPerSecond = 0;
    int words = 0;         // as the code generator counts them, with "START:" and "END"
    int room = 0;          // the words the chip offers such lines
    double secondsFit = 0; // seconds of a take like this one that fit in them
};
ChipFit chipFit(const simplifier::Simplified& result);

// « 312 lignes (5,2 par seconde), 650 mots ; la puce en tient environ 24 s. »
QString fitText(const simplifier::Simplified& result);

} // namespace movaldo::takes
