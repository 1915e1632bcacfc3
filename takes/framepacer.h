// SPDX-License-Identifier: GPL-3.0-or-later
// The line shared during a take: one frame each 16,67 ms (4 bytes at 240 bytes a second), the
// servos that have a new position taking turns as a RAMP group's members do, each sending
// only its latest position, so that the hand's frames never queue behind the playback's.
#pragma once

#include <array>
#include <deque>
#include <optional>

namespace movaldo::takes {

// The time one frame occupies the line, in ms.
inline constexpr double kFrameSlotMs = 4 * 1000.0 / 240.0;

struct PacedFrame {
    int card = 0;
    int servo = 0;
    int position = 0;
    friend bool operator==(const PacedFrame&, const PacedFrame&) = default;
};

class FramePacer {
public:
    // The servo's new position; one not sent yet is replaced.
    void put(int card, int servo, int position);
    // The frame that leaves at `ms`, when the line is free then; `ms` never goes back.
    std::optional<PacedFrame> next(double ms);
    // When the line is free for the next frame.
    double freeAt() const { return m_freeAt; }
    bool idle() const { return m_waiting.empty(); }
    void clear();

private:
    static constexpr int kServos = 64; // 8 cards of 8
    std::array<int, kServos> m_position{};
    std::array<bool, kServos> m_pending{};
    std::deque<int> m_waiting; // in the order they asked for the line
    double m_freeAt = -1e300;
};

} // namespace movaldo::takes
