// SPDX-License-Identifier: GPL-3.0-or-later
// The PC's timeline: the frames that RUN sends and when, on a clock that only the waits move
// (the DELAYMS and DELAYSEC waits, the pause after each line, the start beep), the line at
// 2400 baud setting the pace of a pass that waits less than its frames take to go out.
#pragma once

#include "common/serialline.h"
#include "common/servoprofile.h"

#include <optional>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <vector>

namespace movaldo::runner {
class PinScript;
class RunSettings;
struct RunTables;
} // namespace movaldo::runner

namespace movaldo::checks {

// The time one frame occupies the line.
inline constexpr double kFrameLineMs =
    double(common::kFrameBytes) * 1000.0 / double(common::kLineBytesPerSecond);

struct PcFrame {
    double ms = 0; // since RUN
    int card = 0;
    int servo = 0;
    int position = 0; // as sent: 1 to 3 go out as 4
    int line = 0;     // 1-based
};

// A SON line where RUN reaches it: it takes no time, the pause after it follows.
struct PcSound {
    double ms = 0;
    int line = 0; // 1-based
    QString path; // the interpreter's: the file's place once the tables have placed it; empty stops
};

struct PcLoop {
    double startMs = 0;
    double periodMs = 0;
    qsizetype firstFrame = 0;
    qsizetype framesPerPass = 0;
    qsizetype firstSound = 0; // the same for the SON lines
    qsizetype soundsPerPass = 0;
    int line = 0; // the line that jumps back (a GOTO, a RETURN, or the last line)
};

// A SORTIE or IMPULSION line where RUN sets its pin (an IMPULSION: its first level).
struct PcOutput {
    double ms = 0;
    int pin = 0;
    int level = 0;
    int line = 0; // 1-based
};

// A RAMP line whose group began with nothing known of its servo's position.
struct PcRampStart {
    int line = 0; // 1-based
    int position = 0;
};

struct PcTimeline {
    std::vector<PcFrame> frames;
    std::vector<PcSound> sounds;            // in time order
    std::vector<PcOutput> outputs;          // in time order, up to a repeat (not laid out)
    std::vector<PcRampStart> unknownStarts; // each line once, in the order met
    std::optional<PcLoop> loop;
    QString message;        // the run ended with this message box ("Stack crash"…); else empty
    int messageLine = 0;    // the line it ended at
    double endMs = 0;       // where the timeline ends: the horizon, or the message
    qsizetype linesRun = 0; // lines the interpreter went through, labels included
    // The analysis gave up before the horizon, the end or a repeat (too many lines run or
    // states remembered) at this line; 0 when it did not.
    int stoppedAtLine = 0;
    // The run waits for ever on an ATTENDRE that the inputs' script never satisfies:
    // « attend GP3 = 1 », the timeline ending there; else empty.
    QString waitNote;
    int waitLine = 0; // its line, 1-based
};

// « attend GP3 = 1 »: what an ATTENDRE that nothing satisfies waits for.
QString pinWaitNote(int pin, int level);

// What one timeline may cost, whatever the program.
inline constexpr qsizetype kMaxPcActions = 300000;
inline constexpr qsizetype kMaxPcStateBytes = 16 * 1024 * 1024; // lines and pending CALLs kept

// "analyse arrêtée après 120 170 lignes de RUN : …": why `timeline` stopped early.
QString pcStopText(const PcTimeline& timeline);

// Runs the interpreter over the program up to `horizonMs`. Once a pass repeats, later passes
// are laid out from the first one, unless `stopAtLoop`. ATTENDRE and SI read the inputs from
// `pins` (times from RUN); without it, every input reads editor::kInputRestLevel.
PcTimeline pcTimeline(QStringView programText, const runner::RunSettings& settings,
                      const QLocale& locale, double horizonMs, bool stopAtLoop = false,
                      const runner::PinScript* pins = nullptr);
// The same from the run tables that RUN builds of the text, the run holding to the servos'
// limits of `servos`.
PcTimeline pcTimeline(runner::RunTables tables, const runner::RunSettings& settings,
                      const QLocale& locale, double horizonMs, bool stopAtLoop = false,
                      const common::ServoTable& servos = {},
                      const runner::PinScript* pins = nullptr);

} // namespace movaldo::checks
