// SPDX-License-Identifier: GPL-3.0-or-later
// The ramp routine, written with the opcode table: a group entry that takes n, a member entry
// that divides the member's distance by n, and the step loop that sends one frame per member
// per step, each step of the same length whatever the data.
#include "compiler/ramproutine.h"

#include "compiler/picassembler.h"
#include "compiler/picemulator.h"
#include "compiler/picinstructions.h"

namespace movaldo::compiler {

namespace {

constexpr int kStatus = kStatusRegister;
constexpr int kC = kStatusCarry;
constexpr int kZ = kStatusZero;
constexpr int kW = 0;       // FileDest: the result to W
constexpr int kF = kToFile; // FileDest: the result back to the register

// Waits of the step loop, in passes of 3 cycles: a frame every 16 666 cycles, and in step 1
// 99 cycles less a member, two thirds of the 147 its setup took before the first frame: so
// the group, measured from frame to frame as from its first word to the next line's, stays
// within 1 % of the PC's even when it is a single step.
constexpr int kPadPasses = 56;
constexpr int kFirstStepPadPasses = 23;

// The routine laid out in two places: below word 0x100 as far as it fits, the rest just below
// the calibration word.
RampRoutine place(const PicAssembler& a)
{
    // The head ends with a GOTO to the tail; never right after a skip, which would skip it.
    std::size_t split = kRampHeadWords - 1;
    while (split > 0 && a.isSkip(split - 1))
        --split;
    const int tailWords = int(a.size() - split);
    RampRoutine routine;
    routine.tailStart = kCalibrationWord - tailWords;
    const auto address = [&](std::size_t i) {
        return i < split ? kRampHeadStart + int(i) : routine.tailStart + int(i - split);
    };
    const std::vector<std::uint16_t> words = a.words(address);
    routine.head.assign(words.begin(), words.begin() + std::ptrdiff_t(split));
    routine.tail.assign(words.begin() + std::ptrdiff_t(split), words.end());
    while (routine.head.size() + 1 < std::size_t(kRampHeadWords))
        routine.head.push_back(encode(kNop, 0));
    routine.head.push_back(encode(kGoto, routine.tailStart));
    routine.groupEntry = address(a.indexOf("group"));
    routine.memberEntry = address(a.indexOf("member"));
    routine.lastEntry = address(a.indexOf("last"));
    routine.stepsEntry = address(a.indexOf("steps"));
    return routine;
}

RampRoutine assemble()
{
    PicAssembler a;
    const int fsr = kFsrRegister;
    const int indf = kIndfRegister;

    // Group entry, W = (65536 - n) >> 8, the low byte already in its register.
    a.label("group");
    a.op(kMovwf, kRampNegHigh);
    a.op(kMovwf, kRampStepsHigh);
    a.op(kMovf, kRampNegLow | kW);
    a.op(kMovwf, kRampStepsLow);
    a.op(kMovlw, kRampList);
    a.op(kMovwf, kRampListEnd);
    // n < 256: the division adds 256 - n to compare with n; else nothing reaches n.
    a.op(kComf, kRampNegHigh | kW);
    a.op(kMovlw, 0);
    a.op(kBtfsc, kStatus | kZ << 7);
    a.op(kMovf, kRampNegLow | kW);
    a.op(kMovwf, kRampDivisorComplement);
    a.op(kRetlw, 0);

    // The last member: its setup, then the steps.
    a.label("last");
    a.jump(kCall, "member");

    a.label("steps");
    a.op(kMovlw, kRampList);
    a.op(kMovwf, kRampListWalk);
    a.label("next member");
    a.op(kMovf, kRampListWalk | kW);
    a.op(kMovwf, fsr);
    a.op(kMovf, indf | kW);
    a.op(kMovwf, fsr); // the block, at its remainder
    // e += r over 16 bits: the high byte turns 0 exactly when e reaches n.
    a.op(kMovf, indf | kW);
    a.op(kIncf, fsr | kF);
    a.op(kAddwf, indf | kF);
    a.op(kIncf, fsr | kF);
    a.op(kBtfsc, kStatus | kC << 7);
    a.op(kIncf, indf | kF);
    // Then e -= n: add 65536 - n, low byte first.
    a.op(kMovf, kRampNegLow | kW);
    a.op(kBtfsc, indf | 7 << 7);
    a.op(kMovlw, 0);
    a.op(kDecf, fsr | kF);
    a.op(kAddwf, indf | kF);
    a.op(kIncf, fsr | kF);
    a.op(kMovf, indf | kW);
    a.op(kMovwf, kRampTemp); // bit 7 clear: this step carries
    a.op(kMovf, kRampNegHigh | kW);
    a.op(kBtfsc, kRampTemp | 7 << 7);
    a.op(kMovlw, 0);
    a.op(kBtfsc, kStatus | kC << 7);
    a.op(kAddlw, 1);
    a.op(kAddwf, indf | kF);
    // position += q, and 1 more when it carries.
    a.op(kIncf, fsr | kF);
    a.op(kMovf, indf | kW);
    a.op(kBtfss, kRampTemp | 7 << 7);
    a.op(kAddlw, 1);
    a.op(kIncf, fsr | kF);
    a.op(kAddwf, indf | kF);
    a.op(kMovf, indf | kW);
    a.op(kIncf, fsr | kF);
    a.op(kXorwf, indf | kW); // undo the mirror of a move down
    a.op(kMovwf, kPositionRegister);
    a.op(kIncf, fsr | kF);
    a.op(kMovf, indf | kW);
    a.op(kCall, kFrameEntry);
    a.op(kMovf, kRampPad | kW);
    a.op(kMovwf, kRampCount);
    a.label("pad");
    a.op(kDecfsz, kRampCount | kF);
    a.jump(kGoto, "pad");
    a.op(kIncf, kRampListWalk | kF);
    a.op(kMovf, kRampListWalk | kW);
    a.op(kXorwf, kRampListEnd | kW);
    a.op(kBtfss, kStatus | kZ << 7);
    a.jump(kGoto, "next member");
    a.op(kMovlw, kPadPasses);
    a.op(kMovwf, kRampPad);
    a.op(kIncf, kRampStepsLow | kF);
    a.op(kBtfsc, kStatus | kZ << 7);
    a.op(kIncf, kRampStepsHigh | kF);
    a.op(kMovf, kRampStepsLow | kW);
    a.op(kIorwf, kRampStepsHigh | kW);
    a.op(kBtfss, kStatus | kZ << 7);
    a.jump(kGoto, "steps");
    a.op(kRetlw, 0);

    // Member entry, W = its block, the target in its register: the block gets the list's next
    // place, the start (target when unknown), the direction, and |d| / n in a fixed time.
    a.label("member");
    a.op(kMovwf, kRampTemp);
    a.op(kMovf, kRampListEnd | kW);
    a.op(kMovwf, fsr);
    a.op(kMovf, kRampTemp | kW);
    a.op(kMovwf, indf);
    a.op(kIncf, kRampListEnd | kF);
    a.op(kAddlw, kBlockPosition);
    a.op(kMovwf, fsr);
    a.op(kMovf, indf | kW);
    a.op(kIncf, fsr | kF);
    a.op(kXorwf, indf | kW); // the start; 0 when unknown
    a.op(kBtfsc, kStatus | kZ << 7);
    a.op(kMovf, kRampTarget | kW);
    a.op(kMovwf, kRampTemp);
    a.op(kMovf, kRampTarget | kW);
    a.op(kSubwf, kRampTemp | kW); // start - target: no borrow when moving down
    a.op(kClrf, indf);
    a.op(kBtfsc, kStatus | kC << 7);
    a.op(kDecf, indf | kF);
    // Mirror a move down (XOR 0xFF) so that every move counts up.
    a.op(kMovf, indf | kW);
    a.op(kXorwf, kRampTemp | kF);
    a.op(kXorwf, kRampTarget | kF);
    a.op(kDecf, fsr | kF);
    a.op(kMovf, kRampTemp | kW);
    a.op(kMovwf, indf);
    a.op(kSubwf, kRampTarget | kF); // |d|
    // Restoring division by n, eight passes of the same length.
    a.op(kClrf, kRampRemainder);
    a.op(kMovlw, 8);
    a.op(kMovwf, kRampCount);
    a.label("divide");
    a.op(kRlf, kRampTarget | kF);
    a.op(kRlf, kRampRemainder | kF);
    a.op(kRlf, kRampTemp | kF);
    a.op(kMovf, kRampDivisorComplement | kW);
    a.op(kAddwf, kRampRemainder | kW);
    a.op(kBtfsc, kRampTemp | 0 << 7);
    a.op(kBsf, kStatus | kC << 7);
    a.op(kBtfsc, kStatus | kC << 7);
    a.op(kMovwf, kRampRemainder);
    a.op(kDecfsz, kRampCount | kF);
    a.jump(kGoto, "divide");
    a.op(kRlf, kRampTarget | kF);
    a.op(kDecf, fsr | kF);
    a.op(kMovf, kRampTarget | kW);
    a.op(kMovwf, indf); // quotient
    a.op(kDecf, fsr | kF);
    a.op(kMovf, kRampNegHigh | kW);
    a.op(kMovwf, indf);
    a.op(kDecf, fsr | kF);
    a.op(kMovf, kRampNegLow | kW);
    a.op(kMovwf, indf); // e = 0
    a.op(kDecf, fsr | kF);
    a.op(kMovf, kRampRemainder | kW);
    a.op(kMovwf, indf);
    a.op(kMovlw, kFirstStepPadPasses);
    a.op(kMovwf, kRampPad);
    a.op(kRetlw, 0);

    return place(a);
}

// Runs a group of two members over `steps` steps and reads the routine's timing from it.
RampTiming measure(const RampRoutine& routine, int steps)
{
    PicEmulator chip;
    chip.load(kRampHeadStart, routine.head);
    chip.load(routine.tailStart, routine.tail);
    for (int block : {kRampBlocks[0], kRampBlocks[1]})
        chip.ram[std::size_t(block + kBlockAddress)] = 1;
    const int negN = 65536 - steps;
    chip.ram[kRampNegLow] = std::uint8_t(negN & 0xFF);
    RampTiming t;
    std::int64_t before = chip.cycles;
    chip.call(routine.groupEntry, negN >> 8);
    t.groupCall = int(chip.cycles - before);
    chip.ram[kRampTarget] = 100;
    before = chip.cycles;
    chip.call(routine.memberEntry, kRampBlocks[0]);
    t.memberCall = int(chip.cycles - before);
    chip.ram[kRampTarget] = 200;
    before = chip.cycles;
    chip.call(routine.lastEntry, kRampBlocks[1]);
    const std::vector<EmulatedFrame>& f = chip.frames;
    if (chip.fault || f.size() != std::size_t(2 * steps))
        return t;
    t.lastFrameToReturnFirstStep = t.lastFrameToReturn = int(chip.cycles - f.back().callCycle);
    if (steps == 1)
        return t;
    t.lastToFirstFrame = int(f[0].callCycle - before);
    t.memberFirstStep = int(f[1].callCycle - f[0].callCycle);
    t.stepEndFirstStep = int(f[2].callCycle - f[1].callCycle);
    t.member = int(f[3].callCycle - f[2].callCycle);
    t.stepEnd = int(f[4].callCycle - f[3].callCycle);
    return t;
}

} // namespace

const RampRoutine& rampRoutine()
{
    static const RampRoutine routine = [] {
        RampRoutine r = assemble();
        r.timing = measure(r, 3);
        r.timing.lastFrameToReturnFirstStep = measure(r, 1).lastFrameToReturnFirstStep;
        return r;
    }();
    return routine;
}

} // namespace movaldo::compiler
