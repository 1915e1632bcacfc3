// SPDX-License-Identifier: GPL-3.0-or-later
// Which MIDI control drives which servo: a control-change number on a channel, one servo per
// control and one control per servo, and a control's value 0-127 as a servo position.
#pragma once

#include "common/servoprofile.h"

#include <map>
#include <optional>
#include <utility>

namespace movaldo::midi {

inline constexpr int kChannels = 16;     // 0-15 here, 1-16 for the user and in the file
inline constexpr int kControllers = 128; // control-change numbers 0-127
inline constexpr int kMaxValue = 127;

struct MidiControl {
    int channel = 0;    // 0-15
    int controller = 0; // 0-127

    auto operator<=>(const MidiControl&) const = default;
};

class MidiMap {
public:
    // The control that drives the servo, if any.
    std::optional<MidiControl> control(int card, int servo) const;
    // The servo (card, servo) the control drives, if any.
    std::optional<std::pair<int, int>> servo(const MidiControl& control) const;
    // The servo is driven by `control` alone, and `control` drives this servo alone; nullopt
    // forgets the servo's control. Out-of-range servos or controls are ignored.
    void set(int card, int servo, const std::optional<MidiControl>& control);

    bool isEmpty() const { return m_controls.empty(); }
    // Card and servo of every mapped servo, in card then servo order.
    const std::map<std::pair<int, int>, MidiControl>& controls() const { return m_controls; }

    bool operator==(const MidiMap&) const = default;

private:
    std::map<std::pair<int, int>, MidiControl> m_controls;
};

// A control's value (0-127, clamped) as a position between the servo's limits, 4 to 255
// without them: 0 is the low end, 127 the high end, rounded to the nearest.
int midiPosition(const common::ServoProfile& profile, int value);

} // namespace movaldo::midi
