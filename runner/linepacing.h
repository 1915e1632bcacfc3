// SPDX-License-Identifier: GPL-3.0-or-later
// Pacing the run to the line: at 2400 baud 8N1 the line carries 240 bytes a second for all
// cards together. When more than a quarter of a second of bytes waits, the run's next frame
// waits for room (its waits stretch, as on the chip) and no frame is ever dropped.
#pragma once

#include "common/clock.h"
#include "common/serialline.h"

#include <QString>
#include <QtGlobal>

namespace movaldo::runner {

using common::kLineBytesPerSecond;
using common::lineTime;
// Bytes waiting on the line beyond which the next frame waits: 0.25 s of line time.
inline constexpr qint64 kMaxLineBacklog = kLineBytesPerSecond / 4;

// How long the next frame must wait with `backlog` bytes waiting: zero when it may go now.
common::Time pacingDelay(qint64 backlog);

// How much a run was held back by the line, counted from the first frame that had to wait.
struct LineSaturation {
    common::Time observed{0}; // since the first frame that waited
    common::Time held{0};     // of which frames waited for room
    // of which the program's own waits ran (DELAYMS, DELAYSEC, the pause, the beep): its own
    // time, which the processor's speed does not change
    common::Time waited{0};
    qint64 bytes = 0; // the run's frame bytes written meanwhile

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
