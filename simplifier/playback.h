// SPDX-License-Identifier: GPL-3.0-or-later
// Simplified lines played through the PC's timeline, as RUN plays them, and each servo's
// frames held against its track at every frame time: what the simplifier promises, measured.
#pragma once

#include "checks/pctimeline.h"
#include "simplifier/simplifier.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace movaldo::simplifier {

struct Playback {
    QString error;        // the run stopped with a message, or a servo got no frame; empty when not
    int deviation = 0;    // the largest distance, over servos and frame times, from the track
    int worstTrack = -1;  // where it is, when there is one
    double worstMs = 0;   // since the first frame
    qsizetype frames = 0; // RAMP and servo-line frames sent
};

struct PlayedFrames {
    QString error;                       // the run stopped with a message; empty when not
    std::vector<checks::PcFrame> frames; // from the lines' first frame, at 0 ms
};

// The frames RUN sends for "START:", the lines and "END" over `ms`, the servos held to the
// tracks' limits as RUN holds them.
PlayedFrames playedFrames(const QStringList& lines, const std::vector<Track>& tracks, double ms);

// Plays "START:", the lines and "END" over `ms` (the lines' length), the servos held to the
// tracks' limits as RUN holds them, and reads the tracks at the frame times on their own.
Playback playSimplified(const QStringList& lines, const std::vector<Track>& tracks, double ms);

} // namespace movaldo::simplifier
