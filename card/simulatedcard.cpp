// SPDX-License-Identifier: GPL-3.0-or-later
#include "card/simulatedcard.h"

namespace movaldo::card {

// Drains the line in order, feeding each byte with its own arrival time, so a frame may complete
// over several calls.
std::vector<ReceivedFrame> SimulatedCard::advance(Time now)
{
    std::vector<ReceivedFrame> frames;
    for (const ArrivedByte& byte : m_line.take(now)) {
        if (std::optional<ReceivedFrame> frame = m_cards.feed(byte.value, byte.arrival))
            frames.push_back(*frame);
    }
    return frames;
}

} // namespace movaldo::card
