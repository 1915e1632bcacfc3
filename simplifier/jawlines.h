// SPDX-License-Identifier: GPL-3.0-or-later
// A sound's jaw made into program lines, for the jaw window and movaldo-jaw alike: the ends
// from the servo's limits, the analysis, the simplified lines, and what they cost on the chip.
#pragma once

#include "common/servoprofile.h"
#include "simplifier/simplifier.h"
#include "sound/jawanalysis.h"

#include <optional>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace movaldo::simplifier {

// The jaw's ends where the servo has no limits.
inline constexpr int kJawClosed = 100;
inline constexpr int kJawOpen = 160;

struct JawEnds {
    int closed = kJawClosed;
    int open = kJawOpen;
};

// The ends from the servo's limits: closed at its lowest unless `closedAtMax`, open at the
// other; a limit the servo lacks is taken from `fallback`.
JawEnds jawEnds(const common::ServoProfile& profile, bool closedAtMax, JawEnds fallback = {});

struct JawLines {
    std::optional<sound::SoundFault> fault; // the sound could not be read: nothing else is set
    sound::JawTrack jaw;
    Track track; // the jaw as the simplifier read it
    Simplified lines;
};

// The jaw of `path` (storage's names) for one servo, as lines: `parameters` give the ends.
JawLines makeJawLines(const QString& path, int card, int servo, const common::ServoProfile& profile,
                      const sound::JawParameters& parameters, const SimplifyOptions& options,
                      const sound::DecodeControl& control = {});

// The grid's positions as a track from the sound's start.
Track jawTrackOf(const sound::JawTrack& jaw, int card, int servo,
                 const common::ServoProfile& profile);

// The seconds of such lines that `words` hold, at the pace these take them.
double secondsInWords(const Simplified& lines, int words);

// The lines in a program, after its line `line` that reads `from`, as the code generator
// counts them.
struct ProgramCost {
    bool placed = false;  // the line still reads `from`: the rest is set
    int programWords = 0; // the program as it stands
    int withLines = 0;    // the program with the lines
    int room = 0;         // what the chip offers the program with the lines
    int cost() const { return withLines - programWords; }
    int left() const { return room - programWords; }
};
ProgramCost costInProgram(QStringView program, int line, QStringView from, const QStringList& lines,
                          const common::ServoTable& servos = {});

} // namespace movaldo::simplifier
