// SPDX-License-Identifier: GPL-3.0-or-later
#include "checks/servocolumns.h"

#include "common/leadingnumber.h"
#include "editor/commandarguments.h"
#include "editor/programtext.h"
#include "runner/interpreter.h"

namespace movaldo::checks {

// Compares what RUN reads from a servo line with what the chip would get from its own fixed
// columns, and returns both readings only when they differ. With " 0 0 100" RUN finds position
// 100, but column 8 onwards holds just the last "0", so the chip gets 0.
std::optional<ServoColumns> misreadServoLine(const QString& line)
{
    if (!line.startsWith(u' '))
        return std::nullopt;
    const std::optional<runner::ServoLineFields> pc = runner::servoLineFields(line);
    if (!pc || pc->card > 7 || pc->servo > 7)
        return std::nullopt;
    // The chip's words: the position's low byte, and card × 8 + servo as one byte.
    const int c = common::leadingInt16(editor::columns(line, 2, 2)).value_or(0);
    // A column without a number counts as 0.
    const int s = common::leadingInt16(editor::columns(line, 4, 5)).value_or(0);
    const int p = common::leadingInt16(editor::fromColumn(line, 8)).value_or(0);
    // Card and servo share one byte, so a servo above 7 carries into the card: card 0, servo 12
    // gives 12, which splits back into card 1, servo 4.
    const int address = (c * 8 + s) & 0xFF;
    ServoColumns read{pc->card, pc->servo, pc->position, address >> 3, address & 7, p & 0xFF, {}};
    if (read.pcCard == read.chipCard && read.pcServo == read.chipServo &&
        read.pcPosition == read.chipPosition)
        return std::nullopt;
    read.fixed = editor::servoLine(pc->card, pc->servo, pc->position);
    return read;
}

} // namespace movaldo::checks
