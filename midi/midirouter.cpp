// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/midirouter.h"

namespace movaldo::midi {

MidiAction MidiRouter::route(const MidiMap& map, const common::ServoTable& servos,
                             const MidiEvent& event)
{
    // Tested before the learning, so an event out of range does not use it up.
    if (event.channel < 0 || event.channel >= kChannels || event.controller < 0 ||
        event.controller >= kControllers)
        return {};
    const MidiControl control{event.channel, event.controller};
    // Learning goes before the map: a control that already drives a servo can be learnt without
    // moving it, and the event's value is not used. The pair is copied out before the reset that
    // destroys it.
    if (m_learning) {
        const auto [card, servo] = *m_learning;
        m_learning.reset();
        return MidiLearned{card, servo, control};
    }
    const auto servo = map.servo(control);
    if (!servo)
        return {};
    const int position = midiPosition(servos.profile(servo->first, servo->second), event.value);
    return MidiMove{servo->first, servo->second, position};
}

} // namespace movaldo::midi
