// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/frame.h"

#include "common/numbertext.h"

namespace movaldo::link {

// Range checks come before any narrowing to char, so an out-of-range value yields nullopt rather
// than a wrapped byte: 256 would otherwise go out as 0.
std::optional<CommandFrame> commandFrame(int card, int servo, int position)
{
    // Done before the range check: 2 becomes 4, while 0 (servo off) and negatives pass unchanged.
    if (position > 0 && position < 4)
        position = 4;
    const auto fitsByte = [](int v) { return v >= 0 && v <= 255; };
    if (!fitsByte(card) || !fitsByte(servo) || !fitsByte(position))
        return std::nullopt;
    const char bytes[] = {char(0xFF), char(card), char(servo), char(position)};
    // The explicit size keeps zero bytes, such as card 0, which would end a C string.
    return CommandFrame{card, servo, position, QByteArray(bytes, sizeof bytes)};
}

QString echoText(const CommandFrame& frame)
{
    using common::plainNumberText;
    return QStringLiteral("255, ") + plainNumberText(frame.card) + QStringLiteral(", ") +
           plainNumberText(frame.servo) + QStringLiteral(", ") + plainNumberText(frame.position);
}

} // namespace movaldo::link
