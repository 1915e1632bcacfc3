// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a RAMP line and the arithmetic of its steps.
#include "editor/rampline.h"

#include <algorithm>

namespace movaldo::editor {

namespace {

// Reads " digits" at `at`; the value saturates so that a long run of digits stays out of range.
std::optional<std::int64_t> blankThenNumber(QStringView line, qsizetype& at)
{
    if (at >= line.size() || line[at] != u' ')
        return std::nullopt;
    ++at;
    const qsizetype first = at;
    std::int64_t value = 0;
    while (at < line.size() && line[at] >= u'0' && line[at] <= u'9') {
        // The cap lies above every accepted value, so a capped number is still refused, and value
        // * 10 cannot overflow.
        value = std::min<std::int64_t>(value * 10 + (line[at].unicode() - u'0'), 1'000'000);
        ++at;
    }
    // Two blanks in a row or a minus sign end here.
    if (at == first)
        return std::nullopt;
    return value;
}

} // namespace

RampReading readRampLine(QStringView line)
{
    RampReading reading;
    reading.isRamp = startsWithRamp(line);
    if (!reading.isRamp)
        return reading;
    qsizetype at = kRampKeyword.size();
    std::int64_t values[4] = {};
    for (std::int64_t& value : values) {
        const std::optional<std::int64_t> read = blankThenNumber(line, at);
        if (!read) {
            reading.fault = RampFault::Form;
            return reading;
        }
        value = *read;
    }
    // Tests run left to right and the first fault wins: "RAMP 9 9 1 0" reports Card.
    if (at != line.size())
        reading.fault = RampFault::Form;
    else if (values[0] > 7)
        reading.fault = RampFault::Card;
    else if (values[1] > 7)
        reading.fault = RampFault::Servo;
    else if (values[2] < kRampMinPosition || values[2] > kRampMaxPosition)
        reading.fault = RampFault::Position;
    else if (values[3] < 1 || values[3] > kRampMaxMs)
        reading.fault = RampFault::Duration;
    else
        reading.ramp = RampLine{int(values[0]), int(values[1]), int(values[2]), int(values[3])};
    return reading;
}

std::int64_t rampSteps(std::int64_t longestMs, int members)
{
    if (members < 1)
        return 1;
    const std::int64_t k = members;
    // Adding 25k, half the divisor, rounds halves up: 25 ms for one member is 1.5 frames and gives
    // (75 + 25) / 50 = 2.
    return std::max<std::int64_t>(1, (3 * longestMs + 25 * k) / (50 * k));
}

int rampPosition(std::optional<int> start, int target, std::int64_t step, std::int64_t steps)
{
    // Also keeps the division below from meeting zero steps.
    if (!start || *start == 0 || steps < 1)
        return target;
    const std::int64_t delta = target - *start;
    const std::int64_t size = delta < 0 ? -delta : delta;
    // Multiplying before dividing keeps the fraction until the end: from 100 to 90 in 4 steps,
    // step 1 moves 10 / 4 = 2, to 98, and step 4 reaches 90. A step past the last holds the
    // target.
    const std::int64_t moved = std::min(step, steps) * size / steps;
    return int(*start + (delta < 0 ? -moved : moved));
}

} // namespace movaldo::editor
