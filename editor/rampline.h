// SPDX-License-Identifier: GPL-3.0-or-later
// The RAMP statement: "RAMP c s p t" moves servo s of card c to p over t ms. Its reading and
// the arithmetic of its steps, shared by the runner, the checks and the code generator.
#pragma once

#include <cstdint>
#include <optional>
#include <QStringView>

namespace movaldo::editor {

inline constexpr QStringView kRampKeyword = u"RAMP";
inline constexpr int kRampMinPosition = 4;
inline constexpr int kRampMaxPosition = 255;
inline constexpr int kRampMaxMs = 65535;
// One frame every 50/3 ms: the time a 4-byte frame takes on the 2400-baud line. Step offsets
// are counted in thirds of a millisecond so that they stay exact.
inline constexpr int kRampFrameThirds = 50;

struct RampLine {
    int card = 0;     // 0-7
    int servo = 0;    // 0-7
    int position = 0; // 4-255
    int ms = 0;       // 1-65535
};

// Why a line that starts with RAMP is not a ramp.
enum class RampFault {
    Form,     // not "RAMP", then four decimal numbers, each after exactly one blank
    Card,     // card outside 0-7
    Servo,    // servo outside 0-7
    Position, // position outside 4-255
    Duration, // duration outside 1-65535
};

struct RampReading {
    bool isRamp = false;            // the line starts with "RAMP" (exact, case-sensitive)
    std::optional<RampLine> ramp;   // set when the line is a well-formed ramp
    std::optional<RampFault> fault; // set when it starts with RAMP but is not one
};

// Digits only, one blank before each of the four numbers, nothing after the last.
RampReading readRampLine(QStringView line);

inline bool startsWithRamp(QStringView line)
{
    return line.startsWith(kRampKeyword);
}

// Steps of a group of `members` ramps whose longest duration is `longestMs`:
// max(1, floor((3t + 25k) / (50k))), t / (k x 50/3 ms) with halves going up.
std::int64_t rampSteps(std::int64_t longestMs, int members);

// When step `step` (1-based) of a group of `members` begins, after the group's start, in
// thirds of a millisecond: (step - 1) x k x 50. The line after the group begins at
// rampStepOffsetThirds(steps + 1, members).
inline std::int64_t rampStepOffsetThirds(std::int64_t step, int members)
{
    return (step - 1) * members * kRampFrameThirds;
}

// The position a member sends at step `step` of `steps`: start + sign(d) x floor(step x |d| / n)
// with d = target - start, so that the last step sends the target exactly. A member with no
// known start (never sent, or last sent 0) sends the target at every step.
int rampPosition(std::optional<int> start, int target, std::int64_t step, std::int64_t steps);

} // namespace movaldo::editor
