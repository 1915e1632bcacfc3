// SPDX-License-Identifier: GPL-3.0-or-later
// Pacing the run to the line: at 2400 baud 8N1 the line carries 240 bytes a second for all
// cards together. Frames queue in the port's send buffer in the order they are written; only
// when that buffer has no room left does the run's next frame wait for it (its waits then
// stretch, as on the chip), and no frame is ever dropped.
#pragma once

#include "common/clock.h"
#include "common/serialline.h"

#include <QString>
#include <QtGlobal>

namespace movaldo::runner {

using common::kFrameBytes;
using common::kLineBytesPerSecond;
using common::lineTime;
// The send buffer, sized as a serial port's usually is: 512 bytes, 2.13 s of line time. A
// burst that fits in it leaves exactly when it would without any pacing.
inline constexpr qint64 kSendBufferBytes = 512;

// How long the next frame must wait with `backlog` bytes waiting: zero while the buffer has
// room for its 4 bytes.
common::Time pacingDelay(qint64 backlog);

// How much a run was held back by the line, counted from the first frame that had to wait.
struct LineSaturation {
    common::Time observed{0}; // since the first frame that waited
    common::Time held{0};     // of which frames waited for room
    // of which the program's own waits ran (DELAYMS, DELAYSEC, the pause, the beep): its own
    // time, which the processor's speed does not change
    common::Time waited{0};
    qint64 bytes = 0; // the run's frame bytes written meanwhile
    // The program has waits of its own (any of the above, or a RAMP's steps), run or not: a
    // line that takes nothing holds it before they can run, yet it does not send "sans
    // attendre".
    bool paced = false;

    // How many times longer the program takes than its own waits say: 1 when never held,
    // infinite when it never waited itself (the line alone sets its pace).
    double slowdown() const;
    // What the program asks of the line, in bytes a second of its own time (infinite the
    // same way).
    double demandBytesPerSecond() const;
};

// The notice shown once per run: "Ligne saturée : …".
QString saturationMessage(const LineSaturation& saturation);

} // namespace movaldo::runner
