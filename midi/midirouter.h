// SPDX-License-Identifier: GPL-3.0-or-later
// What a control change does: moves the servo it drives, or, while a servo is learning, makes
// that control the servo's own.
#pragma once

#include "common/servoprofile.h"
#include "midi/midimap.h"

#include <optional>
#include <utility>
#include <variant>

namespace movaldo::midi {

struct MidiEvent {
    int channel = 0;    // 0-15
    int controller = 0; // 0-127
    int value = 0;      // 0-127
};

// A servo to move to `position`, within its limits.
struct MidiMove {
    int card = 0;
    int servo = 0;
    int position = 0;
    bool operator==(const MidiMove&) const = default;
};

// The learning servo now has `control`.
struct MidiLearned {
    int card = 0;
    int servo = 0;
    MidiControl control;
    bool operator==(const MidiLearned&) const = default;
};

using MidiAction = std::variant<std::monostate, MidiMove, MidiLearned>;

class MidiRouter {
public:
    // The next control change is this servo's.
    void learn(int card, int servo) { m_learning = std::pair{card, servo}; }
    void stopLearning() { m_learning.reset(); }
    const std::optional<std::pair<int, int>>& learning() const { return m_learning; }

    // A learnt control ends the learning; the map is left to the caller, who stores it.
    MidiAction route(const MidiMap& map, const common::ServoTable& servos, const MidiEvent& event);

private:
    std::optional<std::pair<int, int>> m_learning;
};

} // namespace movaldo::midi
