// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/rampgroups.h"

#include <algorithm>

namespace movaldo::editor {

RampGroups findRampGroups(const std::vector<ProgramLine>& lines)
{
    RampGroups found;
    found.groupOf.assign(lines.size(), -1);
    std::vector<bool> moved(64);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const RampReading reading = readRampLine(lines[k].text);
        if (!reading.ramp)
            continue;
        const auto sameServo = [&](const RampLine& r) {
            return r.card == reading.ramp->card && r.servo == reading.ramp->servo;
        };
        // A servo already in the group begins the next one: its lines follow each other.
        if (k == 0 || found.groupOf[k - 1] < 0 ||
            std::ranges::any_of(found.groups.back().members, sameServo)) {
            found.groups.emplace_back();
            found.groups.back().firstLine = qsizetype(k);
        }
        RampGroup& group = found.groups.back();
        group.members.push_back(*reading.ramp);
        group.longestMs = std::max(group.longestMs, reading.ramp->ms);
        group.steps = rampSteps(group.longestMs, group.size());
        found.groupOf[k] = qsizetype(found.groups.size()) - 1;
        moved[std::size_t(reading.ramp->card * 8 + reading.ramp->servo)] = true;
    }
    for (int i = 0; i < 64; ++i) {
        if (moved[std::size_t(i)])
            found.servos.push_back(i);
    }
    return found;
}

} // namespace movaldo::editor
