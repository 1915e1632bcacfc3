// SPDX-License-Identifier: GPL-3.0-or-later
// The chip timeline: the frames that a PIC12F675 burned with the image sends on GP0 and the
// cycle at which each begins, worked out from the generated code words and the firmware's
// timing, up to the first thing the chip would do that cannot be foretold.
#pragma once

#include "compiler/codegenerator.h"

#include <array>
#include <cstdint>
#include <optional>
#include <QString>
#include <QtGlobal>
#include <vector>

namespace movaldo::compiler {

inline constexpr qint64 kCyclesPerSecond = 1000000; // 4 MHz clock, 4 clocks a cycle

struct ChipFrame {
    qint64 statementCycle = 0;           // since reset: the servo statement's first word begins
    qint64 startCycle = 0;               // since reset: the first start bit begins on GP0
    std::array<std::uint8_t, 4> bytes{}; // 255, card, servo, position, as the chip sends them
    int line = 0;                        // 1-based line of the servo statement
    // A RAMP step after the first of a member whose start was known: the servo moves on from
    // the step before.
    bool rampSlope = false;

    int card() const { return bytes[1]; }
    int servo() const { return bytes[2]; }
    int position() const { return bytes[3]; }
};

// A SON line as the chip meets it: it takes no word and no time, so it comes when the chip
// reaches the word after it.
struct ChipSound {
    qint64 cycle = 0; // since reset
    int line = 0;     // 1-based
};

// An input's change in a script: from `cycle` (since power-up, 1 µs each: a time in ms is
// 1000 of them) on, `pin` (1-5) reads `level`: an instruction that reads the pin at that cycle
// sees it.
struct ChipInputChange {
    int pin = 0;
    int level = 0;
    qint64 cycle = 0;
};
// Before its first change an input reads its pull-up's level, as a script on the PC does
// (runner/pinsource).
inline constexpr int kInputRestLevel = editor::kInputRestLevel;

// An output pin taking a level (SORTIE, an IMPULSION's two edges), at the cycle of the
// instruction that changes it, as a frame's start bit is counted.
struct ChipPinEvent {
    qint64 cycle = 0; // since reset
    int pin = 0;
    int level = 0;
    int line = 0; // 1-based
};

enum class ChipStopKind {
    Horizon,           // the timeline reached the time asked for; the chip goes on
    StackOverflow,     // a ninth level on the 8-level stack overwrites the oldest return
    ReturnWithoutCall, // RETURN with no pending CALL pops a stale return address
    PastEnd,           // the chip runs on past the last generated word (see ChipPastEnd)
    SilentLoop,        // a loop that sends nothing and never ends: nothing more will come
    UnknownWord,       // a word the generator does not write between statements
    WorkLimit,         // the analysis gave up: too many instructions, states or frames
    Waiting,           // an ATTENDRE that no later input change satisfies
};

// What one timeline may cost, whatever the program: a few hundred milliseconds and some tens
// of megabytes at most. A pass that needs more (nested procedures that run the innermost
// line billions of times) is not worth foretelling step by step.
inline constexpr qint64 kMaxChipSteps = 2000000;    // instructions, a firmware routine as one
inline constexpr qsizetype kMaxChipStates = 100000; // places and pending CALLs remembered
inline constexpr qsizetype kMaxChipFrames = 1000000;

// Which bound a WorkLimit stop reached.
enum class ChipLimit { Steps, States, Frames };

// What a PastEnd stop runs into.
enum class ChipPastEnd {
    BlankWords,      // words the image leaves unwritten
    RampRoutine,     // the code fills its room: the ramp routine's second half follows
    ChainRoutine,    // the same in an image with a RAMP chain: the chain routine follows
    CalibrationWord, // the code fills its room: the calibration RETLW at 0x3FF follows
};

struct ChipStop {
    ChipStopKind kind = ChipStopKind::Horizon;
    ChipLimit limit = ChipLimit::Steps;            // WorkLimit only
    ChipPastEnd pastEnd = ChipPastEnd::BlankWords; // PastEnd only
    int line = 0;     // 1-based program line of the statement where it happens; 0 for none
    qint64 cycle = 0; // since reset
    int depth = 0;    // stack levels in use, the firmware's own included (StackOverflow: 9)
    qint64 steps = 0; // instructions run (WorkLimit: the bound that was reached)
    int pin = 0;      // Waiting: the pin and the level waited for
    int level = 0;
};

// Once the chip comes back to the same place with the same pending CALLs it repeats itself.
struct ChipLoop {
    qint64 startCycle = 0;    // the first pass begins (since reset)
    qint64 periodCycles = 0;  // one pass
    qsizetype firstFrame = 0; // index of the first frame of the first pass
    qsizetype framesPerPass = 0;
    qsizetype firstSound = 0; // the same for the SON lines
    qsizetype soundsPerPass = 0;
    qsizetype firstPinEvent = 0; // the same for the outputs' changes
    qsizetype pinEventsPerPass = 0;
    int line = 0; // the GOTO that closes the loop
};

struct ChipTimeline {
    bool sortieInversee = true; // the polarity the frames go out with
    std::vector<ChipFrame> frames;
    std::vector<ChipSound> sounds;       // in time order
    std::vector<ChipPinEvent> pinEvents; // in time order
    ChipStop stop;
    std::optional<ChipLoop> loop;
    int maxStackDepth = 0; // deepest level reached, the firmware's own use included
    int maxStackLine = 0;  // the line at which it was first reached
    qint64 horizonCycles = 0;

    // "Sortie Inversée" ticked: GP0 is low from start-up, so the very first start bit (low)
    // makes no edge and a card may not see the first frame.
    bool firstStartBitWithoutEdge() const { return sortieInversee && !frames.empty(); }
};

// The words of the records, from word 0x100 on (the records follow each other without gaps;
// an unpatched "**" reads 0, as the checksum counts it).
std::vector<std::uint16_t> codeWords(QStringView records);

// Runs the code words of `code` as the chip would, from reset to `horizonCycles` (or the
// first stop before it), "Sortie Inversée" as `sortieInversee`. Once the run repeats, the
// later passes are laid out from the first one, unless `stopAtLoop`. The inputs change as
// `inputs` says (in any order); a run repeats only once no change is left to come.
ChipTimeline chipTimeline(const GeneratedCode& code, bool sortieInversee, qint64 horizonCycles,
                          bool stopAtLoop = false, const std::vector<ChipInputChange>& inputs = {});

// The French text of a stop, without its line ("la pile de la puce déborde…", "analyse
// arrêtée après…"); empty for Horizon.
QString chipStopText(const ChipStop& stop);

} // namespace movaldo::compiler
