// SPDX-License-Identifier: GPL-3.0-or-later
// The 4-byte command frame and its echo text.
#pragma once

#include <optional>
#include <QByteArray>
#include <QString>

namespace movaldo::link {

// Frame layout: byte 0 = 255 (start), 1 = card address, 2 = servo number, 3 = position
// (0 = servo off, 4..255 = position; 1..3 are raised to 4). No checksum, no reply.
struct CommandFrame {
    int card = 0;
    int servo = 0;
    int position = 0; // the value actually sent
    QByteArray bytes;
};

// The frame for PutPositionServo; nullopt when a value cannot be sent as one byte.
std::optional<CommandFrame> commandFrame(int card, int servo, int position);

// "255, 2, 5, 200": numbers without leading blank, position as sent.
QString echoText(const CommandFrame& frame);

} // namespace movaldo::link
