// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated card as a whole: the 2400-baud line model feeding the eight cards. The caller
// writes bytes and moves time on; each frame comes back with the time it reached the cards.
#pragma once

#include "card/cardbank.h"
#include "card/linemodel.h"

#include <vector>

namespace movaldo::card {

class SimulatedCard {
public:
    void write(const QByteArray& bytes, Time now) { m_line.write(bytes, now); }
    // The frames completed by the bytes that reached the cards by `now`, oldest first.
    std::vector<ReceivedFrame> advance(Time now);
    // When the next frame can be complete at the cards, if the stream holds whole frames;
    // Time::max() when nothing is on the line.
    Time nextFrameDue() const { return m_line.arrivalOf(m_cards.bytesToComplete() - 1); }

    const LineModel& line() const { return m_line; }
    const CardBank& cards() const { return m_cards; }

private:
    LineModel m_line;
    CardBank m_cards;
};

} // namespace movaldo::card
