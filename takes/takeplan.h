// SPDX-License-Identifier: GPL-3.0-or-later
// What a take plays while the hand records: the program's frames and sounds as RUN would send
// them from a SON line on, the taken servo's own frames left out, its times from that line.
#pragma once

#include "common/servoprofile.h"

#include <optional>
#include <QString>
#include <QStringView>
#include <vector>

namespace movaldo::runner {
class RunSettings;
}

namespace movaldo::takes {

// How long a take lasts at most, and how far the program is laid out for it.
inline constexpr double kMaxTakeMs = 10 * 60 * 1000.0;

// The SON line a take starts from (1-based): `currentLine` when it is one, else the nearest
// one above it; nullopt when there is none.
std::optional<int> takeStartLine(QStringView text, int currentLine);

struct PlannedFrame {
    double ms = 0; // since the take's start
    int card = 0;
    int servo = 0;
    int position = 0;
};

struct PlannedSound {
    double ms = 0;
    QString path; // empty: the sound stops
};

struct TakePlan {
    QString error; // French, why nothing can be played; empty when it can
    // The SON line the take starts at (its lines go just after it); 0: from RUN's start, its
    // lines after the labels that open the program.
    int startLine = 0;
    int insertLine = 1; // where the take's lines go (1-based, before that line)
    double startMs = 0; // where the start stands on the PC's timeline
    // Where every other servo stands at the start (at 0 ms), then its frames, in time order.
    std::vector<PlannedFrame> frames;
    std::vector<PlannedSound> sounds; // in time order; the start's own SON at 0 ms
    // Where the program left the taken servo before the start, when it sent it anything.
    std::optional<int> takenAt;
    double endMs = 0; // the last frame or sound
};

// The plan for a take of servo `servo` of card `card` from `startLine` (see takeStartLine; 0
// for none), the program's SON names placed from `programFile` as RUN places them.
TakePlan planTake(QStringView text, int startLine, int card, int servo,
                  const runner::RunSettings& settings, const common::ServoTable& servos,
                  QStringView programFile, QStringView homeFolder);

} // namespace movaldo::takes
