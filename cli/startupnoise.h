// SPDX-License-Identifier: GPL-3.0-or-later
// The toolkit's start-up warnings that tell a user nothing (no runtime folder, no sound
// server, a test platform's limits): kept off the terminal. Every other message goes through.
#pragma once

#include <QString>
#include <QtMessageHandler>

namespace movaldo::cli {

bool isStartupNoise(QtMsgType type, const QString& text);

// Installs a message handler that drops the noise and hands the rest to the one before.
void hideStartupNoise();

} // namespace movaldo::cli
