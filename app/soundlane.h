// SPDX-License-Identifier: GPL-3.0-or-later
// The preview's sound lane: each SON line's sound drawn as its waveform from the time the line
// is reached, the PC's above and the chip's below, as the servo lanes draw their tracks.
#pragma once

#include "sound/envelope.h"
#include "sound/soundfault.h"

#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <QString>
#include <vector>

class QColor;
class QPainter;
class QRectF;

namespace movaldo::app {

// A SON line where a run reaches it.
struct PlacedSound {
    double ms = 0; // since the start
    int line = 0;  // 1-based
    QString path;  // the file; empty: the line stops the sound
};

struct SoundFile {
    QString name;                                    // as written on the line
    std::shared_ptr<const sound::Envelope> envelope; // null when the file gives none
    std::optional<sound::SoundFault> fault;
};

struct SoundLaneData {
    std::vector<PlacedSound> pc; // in time order
    std::vector<PlacedSound> chip;
    // Where each run ends and its sound with it; infinity while it goes on past the horizon.
    double pcEndMs = std::numeric_limits<double>::infinity();
    double chipEndMs = std::numeric_limits<double>::infinity();
    std::map<QString, SoundFile> files; // by path
    bool empty() const { return pc.empty() && chip.empty(); }
};

// One sound as it is heard: from its line's time to the next SON line, its own end or the run's.
struct SoundSpan {
    double fromMs = 0;
    double toMs = 0;
    const SoundFile* file = nullptr; // never null
};

// The spans of `placed`, in time order; a line that stops, and a file with no envelope, none.
// The spans point into `files`.
std::vector<SoundSpan> soundSpans(const std::vector<PlacedSound>& placed, double endMs,
                                  const std::map<QString, SoundFile>& files);

// The span playing at `ms`, or null.
const SoundSpan* spanAt(const std::vector<SoundSpan>& spans, double ms);

// `count` columns of `msPerColumn` each from `fromMs`: the lowest and highest sample of the
// sound playing in each, an empty peak where none plays.
std::vector<sound::Peak> waveColumns(const std::vector<SoundSpan>& spans, double fromMs,
                                     double msPerColumn, int count);

// The columns as vertical strokes about the middle of `area`, full scale its height.
void drawWave(QPainter& painter, const std::vector<sound::Peak>& columns, const QRectF& area,
              const QColor& colour);

} // namespace movaldo::app
