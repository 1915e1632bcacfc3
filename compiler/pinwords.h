// SPDX-License-Identifier: GPL-3.0-or-later
// The chip's words for the pin statements and for the pins' power-up, the registers they use
// and how long each takes, so that the code generator and the chip timeline agree.
#pragma once

#include "editor/pinline.h"

#include <array>
#include <cstdint>
#include <vector>

namespace movaldo::compiler {

// Special registers (bank 1 ones by their address in bank 1).
inline constexpr int kGpioRegister = 0x05;
inline constexpr int kCmconRegister = 0x19;
inline constexpr int kOptionRegister = 0x81;
inline constexpr int kTrisioRegister = 0x85;
inline constexpr int kWpuRegister = 0x95;
inline constexpr int kAnselRegister = 0x9F;
inline constexpr int kStatusBank1 = 5;      // RP0
inline constexpr int kOptionPullUpsOff = 7; // GPPU, 1 = weak pull-ups off

// The counters reuse the ramp routine's step counter and temporary: both are set afresh by
// each group before use, and no pin statement runs inside a group or a chain.
inline constexpr int kPinCountLow = 0x2B;  // IMPULSION: ms left, low byte; ATTENDRE: passes
inline constexpr int kPinCountHigh = 0x2C; // IMPULSION: ms left, high byte
inline constexpr int kPinPad = 0x2D;       // the inner wait of a pass

// ATTENDRE: passes of kWaitPassCycles, each reading the pin once; kWaitPasses passes that all
// read the level in a row (20 ms) end it.
inline constexpr int kWaitPassCycles = 100;
inline constexpr int kWaitPasses = editor::kDebounceMs * 1000 / kWaitPassCycles; // 200
inline constexpr int kWaitSetupCycles = 2;  // before the first pass
inline constexpr int kWaitSampleCycle = 95; // the pin's reading in a pass, from its start
inline constexpr int kWaitExitCycles = 4;   // from the last reading to the next line
inline constexpr int kWaitWords = 11;
// SI: the pin read by its first word, 3 cycles whatever it reads.
inline constexpr int kIfCycles = 3;
inline constexpr int kIfWords = 3;
inline constexpr int kIfGotoOffset = 1; // the word that jumps to the label
// SORTIE: one BSF or BCF. An output's change is counted, as a frame's start bit is, at the
// cycle of the instruction that makes it.
inline constexpr int kOutputCycles = 1;
inline constexpr int kOutputWords = 1;
// IMPULSION: the pin changes kPulseLeadCycles after the first word, then again 1000 cycles a
// millisecond later, one cycle before the next line.
inline constexpr int kPulseLeadCycles = 4;
inline constexpr int kPulseMsCycles = 1000;
inline constexpr int kPulseWords = 20;

// The words of one statement whose first word sits at `address`. SI's jump is the caller's:
// its word at kIfGotoOffset is left 0.
std::vector<std::uint16_t> pinStatementWords(const editor::PinLine& pin, int address);

// The power-up words: the pins digital, the inputs' weak pull-ups, each output's latch at its
// rest level before its pin drives. Empty when no pin is used.
std::vector<std::uint16_t>
pinPowerUpWords(const std::array<editor::PinDirection, editor::kPinCount>& direction,
                const std::array<int, editor::kPinCount>& restLevel);

// Cycles a statement takes, SI and IMPULSION only (ATTENDRE depends on the pin).
std::int64_t pinStatementCycles(const editor::PinLine& pin);

} // namespace movaldo::compiler
