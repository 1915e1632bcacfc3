// SPDX-License-Identifier: GPL-3.0-or-later
// The ramp routine, written with the opcode table: a group entry that takes n, a member entry
// that divides the member's distance by n, and the step loop that sends one frame per member
// per step, each step of the same length whatever the data.
#include "compiler/ramproutine.h"

#include "compiler/picemulator.h"
#include "compiler/picinstructions.h"

#include <map>
#include <string>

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

// A program of words with labels, laid out in two places: below word 0x100 as far as it
// fits, the rest just below the calibration word.
class Assembler {
public:
    void label(const std::string& name) { m_labels[name] = int(m_items.size()); }
    void op(const PicInstruction& in, int operand = 0) { m_items.push_back({&in, operand, {}}); }
    void jump(const PicInstruction& in, const std::string& target)
    {
        m_items.push_back({&in, 0, target});
    }

    RampRoutine place()
    {
        // The head ends with a GOTO to the tail; never right after a skip, which would skip it.
        std::size_t split = kRampHeadWords - 1;
        while (split > 0 && isSkip(m_items[split - 1]))
            --split;
        const int tailWords = int(m_items.size() - split);
        RampRoutine routine;
        routine.tailStart = kCalibrationWord - tailWords;
        std::vector<int> address(m_items.size());
        for (std::size_t i = 0; i < m_items.size(); ++i)
            address[i] = i < split ? kRampHeadStart + int(i) : routine.tailStart + int(i - split);
        const auto resolve = [&](const Item& item) {
            if (item.target.empty())
                return item.operand;
            return address[std::size_t(m_labels.at(item.target))];
        };
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            const std::uint16_t word = encode(*m_items[i].in, resolve(m_items[i]));
            (i < split ? routine.head : routine.tail).push_back(word);
        }
        while (routine.head.size() + 1 < std::size_t(kRampHeadWords))
            routine.head.push_back(encode(kNop, 0));
        routine.head.push_back(encode(kGoto, routine.tailStart));
        routine.groupEntry = address[std::size_t(m_labels.at("group"))];
        routine.memberEntry = address[std::size_t(m_labels.at("member"))];
        routine.lastEntry = address[std::size_t(m_labels.at("last"))];
        return routine;
    }

private:
    struct Item {
        const PicInstruction* in;
        int operand;
        std::string target;
    };
    static bool isSkip(const Item& item)
    {
        return item.in == &kBtfsc || item.in == &kBtfss || item.in == &kDecfsz;
    }
    std::vector<Item> m_items;
    std::map<std::string, int> m_labels;
};

RampRoutine assemble()
{
    Assembler a;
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

    return a.place();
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
