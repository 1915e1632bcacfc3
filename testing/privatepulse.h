// SPDX-License-Identifier: GPL-3.0-or-later
// A private PulseAudio server for tests and benchmarks: its only output writes what it plays,
// in real time on the system clock, to a pipe that the caller reads.
#pragma once

#include <QProcess>
#include <QString>

namespace movaldo::testing {

struct PrivatePulse {
    QString socket; // for PULSE_SERVER, as "unix:" + socket
    QString pipe;   // the sink's samples: s16le, mono, at the rate asked for
};

// Starts `server` with its home and runtime folder in `folder`; the caller waits for it to
// start and for both files to appear.
PrivatePulse startPrivatePulse(QProcess& server, const QString& folder, int rate,
                               const QString& sinkName);

} // namespace movaldo::testing
