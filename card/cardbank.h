// SPDX-License-Identifier: GPL-3.0-or-later
// The eight cards that share the line (addresses 0..7, eight servos each), reading the byte
// stream as a card does. Frame: 255 (start), card address, servo number, position; position
// 0 switches the servo off, 4..255 is a position.
#pragma once

#include "card/clock.h"

#include <array>
#include <cstdint>
#include <optional>

namespace movaldo::card {

inline constexpr int kCards = 8;
inline constexpr int kServos = 8;
inline constexpr std::uint8_t kFrameStart = 255;

struct ServoState {
    bool on = false;
    // The last position commanded; an off servo keeps it (128 before any frame).
    int position = 128;
};

// What a frame did once it had reached the cards.
enum class FrameEffect {
    Applied,     // the addressed servo took the position or went off
    NoSuchCard,  // address beyond 7: no card on the line takes it
    NoSuchServo, // servo beyond 7 on a card that has eight
};

struct ReceivedFrame {
    std::array<std::uint8_t, 4> bytes{};
    Time arrival{0}; // when its last byte reached the cards
    FrameEffect effect = FrameEffect::Applied;

    int card() const { return bytes[1]; }
    int servo() const { return bytes[2]; }
    int position() const { return bytes[3]; }
};

class CardBank {
public:
    // One byte as it reaches the cards at `arrival`; the frame it completes, if any.
    std::optional<ReceivedFrame> feed(std::uint8_t byte, Time arrival);

    const ServoState& servo(int card, int servo) const { return m_servos[card][servo]; }
    // True once a frame for one of the card's servos has reached it.
    bool reached(int card) const { return m_reached[card]; }
    // True while the cards hold the first bytes of a frame and wait for the rest.
    bool inFrame() const { return m_have > 0; }
    // Bytes still needed to complete a frame (4 while waiting for a start).
    int bytesToComplete() const { return 4 - m_have; }

private:
    std::array<std::array<ServoState, kServos>, kCards> m_servos{};
    std::array<bool, kCards> m_reached{};
    std::array<std::uint8_t, 4> m_frame{};
    int m_have = 0; // bytes of the current frame received, 0 while waiting for a start
};

} // namespace movaldo::card
