// SPDX-License-Identifier: GPL-3.0-or-later
// What "Aperçu de la puce" shows of one program text, worked out without a widget, so that it
// can be made again away from the window's thread as the text changes.
#pragma once

#include "app/pinlane.h"
#include "app/soundlane.h"
#include "checks/diagnostic.h"
#include "checks/framecomparison.h"
#include "checks/servotracks.h"
#include "common/servoprofile.h"
#include "compiler/chiptimeline.h"
#include "compiler/heximage.h"

#include <atomic>
#include <functional>
#include <QString>
#include <vector>

namespace movaldo::sound {
class EnvelopeCache;
}

namespace movaldo::app {

struct PreviewData {
    compiler::ChipTimeline chip; // what "Jouer comme la puce" sends
    std::vector<checks::ServoTrack> pcTracks;
    std::vector<checks::ServoTrack> chipTracks;
    double horizonMs = 0; // how far both timelines go
    checks::FrameComparison comparison;
    QString summary;      // the loops, what stopped an analysis, and how to read the chart
    SoundLaneData sounds; // empty without SON lines
    PinLaneData pins;     // no row without pin lines
};

// Where the SON lines' files are and how their envelopes are read.
struct PreviewSoundSource {
    QString programFile; // Text4's name: relative names are taken from its folder
    QString homeFolder;
    sound::EnvelopeCache* cache = nullptr; // each file read once; none: no waveform
    // Told now and then while a file is read: its name as written, and how far (0 to 100).
    std::function<void(const QString& name, int percent)> reading;
    const std::atomic<bool>* cancel = nullptr;
};

// Both timelines of `programText` with the image the Compile window makes of it; `findings`
// are the checks' of the same text, for the loops they tell of; the inputs change as `inputs`
// says on both sides. Pure: safe on any thread.
PreviewData makePreviewData(const QString& programText, const compiler::HexChoices& choices,
                            const common::ServoTable& servos,
                            const std::vector<checks::Diagnostic>& findings,
                            const PreviewSoundSource& sounds = {},
                            const std::vector<runner::PinChange>& inputs = {});

} // namespace movaldo::app
