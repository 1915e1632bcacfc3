// SPDX-License-Identifier: GPL-3.0-or-later
// The chain routine, written with the opcode table: it reads a line's two words by computed
// jumps into the table, then calls the ramp routine's entries as a one-member group's words
// would; step 1's wait is shortened by what that costs, so that the lines keep the timing
// they have as plain groups.
#include "compiler/chainroutine.h"

#include "compiler/picassembler.h"
#include "compiler/picemulator.h"
#include "compiler/picinstructions.h"

namespace movaldo::compiler {

namespace {

constexpr int kStatus = kStatusRegister;
constexpr int kZ = kStatusZero;
constexpr int kW = 0;
constexpr int kF = kToFile;

// A line costs the chain 30 cycles more than a group's words before its first frame: step 1
// waits 10 passes of 3 cycles less than the ramp routine's 23.
constexpr int kFirstStepPadPasses = 13;

PicAssembler program()
{
    const RampRoutine& ramp = rampRoutine();
    PicAssembler a;
    a.label("chain"); // W = the servo's block, the table's address in its registers
    a.op(kMovwf, kChainBlock);
    a.label("next");
    a.jump(kCall, "fetch");
    a.op(kIorlw, 0);
    a.op(kNop); // a line's cost a whole number of passes
    a.op(kBtfsc, kStatus | kZ << 7);
    a.jump(kGoto, "fetch"); // 0 ends the table: on to the word after it
    a.op(kMovwf, kRampNegLow);
    a.jump(kCall, "fetch");
    a.op(kMovwf, kRampTarget);
    a.op(kMovlw, 0xFF); // (65536 - n) >> 8 for n < 256
    a.op(kCall, ramp.groupEntry);
    a.op(kMovf, kChainBlock | kW);
    a.op(kCall, ramp.memberEntry);
    a.op(kMovlw, kFirstStepPadPasses);
    a.op(kMovwf, kRampPad);
    a.op(kCall, ramp.stepsEntry);
    a.jump(kGoto, "next");
    // The table word the registers point at, and they move on to the next one.
    a.label("fetch");
    a.op(kMovf, kChainTableHigh | kW);
    a.op(kMovwf, kPclathRegister);
    a.op(kMovf, kChainTableLow | kW);
    a.op(kIncf, kChainTableLow | kF);
    a.op(kBtfsc, kStatus | kZ << 7);
    a.op(kIncf, kChainTableHigh | kF);
    a.op(kMovwf, kPclRegister);
    return a;
}

struct Line {
    int steps = 1;
    int target = 4;
};

// Runs a chain of `lines` from a table at word 0x200, the servo's start known.
PicEmulator runChain(const ChainRoutine& chain, const std::vector<Line>& lines)
{
    const RampRoutine& ramp = rampRoutine();
    PicEmulator chip;
    chip.load(kRampHeadStart, ramp.head);
    chip.load(ramp.tailStart, ramp.tail);
    chip.load(chain.start, chain.words);
    std::vector<std::uint16_t> table;
    for (const Line& l : lines)
        table.insert(table.end(),
                     {encode(kRetlw, chainStepsWord(l.steps)), encode(kRetlw, l.target)});
    table.push_back(encode(kRetlw, 0));
    constexpr int kTable = 0x200;
    chip.load(kTable, table);
    const int block = kRampBlocks[0];
    chip.ram[std::size_t(block + kBlockAddress)] = 1;
    chip.ram[std::size_t(block + kBlockPosition)] = 100;
    chip.ram[kChainTableLow] = kTable & 0xFF;
    chip.ram[kChainTableHigh] = kTable >> 8;
    chip.jump(chain.entry, block);
    if (chip.pc != kTable + int(table.size()))
        chip.fault = true;
    return chip;
}

ChainTiming measure(const ChainRoutine& chain)
{
    ChainTiming t;
    const PicEmulator a = runChain(chain, {{3, 200}, {1, 50}, {2, 90}});
    const PicEmulator b = runChain(chain, {{2, 200}, {1, 50}});
    if (a.fault || b.fault || a.frames.size() != 6 || b.frames.size() != 3)
        return t;
    const auto at = [](const PicEmulator& chip, std::size_t i) { return chip.frames[i].callCycle; };
    t.entryToFirstFrame = int(at(a, 0));
    t.firstStep = int(at(a, 1) - at(a, 0));
    t.step = int(at(a, 2) - at(a, 1));
    t.lineToLine = int(at(a, 3) - at(a, 2));
    t.lineToLineFirstStep = int(at(a, 4) - at(a, 3));
    t.lastToExit = int(a.cycles - at(a, 5));
    t.lastToExitFirstStep = int(b.cycles - at(b, 2));
    return t;
}

} // namespace

const ChainRoutine& chainRoutine()
{
    static const ChainRoutine routine = [] {
        const PicAssembler a = program();
        ChainRoutine r;
        r.start = rampRoutine().tailStart - int(a.size());
        r.words = a.words([&](std::size_t i) { return r.start + int(i); });
        r.entry = r.start + int(a.indexOf("chain"));
        r.timing = measure(r);
        return r;
    }();
    return routine;
}

} // namespace movaldo::compiler
