// SPDX-License-Identifier: GPL-3.0-or-later
#include "card/cardbank.h"

namespace movaldo::card {

// How these cards read the stream, where the frame format leaves it open:
// - A byte that comes while no frame is open and is not 255 is dropped: the cards wait for
//   a start byte to find the frame boundaries again.
// - A 255 in the address or servo place starts a new frame and drops the partial one: no
//   card or servo number can be 255, and the start byte is how a card resynchronises.
// - A 255 in the position place is a position (the far end of the range), as the host sends
//   it: the cards cannot tell it from a start byte there, so it completes the frame.
// - Positions 1..3, which the host never sends, are taken like any other non-zero value:
//   a firmware this small does no range check, so the servo goes on and is driven a hair
//   beyond the short end of the range.
std::optional<ReceivedFrame> CardBank::feed(std::uint8_t byte, Time arrival)
{
    if (m_have == 0) {
        if (byte == kFrameStart)
            m_frame[m_have++] = byte;
        return std::nullopt;
    }
    if (byte == kFrameStart && m_have < 3) {
        m_have = 1;
        return std::nullopt;
    }
    m_frame[m_have++] = byte;
    if (m_have < 4)
        return std::nullopt;
    m_have = 0;

    ReceivedFrame frame;
    frame.bytes = m_frame;
    frame.arrival = arrival;
    if (frame.card() >= kCards) {
        frame.effect = FrameEffect::NoSuchCard;
    } else if (frame.servo() >= kServos) {
        frame.effect = FrameEffect::NoSuchServo;
    } else {
        m_reached[frame.card()] = true;
        ServoState& servo = m_servos[frame.card()][frame.servo()];
        servo.on = frame.position() != 0;
        if (servo.on)
            servo.position = frame.position();
    }
    return frame;
}

} // namespace movaldo::card
