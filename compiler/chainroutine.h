// SPDX-License-Identifier: GPL-3.0-or-later
// The chain routine that images with a RAMP chain carry: one servo's RAMP lines one after the
// other, read from a table of two words a line, each played as the ramp routine plays a
// one-member group. Its words, where they sit, the registers it reuses and its timing.
//
// A chain of lines (n steps to target p) is written as
//     MOVLW table & 0xFF; MOVWF kChainTableLow; MOVLW table >> 8; MOVWF kChainTableHigh;
//     MOVLW block; GOTO kChainEntry
// then the table, from the word after that GOTO:
//     RETLW 256 - n; RETLW p        (per line, 1 <= n <= 255)
//     RETLW 0                       (after the last line)
// The routine leaves by a computed jump to the word after the table: entered by GOTO, it
// takes no stack level of its own.
#pragma once

#include "compiler/ramproutine.h"

#include <cstdint>
#include <vector>

namespace movaldo::compiler {

// Registers: a one-member group leaves list slots 1 to 3 unused; slot 0 holds the block,
// where the member entry writes it anyway.
inline constexpr int kChainBlock = kRampList;         // the servo's block
inline constexpr int kChainTableLow = kRampList + 1;  // the next table word, low byte
inline constexpr int kChainTableHigh = kRampList + 2; // and its high byte (PCLATH)
inline constexpr int kChainMaxSteps = 255;            // n as the table holds it: 256 - n
// The levels a chain takes: the ramp routine's steps and the frame routine.
inline constexpr int kChainStackUse = kRampStackUse;

// The chain routine's timing in instruction cycles, measured on its own words and the ramp
// routine's; like theirs, it does not depend on the data.
struct ChainTiming {
    int entryToFirstFrame = 0; // the GOTO into the routine to the first frame routine CALL
    // Frame routine CALL to the next one within a line: from step 1, and from a later step.
    int firstStep = 0;
    int step = 0;
    // The last frame routine CALL of a line to the next line's first one, when that line
    // had more than one step and when it had one.
    int lineToLine = 0;
    int lineToLineFirstStep = 0;
    // The same to the first word after the table.
    int lastToExit = 0;
    int lastToExitFirstStep = 0;
};

struct ChainRoutine {
    std::vector<std::uint16_t> words; // from `start` up to the ramp routine's tail
    int start = 0;
    int entry = 0;
    ChainTiming timing;
};

// Assembled, and its timing measured, once.
const ChainRoutine& chainRoutine();

// 256 - n, as the table holds a line of n steps.
constexpr int chainStepsWord(int steps)
{
    return 256 - steps;
}

} // namespace movaldo::compiler
