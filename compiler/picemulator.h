// SPDX-License-Identifier: GPL-3.0-or-later
// A small PIC mid-range core for the instructions of picinstructions.h: RAM, W, STATUS, FSR,
// the 8-level stack and the cycle count. The firmware's frame routine is not run but taken
// as one step of known length that notes what it would send. It measures the ramp and chain
// routines' timing and lets tests try them on any data.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace movaldo::compiler {

struct EmulatedFrame {
    std::int64_t callCycle = 0; // the frame routine's CALL begins
    int address = 0;            // W: card * 8 + servo
    int position = 0;           // the position register
    int tableWord = -1;         // the word the last computed jump (PCL written) landed on
};

class PicEmulator {
public:
    PicEmulator();

    std::array<std::uint16_t, 1024> program{};
    std::array<std::uint8_t, 128> ram{}; // bank 0; 0x00 INDF, 0x03 STATUS, 0x04 FSR
    int w = 0;
    int pc = 0;
    std::int64_t cycles = 0;
    std::vector<int> stack;
    std::vector<EmulatedFrame> frames;
    int lastJumpTarget = -1; // where the last computed jump went
    int maxDepth = 0;        // the deepest stack reached, the frame routine's levels included
    bool fault = false;      // a word it does not know, or a stack of more than 8

    // Loads `words` from word address `at`.
    void load(int at, const std::vector<std::uint16_t>& words);
    // Calls `target` with `w` as a CALL from nowhere and runs until it returns.
    void call(int target, int wValue);
    // Jumps to `target` with `w` as a GOTO and runs until a computed jump leaves at the same
    // stack level (a routine entered by GOTO that goes on where its registers say); `pc` is
    // then where it went.
    void jump(int target, int wValue);

private:
    void step();
    int read(int file) const;
    void write(int file, int value);
    void setZ(int value);
    bool m_jumped = false; // the last step wrote PCL
};

} // namespace movaldo::compiler
