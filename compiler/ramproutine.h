// SPDX-License-Identifier: GPL-3.0-or-later
// The ramp routine that images with RAMP lines carry: its words, where they sit, the RAM it
// keeps its state in, and how long each of its entries takes on the chip.
//
// A group of k RAMP lines is written as
//     MOVLW (65536 - n) & 0xFF; MOVWF kRampNegLow; MOVLW (65536 - n) >> 8; CALL kRampGroupEntry
// then, per member in line order,
//     MOVLW target; MOVWF kRampTarget; MOVLW its block; CALL kRampMemberEntry
// with kRampLastEntry for the last member, which plays the n steps before it returns.
//
// Each servo that some RAMP moves owns a block of seven registers for the whole run: its
// start lives there as `v XOR sign` (0 = unknown), so a servo line to it also writes it.
#pragma once

#include "compiler/firmware.h"

#include <array>
#include <cstdint>
#include <vector>

namespace movaldo::compiler {

// The routine begins right after the firmware rows; what does not fit below word 0x100 sits
// just below the calibration word, so that the generated code keeps its place at 0x100.
inline constexpr int kRampHeadStart = 0x0C0;
inline constexpr int kRampHeadWords = kCodeStartWord - kRampHeadStart; // 64

// Registers the generated words write before calling the routine.
inline constexpr int kRampNegLow = 0x21;  // (65536 - n) & 0xFF
inline constexpr int kRampNegHigh = 0x22; // (65536 - n) >> 8, from W at the group entry
inline constexpr int kRampTarget = 0x28;  // the member's target position
// The routine's own registers.
inline constexpr int kRampListEnd = 0x29;
inline constexpr int kRampListWalk = 0x2A;
inline constexpr int kRampStepsLow = 0x2B; // counts up from 65536 - n to 0
inline constexpr int kRampStepsHigh = 0x2C;
inline constexpr int kRampTemp = 0x2D;
inline constexpr int kRampDivisorComplement = 0x2E; // 256 - n when n < 256, else 0
inline constexpr int kRampRemainder = 0x38;
inline constexpr int kRampCount = 0x39;
inline constexpr int kRampPad = 0x5E;
// The group's members in line order: their blocks' addresses.
inline constexpr int kRampList = 0x24;

// One block per servo that RAMP moves; the chip has RAM for four.
inline constexpr int kRampBlockSize = 7;
inline constexpr std::array<int, 4> kRampBlocks = {0x42, 0x49, 0x50, 0x57};
inline constexpr int kRampMaxServos = int(kRampBlocks.size());
inline constexpr int kRampMaxGroup = kRampMaxServos;
// Offsets in a block.
inline constexpr int kBlockRemainder = 0; // |d| mod n
inline constexpr int kBlockAccLow = 1;    // remainder sum, kept as 65536 - n + e
inline constexpr int kBlockAccHigh = 2;   // 0 only in the step that carries
inline constexpr int kBlockQuotient = 3;  // |d| / n
inline constexpr int kBlockPosition = 4;  // position XOR sign
inline constexpr int kBlockSign = 5;      // 0xFF when the servo moves down
inline constexpr int kBlockAddress = 6;   // card * 8 + servo, written at power-up
inline constexpr int kRampStackUse = 4;   // the call in, then the frame routine's three

// The routine's timing in instruction cycles, measured on its own words. It does not depend on
// the data: positions, starts and targets only change what is sent.
struct RampTiming {
    int groupCall = 0;  // CALL of the group entry to the end of its return
    int memberCall = 0; // the same for a member that is not the last
    // The last member's CALL to its first frame routine CALL: its setup, then the first step.
    int lastToFirstFrame = 0;
    // Frame routine CALL to the next one: within a step, and from a step's last member to
    // the next step's first; in step 1 the wait is shorter by the setup's length.
    int memberFirstStep = 0;
    int stepEndFirstStep = 0;
    int member = 0;
    int stepEnd = 0;
    // The last frame routine CALL to the end of the return, when that is step 1 and after.
    int lastFrameToReturnFirstStep = 0;
    int lastFrameToReturn = 0;
};

struct RampRoutine {
    std::vector<std::uint16_t> head; // from kRampHeadStart, exactly kRampHeadWords
    std::vector<std::uint16_t> tail; // from tailStart up to word 0x3FE
    int tailStart = 0;
    int groupEntry = 0;
    int memberEntry = 0;
    int lastEntry = 0;
    int stepsEntry = 0; // the last member's steps, right after its setup (the chain calls it)
    RampTiming timing;
    int words() const { return int(head.size() + tail.size()); }
};

// Assembled, and its timing measured, once.
const RampRoutine& rampRoutine();

} // namespace movaldo::compiler
