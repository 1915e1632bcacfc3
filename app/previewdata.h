// SPDX-License-Identifier: GPL-3.0-or-later
// What "Aperçu de la puce" shows of one program text, worked out without a widget, so that it
// can be made again away from the window's thread as the text changes.
#pragma once

#include "checks/diagnostic.h"
#include "checks/framecomparison.h"
#include "checks/servotracks.h"
#include "common/servoprofile.h"
#include "compiler/chiptimeline.h"
#include "compiler/heximage.h"

#include <QString>
#include <vector>

namespace movaldo::app {

struct PreviewData {
    compiler::ChipTimeline chip; // what "Jouer comme la puce" sends
    std::vector<checks::ServoTrack> pcTracks;
    std::vector<checks::ServoTrack> chipTracks;
    double horizonMs = 0; // how far both timelines go
    checks::FrameComparison comparison;
    QString summary; // the loops, what stopped an analysis, and how to read the chart
};

// Both timelines of `programText` with the image the Compile window makes of it; `findings`
// are the checks' of the same text, for the loops they tell of. Pure: safe on any thread.
PreviewData makePreviewData(const QString& programText, const compiler::HexChoices& choices,
                            const common::ServoTable& servos,
                            const std::vector<checks::Diagnostic>& findings);

} // namespace movaldo::app
