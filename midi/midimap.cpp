// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/midimap.h"

#include <algorithm>

namespace movaldo::midi {

std::optional<MidiControl> MidiMap::control(int card, int servo) const
{
    const auto found = m_controls.find({card, servo});
    if (found == m_controls.end())
        return std::nullopt;
    return found->second;
}

// Searches the values of a map keyed by servo. The first match is the only one, because set()
// never leaves a control on two servos.
std::optional<std::pair<int, int>> MidiMap::servo(const MidiControl& control) const
{
    for (const auto& [servo, mapped] : m_controls) {
        if (mapped == control)
            return servo;
    }
    return std::nullopt;
}

void MidiMap::set(int card, int servo, const std::optional<MidiControl>& control)
{
    if (card < 0 || card >= common::kProfileCards || servo < 0 || servo >= common::kProfileServos)
        return;
    if (!control) {
        m_controls.erase({card, servo});
        return;
    }
    if (control->channel < 0 || control->channel >= kChannels || control->controller < 0 ||
        control->controller >= kControllers)
        return;
    // Taking the control from its earlier servo first keeps one servo per control; the assignment
    // below then replaces whatever control this servo had.
    std::erase_if(m_controls, [&](const auto& entry) { return entry.second == *control; });
    m_controls[{card, servo}] = *control;
}

int midiPosition(const common::ServoProfile& profile, int value)
{
    const int low = profile.min.value_or(common::kProfileMinPosition);
    const int high = profile.max.value_or(common::kProfileMaxPosition);
    const int v = std::clamp(value, 0, kMaxValue);
    // Half the divisor is added so that the integer division rounds to the nearest; both sides are
    // doubled because 127 is odd. With limits 4 and 255, value 64 gives 4 + (251 * 64 * 2 + 127) /
    // 254 = 4 + 126 = 130.
    return low + ((high - low) * v * 2 + kMaxValue) / (2 * kMaxValue);
}

} // namespace movaldo::midi
