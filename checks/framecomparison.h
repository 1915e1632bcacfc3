// SPDX-License-Identifier: GPL-3.0-or-later
// The PC's frames and the chip's side by side, the n-th of one with the n-th of the other:
// when each reaches the card, how far apart, and the first frame whose bytes differ.
#pragma once

#include "checks/servotracks.h"

#include <functional>
#include <optional>
#include <QString>
#include <QStringList>
#include <vector>

namespace movaldo::checks {

struct FramePair {
    std::optional<TimedPosition> pc;   // ms since RUN
    std::optional<TimedPosition> chip; // ms since power-up
    bool sameBytes() const;
    // The chip's time less the PC's, when both send an n-th frame.
    std::optional<double> differenceMs() const;
};

struct FrameComparison {
    std::vector<FramePair> pairs;
    std::optional<qsizetype> firstDifferent; // index of the first pair whose bytes differ
};

// A side that `ended` sends no more frames; one that did not only ran out of time, and
// the frames it had no time for are not compared.
FrameComparison compareFrames(const std::vector<TimedPosition>& pc,
                              const std::vector<TimedPosition>& chip, bool pcEnded = false,
                              bool chipEnded = false);

// The same pairs made as the PC's frames come, the chip's known from the start: each is
// handed on as it is made and none is kept, so that a run of any length takes little memory.
class FrameComparer {
public:
    using PairHandler = std::function<void(qsizetype index, const FramePair& pair)>;
    // `chip` must outlive the comparer.
    FrameComparer(const std::vector<TimedPosition>& chip, bool chipEnded, PairHandler handler);

    void addPc(const TimedPosition& frame);
    // After the PC's last frame: the chip's frames beyond it, when the PC `ended`.
    void finish(bool pcEnded);
    // False once no later frame of the PC can be compared: the chip had no time for it.
    bool wantsPc() const;

    qsizetype pairs() const { return m_pairs; }
    std::optional<qsizetype> firstDifferent() const { return m_firstDifferent; }
    // The line that closes comparisonLines: what differs first, or that nothing does.
    QString closingLine() const;

private:
    void pair(const FramePair& pair);

    const std::vector<TimedPosition>& m_chip;
    const bool m_chipEnded;
    const PairHandler m_handler;
    qsizetype m_pcFrames = 0;
    qsizetype m_pairs = 0;
    std::optional<qsizetype> m_firstDifferent;
    FramePair m_different;
};

// The comparison as movaldo-compile --compare prints it: a header, one line per frame
// ("     1      16,7      16,5     -0,2  255, 2, 5, 130"), then what differs first.
QStringList comparisonLines(const FrameComparison& comparison);
// Its lines one at a time: the header, then a pair's line (`index` from 0).
QString comparisonHeader();
QString comparisonLine(qsizetype index, const FramePair& pair);

// The pair with a frame nearest to `ms` on either side; none when there is no pair.
std::optional<qsizetype> nearestPair(const FrameComparison& comparison, double ms);
// "Trame 3 : PC 1316,7 ms, puce 1459,8 ms, écart +143,1 ms", then the bytes when they differ.
QString pairText(const FrameComparison& comparison, qsizetype index);

// "-0,2": one decimal, a decimal comma, no thousands separator, as the tools write times.
QString millisecondsText(double ms);

} // namespace movaldo::checks
