// SPDX-License-Identifier: GPL-3.0-or-later
// The RAMP groups of a program: runs of consecutive well-formed RAMP lines of distinct servos
// that move together, found once for the run tables, the checks and the code generator.
#pragma once

#include "editor/programtext.h"
#include "editor/rampline.h"

#include <cstdint>
#include <vector>

namespace movaldo::editor {

// Consecutive well-formed RAMP lines: every member is stretched to the longest duration. Any
// other line (a label, a malformed RAMP) ends a group, and so does a line whose servo (card and
// servo) is already in it: that line begins the next group, so one servo's lines follow each other.
struct RampGroup {
    qsizetype firstLine = 0;       // 0-based
    std::vector<RampLine> members; // in line order, one per line from firstLine
    int longestMs = 0;
    std::int64_t steps = 1;

    int size() const { return int(members.size()); }
    qsizetype lastLine() const { return firstLine + qsizetype(members.size()) - 1; }
    // When step `step` (1-based; steps + 1 for the line after) begins after the group's
    // start, in thirds of a millisecond.
    std::int64_t stepThirds(std::int64_t step) const { return rampStepOffsetThirds(step, size()); }
};

struct RampGroups {
    std::vector<RampGroup> groups; // in line order
    // Per line: the index of its group in `groups`, or -1 when it is no ramp.
    std::vector<qsizetype> groupOf;
    // Card x 8 + servo of every servo some RAMP moves, ascending.
    std::vector<int> servos;
};

RampGroups findRampGroups(const std::vector<ProgramLine>& lines);

} // namespace movaldo::editor
