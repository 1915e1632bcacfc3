// SPDX-License-Identifier: GPL-3.0-or-later
// The chip timeline: the code words run instruction by instruction, each firmware routine as
// one step of known length, and the repeating part of the run found and laid out to the end.
#include "compiler/chiptimeline.h"

#include "compiler/chainroutine.h"
#include "compiler/crc.h"
#include "compiler/firmware.h"
#include "compiler/picinstructions.h"
#include "compiler/pinwords.h"
#include "compiler/ramproutine.h"
#include "editor/programtext.h"
#include "editor/rampline.h"

#include <algorithm>
#include <limits>
#include <QLocale>
#include <unordered_map>

namespace movaldo::compiler {

namespace {

// In characters: 1 + 2 + 4 + 2. The data words begin at this offset.
constexpr int kRecordHeader = 9; // ":", count, address, type

// Units of a delay routine: W, 0 counting 256.
qint64 units(int w)
{
    const int k = w & 0xFF;
    return k == 0 ? 256 : k;
}

// Where the chip is, what it still has to return to and where its ramped servos start from:
// equal keys, equal futures (W, the position register and the routine's other registers are
// set afresh before they are used).
struct StateKey {
    // Bits 0-10 hold the program counter, 11-14 the number of pending CALLs, and from bit 15 the
    // four oldest return addresses follow, 11 bits each, up to bit 58.
    std::uint64_t low = 0;
    // The return addresses from the fifth on, 11 bits each.
    std::uint64_t high = 0;
    // One byte per ramp block, its start as startOf() gives it; it stays 0 when the code has no
    // ramps.
    std::uint32_t starts = 0;
    std::uint32_t outputs = 0; // the output pins' levels
    friend bool operator==(const StateKey&, const StateKey&) = default;
};

struct StateKeyHash {
    std::size_t operator()(const StateKey& key) const noexcept
    {
        // The output levels are shifted into the upper half so that they do not fall on the bits
        // of `starts`. A collision costs time but no wrong match, since the map compares the whole
        // key.
        return std::hash<std::uint64_t>()((key.low * 0x9E3779B97F4A7C15ULL ^ key.high) *
                                              0xC2B2AE3D27D4EB4FULL ^
                                          key.starts ^ std::uint64_t(key.outputs) << 32);
    }
};

// One member of the group being set up.
struct RampMember {
    int block = 0; // its RAM address
    int target = 0;
    // The line whose CALL added the member; its frames are reported under that line.
    int line = 0;
};

// The clock and the totals when a state was reached. The difference between two visits to the same
// state is what one pass of the loop takes and produces.
struct Visit {
    qint64 cycle = 0;
    qsizetype frames = 0;
    qsizetype sounds = 0;
    qsizetype pinEvents = 0;
    qsizetype inputChanges = 0; // the input changes made by then
};

using editor::PinKind;

// One input's changes, by cycle: (cycle, level).
using InputChanges = std::vector<std::pair<qint64, int>>;

// Plays one program once. step() runs one instruction or one whole routine, moving m_pc and
// m_cycle together, and send(), drive() and soundsAt() add what happens to m_timeline. The methods
// that return bool give false once stop() has written the reason, and the callers must pass that
// on at once. revisit(), called after each jump that can close a loop, spots a state seen before
// and lays out the repeats without running them. The object keeps references into the
// GeneratedCode, which must outlive it.
class ChipRun {
public:
    ChipRun(const GeneratedCode& code, bool sortieInversee, qint64 horizon, bool stopAtLoop,
            const std::vector<ChipInputChange>& inputs)
        : m_words(codeWords(code.records)), m_lines(code.wordLines), m_endLine(code.endLine),
          m_codeRoom(code.codeLimitWord - kCodeStartWord), m_stopAtLoop(stopAtLoop),
          m_ramps(code.ramps), m_chains(!code.chains.empty()), m_chainLines(code.chains),
          m_routine(rampRoutine()), m_soundLines(code.sounds), m_code(code)
    {
        m_timeline.sortieInversee = sortieInversee;
        m_timeline.horizonCycles = horizon;
        if (!code.pinStatements.empty()) {
            // The reverse table, from a word to the statement that begins there, lets step() look
            // it up in constant time. It stays empty without pin statements, and a statement
            // outside the words is left out.
            m_pinAt.assign(m_words.size(), -1);
            for (std::size_t k = 0; k < code.pinStatements.size(); ++k) {
                const qsizetype index = code.pinStatements[k].word - kCodeStartWord;
                if (index >= 0 && index < qsizetype(m_pinAt.size()))
                    m_pinAt[std::size_t(index)] = int(k);
            }
        }
        for (int pin = 0; pin < editor::kPinCount; ++pin) {
            // Bits of pins that are not outputs stay 0, here and in drive(), so they cannot make
            // two equal states look different.
            if (code.pinDirection[std::size_t(pin)] == editor::PinDirection::Output)
                m_outputs |= std::uint32_t(code.pinRestLevel[std::size_t(pin)] & 1) << pin;
        }
        for (const ChipInputChange& c : inputs) {
            // Changes for a pin that does not exist or with a cycle out of range are dropped. The
            // upper bound leaves room for the sums that waitEnd() makes with these cycles.
            if (c.pin < 0 || c.pin >= editor::kPinCount || c.cycle < 0 ||
                c.cycle > std::numeric_limits<qint64>::max() / 4)
                continue;
            m_inputs[std::size_t(c.pin)].push_back({c.cycle, c.level ? 1 : 0});
            m_changeCycles.push_back(c.cycle);
        }
        // The sort must be stable: of two changes of a pin at the same cycle, the one given last
        // is what levelAt() reads.
        for (InputChanges& changes : m_inputs)
            std::stable_sort(changes.begin(), changes.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
        // Sorted over all pins together, because inputChangesBy() searches it by halves and
        // skipPasses() takes the next change by its index.
        std::sort(m_changeCycles.begin(), m_changeCycles.end());
    }

    ChipTimeline run()
    {
        // The pins' power-up words, one cycle each, before anything a GOTO comes back to.
        m_pc += m_code.pinPowerUpWords;
        m_cycle += m_code.pinPowerUpWords;
        // The firmware's jump to word 0x100 lands here as a GOTO would.
        if (!revisit(0))
            return std::move(m_timeline);
        while (step()) {
        }
        // The timeline is moved out, so an object can be run once.
        return std::move(m_timeline);
    }

private:
    // One instruction (a firmware routine counting as one); false once the timeline ends.
    bool step()
    {
        // Tested before the instruction runs. A long delay may have carried m_cycle past the
        // horizon, so the stop is given the horizon's own cycle.
        if (m_cycle >= m_timeline.horizonCycles)
            return stop(ChipStopKind::Horizon, 0, m_timeline.horizonCycles);
        const qsizetype index = m_pc - kCodeStartWord;
        // This bounds the work for a program that goes on without coming back to a known state. A
        // delay or a whole ramp counts as one step.
        if (m_steps >= kMaxChipSteps)
            return workLimit(ChipLimit::Steps, lineAt(index));
        ++m_steps;
        if (!m_soundLines.empty())
            soundsAt(m_pc);
        // Cleared after soundsAt(), which needs to know how the previous instruction got here, and
        // before this instruction, which may set it again.
        m_jumped = false;
        if (index >= m_codeRoom) {
            // The words there are the routine's or the calibration word, none of the code's.
            m_timeline.stop.pastEnd = m_chains  ? ChipPastEnd::ChainRoutine
                                      : m_ramps ? ChipPastEnd::RampRoutine
                                                : ChipPastEnd::CalibrationWord;
            return stop(ChipStopKind::PastEnd, pastEndLine(), m_cycle);
        }
        // The range tests come first because they guard the read of m_words. codeWords() fills the
        // gaps between records with blank words, so a gap ends the run as the end of the code
        // does.
        if (index < 0 || index >= qsizetype(m_words.size()) || m_words[index] == kBlankWord)
            return stop(ChipStopKind::PastEnd, pastEndLine(), m_cycle);
        const std::uint16_t word = m_words[index];
        const int line = lineAt(index);
        // The comparison is with the word before it in memory, not with the word run before it. A
        // jump back to a line's first word therefore starts the line's clock again, and frame()
        // takes that cycle as the start of its statement.
        if (index == 0 || lineAt(index - 1) != line)
            m_lineCycle = m_cycle;
        // This comes before the decoding because a pin statement is played as a whole; its words
        // may hold instructions that modelled() refuses.
        if (!m_pinAt.empty() && m_pinAt[std::size_t(index)] >= 0)
            return pinStatement(m_code.pinStatements[std::size_t(m_pinAt[std::size_t(index)])]);
        const PicInstruction* instruction = decode(word);
        if (!modelled(instruction))
            return stop(ChipStopKind::UnknownWord, line, m_cycle);
        const int operand = operandOf(*instruction, word);
        if (instruction == &kMovlw) {
            m_w = operand;
        } else if (instruction == &kMovwf) {
            // The mask keeps the index within the 128 bytes of m_ram. The ramp and chain registers
            // are filled this way and read back by playRamp() and chain().
            m_ram[std::size_t(operand & 0x7F)] = std::uint8_t(m_w);
            if (operand == kPositionRegister)
                m_position = m_w;
        } else if (instruction == &kClrf) {
            m_ram[std::size_t(operand & 0x7F)] = 0;
        } else if (instruction == &kCall) {
            // call() moves m_pc and m_cycle itself, so the common advance at the end must not run
            // after it.
            return call(operand, line);
        } else if (instruction == &kGoto && m_chains && operand == chainRoutine().entry &&
                   ownChainGoto(line)) {
            return chain(line);
        } else if (instruction == &kGoto) {
            // The cycles are added and the target set before revisit(), so the visit holds the
            // state on arrival. Looking for repeats at jumps is enough: a loop made of CALLs alone
            // deepens the stack until useStack() ends the run.
            m_cycle += kGoto.cycles;
            m_pc = operand;
            m_jumped = true;
            return revisit(line);
        } else if (instruction == &kRetlw) {
            // m_stack holds the return addresses of the code's own CALLs. The routines return
            // within their own step and put nothing there.
            if (m_stack.empty())
                return stop(ChipStopKind::ReturnWithoutCall, line, m_cycle);
            m_cycle += kRetlw.cycles;
            m_pc = m_stack.back();
            m_stack.pop_back();
            return true;
        }
        m_cycle += instruction->cycles;
        ++m_pc;
        return true;
    }

    // The instructions that the code generator writes between statements; the others of the
    // table belong to firmware routines, which the timeline takes as steps of known length.
    static bool modelled(const PicInstruction* instruction)
    {
        // The instructions are told apart by the address of their table entry. A word that decodes
        // to nothing matches none of them and gives false.
        return instruction == &kMovlw || instruction == &kMovwf || instruction == &kCall ||
               instruction == &kGoto || instruction == &kRetlw || instruction == &kClrf;
    }

    // The target decides the case. A routine is checked for stack room, charged its cycles, and
    // followed by the next word; a CALL within the code pushes its return address and goes on at
    // the target.
    bool call(int target, int line)
    {
        if (target == kDelayMsEntry) {
            if (!useStack(kDelayMsStackUse, line))
                return false;
            // W = 10 waits 10 units and W = 0 waits 256, with the fixed cost of the call added
            // once.
            m_cycle += kDelayMsUnitCycles * units(m_w) + kDelayMsCallCycles;
        } else if (target == kDelaySecEntry) {
            if (!useStack(kDelaySecStackUse, line))
                return false;
            m_cycle += qint64(kDelaySecUnitCycles) * units(m_w) + kDelaySecCallCycles;
        } else if (target == kFrameEntry) {
            if (!useStack(kFrameStackUse, line))
                return false;
            // The frame is recorded before the clock moves, because its start bit is counted from
            // the cycle of the CALL.
            if (!frame(line))
                return false;
            m_cycle += kFrameCallCycles;
        } else if (m_ramps && target == m_routine.groupEntry) {
            if (!useStack(1, line))
                return false;
            // The group entry takes the high byte of the negated step count in W; the low byte was
            // stored by an earlier MOVWF. Clearing the members starts a new group.
            m_ram[kRampNegHigh] = std::uint8_t(m_w);
            m_members.clear();
            m_cycle += m_routine.timing.groupCall;
        } else if (m_ramps && (target == m_routine.memberEntry || target == m_routine.lastEntry)) {
            const bool last = target == m_routine.lastEntry;
            // The last member's entry plays the whole ramp before it returns, so it needs the
            // deeper stack; the other entries need one level.
            if (!useStack(last ? kRampStackUse : 1, line))
                return false;
            // W is used as a RAM address from here on, so anything but a known block must stop the
            // run. The test on the count keeps the group within the arrays of playRamp().
            if (!isBlock(m_w) || m_members.size() >= kRampBlocks.size())
                return stop(ChipStopKind::UnknownWord, line, m_cycle);
            // The target is copied now, since the words of the next member write theirs to the
            // same register.
            m_members.push_back({m_w, m_ram[kRampTarget], line});
            if (!last) {
                m_cycle += m_routine.timing.memberCall;
            } else if (!playRamp()) {
                return false;
            }
        } else if (target < kCodeStartWord) {
            return stop(ChipStopKind::UnknownWord, line, m_cycle); // no routine of the firmware
        } else {
            if (!useStack(1, line))
                return false;
            // The run comes back to the word after the CALL, and m_jumped tells soundsAt() that
            // the target was reached by a jump.
            m_stack.push_back(m_pc + 1);
            m_cycle += kCall.cycles;
            m_pc = target;
            m_jumped = true;
            return true;
        }
        ++m_pc;
        return true;
    }

    static bool isBlock(int address)
    {
        for (const int block : kRampBlocks) {
            if (address == block)
                return true;
        }
        return false;
    }

    int startOf(int block) const
    {
        // The block holds its position mirrored when the sign byte is 0xFF: a stored 205 reads as
        // 205 ^ 255 = 50. With sign 0 the value is plain. A result of 0 is taken by the callers as
        // a start not known.
        return m_ram[std::size_t(block + kBlockPosition)] ^ m_ram[std::size_t(block + kBlockSign)];
    }

    // The routine's steps from the last member's CALL on: every frame where the routine's
    // timing puts it, and each block left with its target as the next start.
    bool playRamp()
    {
        const RampTiming& t = m_routine.timing;
        // The registers hold 65536 - n. For 3 steps that is 65533, so 0xFD in the low byte and
        // 0xFF in the high one, and the subtraction gives 3 back.
        const int negN = m_ram[kRampNegLow] | m_ram[kRampNegHigh] << 8;
        const qint64 steps = 65536 - negN;
        const int k = int(m_members.size());
        std::array<std::optional<int>, 4> starts{};
        for (int m = 0; m < k; ++m) {
            // All starts are read before the first frame, as every step is worked out from the
            // start and not from the position before it. The blocks are rewritten after the last
            // step.
            const int s = startOf(m_members[std::size_t(m)].block);
            starts[std::size_t(m)] = s == 0 ? std::nullopt : std::optional(s);
        }
        // m_cycle is still the cycle of the last member's CALL, from which the routine's timing
        // counts. `call` then moves from one frame routine CALL to the next.
        qint64 call = m_cycle + t.lastToFirstFrame;
        for (qint64 step = 1; step <= steps; ++step) {
            // Each step sends one frame per member, in the order in which the members were added.
            for (int m = 0; m < k; ++m) {
                const RampMember& member = m_members[std::size_t(m)];
                const int position =
                    editor::rampPosition(starts[std::size_t(m)], member.target, step, steps);
                // A ramp's frames have no statement start of their own, so the CALL's cycle serves
                // for both. A frame counts as slope from step 2 on, and only if the start is
                // known.
                if (!send(call, call, m_ram[std::size_t(member.block + kBlockAddress)], position,
                          member.line, step > 1 && starts[std::size_t(m)].has_value()))
                    return false;
                // The loop is left without adding a gap, so that `call` stays on the last frame,
                // from which the return is counted.
                if (step == steps && m == k - 1)
                    break;
                const bool lastMember = m == k - 1;
                // The first step has gaps of its own. With 2 members and 2 steps the gaps are
                // memberFirstStep, stepEndFirstStep and member, and then the last frame is
                // reached.
                call += step == 1 ? (lastMember ? t.stepEndFirstStep : t.memberFirstStep)
                                  : (lastMember ? t.stepEnd : t.member);
            }
        }
        m_cycle = call + (steps == 1 ? t.lastFrameToReturnFirstStep : t.lastFrameToReturn);
        for (int m = 0; m < k; ++m) {
            const RampMember& member = m_members[std::size_t(m)];
            leaveBlock(member.block, starts[std::size_t(m)], member.target);
        }
        m_members.clear();
        return true;
    }

    // The block as the routine leaves it: the target, mirrored for a move down.
    void leaveBlock(int block, std::optional<int> start, int target)
    {
        // From 200 to 50 the sign is 0xFF and 50 is stored as 205; from 50 to 200 the sign is 0
        // and 200 is stored plain. An unknown start, or one equal to the target, counts as a move
        // down. Either way startOf() gives the target back.
        const int sign = start.value_or(target) >= target ? 0xFF : 0;
        m_ram[std::size_t(block + kBlockSign)] = std::uint8_t(sign);
        m_ram[std::size_t(block + kBlockPosition)] = std::uint8_t(target ^ sign);
    }

    // A chain's GOTO into its routine; a GOTO to a label after the last word of a full chip
    // lands there too, with none of a chain's registers set.
    bool ownChainGoto(int line) const
    {
        return std::any_of(m_chainLines.begin(), m_chainLines.end(), [line](const auto& c) {
            return line >= c.firstLine && line <= c.lastLine;
        });
    }

    // The chain routine, entered by the GOTO that ends a chain's first words (W = the block,
    // the table's address in its registers): each line of the table as a one-member group,
    // then on to the word after the table.
    bool chain(int line)
    {
        if (!useStack(kChainStackUse, line))
            return false;
        const int block = m_w & 0xFF;
        if (!isBlock(block))
            return stop(ChipStopKind::UnknownWord, line, m_cycle);
        const ChainTiming& t = chainRoutine().timing;
        // The high byte gives bits 8 to 12 and the low byte the rest: 0x02 and 0x10 make word
        // 0x210.
        int at = (m_ram[kChainTableHigh] & 0x1F) << 8 | m_ram[kChainTableLow];
        // A table word: RETLW k, as the routine's computed jump finds it.
        const auto read = [&](int& value) {
            // Each table word must lie within the code and be a RETLW. Otherwise `at` stays where
            // it is and the caller ends the run, so a table without its closing 0 cannot be read
            // past the end.
            const qsizetype index = at - kCodeStartWord;
            if (index < 0 || index >= qsizetype(m_words.size()) ||
                decode(m_words[std::size_t(index)]) != &kRetlw)
                return false;
            value = operandOf(kRetlw, m_words[std::size_t(index)]);
            ++at;
            return true;
        };
        qint64 last = 0; // the last frame routine CALL so far
        // 0 means that no line has been played yet. Otherwise it tells which gap follows the last
        // frame, since a line of one step has another one.
        qint64 lastSteps = 0;
        for (;;) {
            int stepsWord = 0;
            int target = 0;
            if (!read(stepsWord))
                return stop(ChipStopKind::UnknownWord, line, m_cycle);
            // A step word of 0 closes the table. It has to be tested before the target is read,
            // because no target follows it.
            if (stepsWord == 0)
                break;
            if (!read(target))
                return stop(ChipStopKind::UnknownWord, line, m_cycle);
            // `at` has already passed the target word, hence the - 1. Each frame is reported under
            // the source line of its own table entry, not under that of the GOTO.
            const int tableLine = lineAt(at - 1 - kCodeStartWord);
            // The table holds 256 - n: a word of 253 means 3 steps.
            const qint64 steps = 256 - stepsWord;
            qint64 call = lastSteps == 0
                              ? m_cycle + t.entryToFirstFrame
                              : last + (lastSteps == 1 ? t.lineToLineFirstStep : t.lineToLine);
            // Read again for each line, since leaveBlock() has stored the target of the line
            // before it. A chain to 200 and then to 50 therefore starts its second line at 200.
            const int s = startOf(block);
            const std::optional<int> start = s == 0 ? std::nullopt : std::optional(s);
            for (qint64 step = 1; step <= steps; ++step) {
                // The gap is added before the frame, so `call` ends on the line's last frame.
                // Three steps use firstStep once and step once.
                if (step > 1)
                    call += step == 2 ? t.firstStep : t.step;
                if (!send(call, call, m_ram[std::size_t(block + kBlockAddress)],
                          editor::rampPosition(start, target, step, steps), tableLine,
                          step > 1 && start.has_value()))
                    return false;
            }
            leaveBlock(block, start, target);
            last = call;
            lastSteps = steps;
        }
        if (lastSteps == 0) // a table without a line: never written
            return stop(ChipStopKind::UnknownWord, line, m_cycle);
        m_cycle = last + (lastSteps == 1 ? t.lastToExitFirstStep : t.lastToExit);
        // The run goes on after the table without m_jumped being set, so a SON line standing there
        // is played as after any other statement.
        m_pc = at;
        return true;
    }

    // What a pin reads at `cycle`: an output its own level, an input the script's last change
    // at or before it.
    int levelAt(int pin, qint64 cycle) const
    {
        // An output gives its present level whatever `cycle` says, so outputs must be driven in
        // the order of time.
        if (m_code.pinDirection[std::size_t(pin)] == editor::PinDirection::Output)
            return int(m_outputs >> pin & 1);
        const InputChanges& changes = m_inputs[std::size_t(pin)];
        // The search finds the first change after `cycle`, and the one before it counts. With
        // changes at 100 and 200, cycle 100 reads the first of them and cycle 99 reads the rest
        // level.
        const auto it = std::upper_bound(
            changes.begin(), changes.end(), cycle,
            [](qint64 c, const std::pair<qint64, int>& change) { return c < change.first; });
        return it == changes.begin() ? kInputRestLevel : std::prev(it)->second;
    }

    // The first change of `pin` after `cycle` to `level`, or to another level than `level`.
    std::optional<qint64> nextChange(int pin, qint64 cycle, int level, bool to) const
    {
        // No script change moves an output, so a wait for the level it does not have finds no end.
        if (m_code.pinDirection[std::size_t(pin)] == editor::PinDirection::Output)
            return std::nullopt;
        const InputChanges& changes = m_inputs[std::size_t(pin)];
        auto it = std::upper_bound(
            changes.begin(), changes.end(), cycle,
            [](qint64 c, const std::pair<qint64, int>& change) { return c < change.first; });
        for (; it != changes.end(); ++it) {
            // With `to` true the level looked for must match, with false it must differ. Entries
            // that repeat the present level are passed over.
            if ((it->second == level) == to)
                return it->first;
        }
        return std::nullopt;
    }

    void drive(int pin, int level, qint64 cycle, int line)
    {
        if (m_code.pinDirection[std::size_t(pin)] != editor::PinDirection::Output)
            return; // the latch only: the pin does not drive
        if (int(m_outputs >> pin & 1) == level)
            return;
        // The level is kept even when the event is not recorded, past the horizon or at the cap,
        // because levelAt() and revisit() go by m_outputs.
        m_outputs ^= 1u << pin;
        if (cycle < m_timeline.horizonCycles &&
            qsizetype(m_timeline.pinEvents.size()) < kMaxChipFrames)
            m_timeline.pinEvents.push_back({cycle, pin, level, line});
    }

    // A pin statement, played whole from its first word.
    bool pinStatement(const GeneratedCode::PinStatement& s)
    {
        const editor::PinLine& pin = s.pin;
        const qint64 start = m_cycle;
        const int words = pin.kind == PinKind::Output  ? kOutputWords
                          : pin.kind == PinKind::If    ? kIfWords
                          : pin.kind == PinKind::Pulse ? kPulseWords
                                                       : kWaitWords;
        switch (pin.kind) {
        case PinKind::Output:
            drive(pin.pin, pin.level, start, s.line);
            break;
        case PinKind::Pulse:
            // The pin takes the level after the lead and leaves it one cycle before the statement
            // ends. A pin already at that level gives no first event, and afterwards it holds the
            // opposite level.
            drive(pin.pin, pin.level, start + kPulseLeadCycles, s.line);
            drive(pin.pin, 1 - pin.level, start + pinStatementCycles(pin) - 1, s.line);
            break;
        case PinKind::If:
            // Both ways out cost the same, so the clock is set before the choice; the level is
            // still the one at the statement's start.
            m_cycle = start + kIfCycles;
            if (levelAt(pin.pin, start) == pin.level) {
                // The target is read from the statement's own GOTO word. As this jump can close a
                // loop, it goes through revisit() as a plain GOTO does.
                const qsizetype at = s.word + kIfGotoOffset - kCodeStartWord;
                m_pc = operandOf(kGoto, m_words[std::size_t(at)]);
                m_jumped = true;
                return revisit(s.line);
            }
            m_pc += words;
            return true;
        case PinKind::Wait: {
            const std::optional<qint64> end = waitEnd(pin, start);
            if (!end) {
                // The pin and level are stored for chipStopText(), which names them. The stop is
                // dated at the start of the wait, as nothing follows it.
                m_timeline.stop.pin = pin.pin;
                m_timeline.stop.level = pin.level;
                return stop(ChipStopKind::Waiting, s.line, start);
            }
            m_cycle = *end;
            m_pc += words;
            return true;
        }
        }
        m_cycle = start + pinStatementCycles(pin);
        m_pc += words;
        return true;
    }

    // ATTENDRE from `start`: the next line's cycle once kWaitPasses readings in a row see the
    // level, or nothing when no change to come gives it.
    std::optional<qint64> waitEnd(const editor::PinLine& pin, qint64 start) const
    {
        const qint64 first = start + kWaitSetupCycles + kWaitSampleCycle;
        const auto reading = [&](qint64 j) { return first + j * kWaitPassCycles; };
        // The first reading at or after `cycle`.
        const auto readingFrom = [&](qint64 cycle) {
            // Rounded up to a whole pass. If the first reading were at 100 and a pass took 10
            // cycles, cycle 121 would give (21 + 9) / 10 = 3, the reading at 130.
            return cycle <= first ? 0 : (cycle - first + kWaitPassCycles - 1) / kWaitPassCycles;
        };
        qint64 j = 0;
        // nextChange() looks strictly after t, so each round moves j forward and uses up at least
        // one change. The list is finite, and so is the loop, however long the wait lasts.
        for (;;) {
            const qint64 t = reading(j);
            // A wrong level at this reading: go straight to the first reading at or after the
            // change that brings the right one.
            if (levelAt(pin.pin, t) != pin.level) {
                const std::optional<qint64> to = nextChange(pin.pin, t, pin.level, true);
                if (!to)
                    return std::nullopt;
                j = readingFrom(*to);
                continue;
            }
            // The readings from j to this one must all see the level. A change exactly at the last
            // reading already spoils it, as levelAt() counts a change from its own cycle on; a
            // later one does not matter.
            const qint64 last = reading(j + kWaitPasses - 1);
            const std::optional<qint64> away = nextChange(pin.pin, t, pin.level, false);
            if (!away || *away > last)
                return last + kWaitExitCycles;
            j = readingFrom(*away);
        }
    }

    qsizetype inputChangesBy(qint64 cycle) const
    {
        // The number of changes made up to and including `cycle`, which is also the index of the
        // next one to come.
        return qsizetype(std::upper_bound(m_changeCycles.begin(), m_changeCycles.end(), cycle) -
                         m_changeCycles.begin());
    }

    // The SON lines whose next word is at `address`; after a jump, only those a label before
    // them leads to.
    void soundsAt(int address)
    {
        // This search needs the SON lines sorted by word. Several of them can share a word, when
        // no code stands between them, and they are then added in their own order.
        const auto first = std::lower_bound(
            m_soundLines.begin(), m_soundLines.end(), address,
            [](const GeneratedCode::SoundLine& s, int word) { return s.word < word; });
        for (auto it = first; it != m_soundLines.end() && it->word == address; ++it) {
            if (m_jumped && !it->afterLabel)
                continue;
            // At the cap, further sounds are dropped and the run goes on; a full list of frames
            // ends it instead.
            if (qsizetype(m_timeline.sounds.size()) < kMaxChipFrames)
                m_timeline.sounds.push_back({m_cycle, it->line});
        }
    }

    bool useStack(int levels, int line)
    {
        // The depth is the code's own pending CALLs plus what the routine about to run needs.
        const int depth = int(m_stack.size()) + levels;
        // Recorded before the overflow test, so the maximum includes the depth that overflows. The
        // strict comparison keeps the first line that reached it.
        if (depth > m_timeline.maxStackDepth) {
            m_timeline.maxStackDepth = depth;
            m_timeline.maxStackLine = line;
        }
        if (depth > kStackLevels) {
            m_timeline.stop.depth = depth;
            return stop(ChipStopKind::StackOverflow, line, m_cycle);
        }
        return true;
    }

    // The frame routine: card = W / 8, servo = W mod 8, the position from its register.
    bool frame(int line) { return send(m_cycle, m_lineCycle, m_w, m_position, line, false); }

    // One frame whose routine's CALL begins at `call`: card = address / 8, servo = address
    // mod 8, both bytes as the chip holds them; false once the timeline ends before it.
    bool send(qint64 call, qint64 statementCycle, int address, int position, int line,
              bool rampSlope)
    {
        ChipFrame f;
        f.statementCycle = statementCycle;
        // The start bit leaves the pin at a different cycle of the routine depending on the
        // output's polarity.
        f.startCycle = call + (m_timeline.sortieInversee ? kFrameStartBitLow : kFrameStartBitHigh);
        // The start bit decides, not the CALL: a frame whose CALL lies before the horizon is still
        // left out if its start bit does not. This is tested before the cap, so such a frame does
        // not count as a work limit.
        if (f.startCycle >= m_timeline.horizonCycles)
            return stop(ChipStopKind::Horizon, 0, m_timeline.horizonCycles);
        if (qsizetype(m_timeline.frames.size()) >= kMaxChipFrames) {
            // Within a ramp or a chain m_cycle still stands at its beginning, so it is moved to
            // this frame for the stop to give the right time.
            m_cycle = call;
            return workLimit(ChipLimit::Frames, line);
        }
        // Address 10 gives card 1 and servo 2. The first byte is the same for each frame.
        f.bytes = {255, std::uint8_t((address & 0xFF) >> 3), std::uint8_t(address & 7),
                   std::uint8_t(position & 0xFF)};
        f.line = line;
        f.rampSlope = rampSlope;
        m_timeline.frames.push_back(f);
        return true;
    }

    // After a GOTO: the same place with the same pending CALLs as before means the run
    // repeats from there on.
    bool revisit(int line)
    {
        StateKey key;
        // The masks keep each address to 11 bits so that the fields cannot run into one another;
        // StateKey gives the layout.
        key.low = std::uint64_t(m_pc & 0x7FF) | std::uint64_t(m_stack.size()) << 11;
        for (std::size_t i = 0; i < m_stack.size(); ++i) {
            const std::uint64_t entry = std::uint64_t(m_stack[i] & 0x7FF);
            if (i < 4)
                key.low |= entry << (15 + 11 * i);
            else
                key.high |= entry << (11 * (i - 4));
        }
        if (m_ramps) {
            // The starts belong to the state because the same GOTO reached with another start
            // plays other positions. A first pass from an unknown start is therefore not taken for
            // a repeat.
            for (std::size_t b = 0; b < kRampBlocks.size(); ++b)
                key.starts |= std::uint32_t(startOf(kRampBlocks[b])) << (8 * b);
        }
        key.outputs = m_outputs;
        const qsizetype frames = qsizetype(m_timeline.frames.size());
        const qsizetype changes = inputChangesBy(m_cycle);
        const Visit now{m_cycle, frames, qsizetype(m_timeline.sounds.size()),
                        qsizetype(m_timeline.pinEvents.size()), changes};
        const auto found = m_visits.find(key);
        if (found == m_visits.end()) {
            // Pending CALLs can take more values than memory holds before any repeats.
            if (qsizetype(m_visits.size()) >= kMaxChipStates)
                return workLimit(ChipLimit::States, line);
            m_visits.emplace(key, now);
            return true;
        }
        const auto it = found;
        if (it->second.inputChanges != changes) { // the inputs changed since: a new pass
            // The earlier pass ran under other input levels and foretells nothing. Counting starts
            // again from this visit.
            it->second = now;
            return true;
        }
        // The state repeats, but an input will still change, so this cannot be declared the final
        // loop. skipPasses() goes as far as the present levels hold.
        if (changes < qsizetype(m_changeCycles.size()))
            return skipPasses(it->second, now);
        // Past this point no input changes any more, so a pass without a frame and without a pin
        // event will repeat in the same way without end.
        if (it->second.frames == frames && it->second.pinEvents == now.pinEvents)
            return stop(ChipStopKind::SilentLoop, line, m_cycle);
        ChipLoop loop;
        // The first pass is described by its indexes and its length. If the state was met at cycle
        // 1000 with 4 frames and again at 5000 with 6, the period is 4000 cycles and a pass is the
        // 2 frames from index 4.
        loop.startCycle = it->second.cycle;
        loop.periodCycles = m_cycle - it->second.cycle;
        loop.firstFrame = it->second.frames;
        loop.framesPerPass = frames - it->second.frames;
        loop.firstSound = it->second.sounds;
        loop.soundsPerPass = qsizetype(m_timeline.sounds.size()) - it->second.sounds;
        loop.firstPinEvent = it->second.pinEvents;
        loop.pinEventsPerPass = now.pinEvents - it->second.pinEvents;
        loop.line = line;
        m_timeline.loop = loop;
        // With m_stopAtLoop the lists keep one pass and `loop` describes the rest. Without it the
        // passes are written out up to the horizon.
        if (!m_stopAtLoop)
            return repeatToHorizon(loop);
        return stop(ChipStopKind::Horizon, 0, m_timeline.horizonCycles);
    }

    // The same pass again while the inputs stay as they are: the whole passes before the next
    // input change laid out at once, the one it falls in run step by step.
    bool skipPasses(Visit& before, const Visit& now)
    {
        const qint64 period = now.cycle - before.cycle;
        // inputChanges counts the changes already made, so it is the index of the next one. The
        // caller has checked that there is one.
        const qint64 next = m_changeCycles[std::size_t(now.inputChanges)];
        const qint64 horizon = m_timeline.horizonCycles;
        // The division drops the pass that the change falls in. With a period of 100, now at 500
        // and a change at 850, 3 passes are copied and the run goes on from 800.
        const qint64 passes = (std::min(next, horizon) - now.cycle) / period;
        for (qint64 pass = 1; pass <= passes; ++pass) {
            const qint64 shift = pass * period;
            for (qsizetype i = before.frames; i < now.frames; ++i) {
                if (qsizetype(m_timeline.frames.size()) >= kMaxChipFrames) {
                    m_cycle = now.cycle + shift;
                    return workLimit(ChipLimit::Frames, m_timeline.frames[std::size_t(i)].line);
                }
                // Taken by value, since push_back() can move the list that it is read from. The
                // source is the measured pass each time, shifted by whole periods.
                ChipFrame f = m_timeline.frames[std::size_t(i)];
                f.statementCycle += shift;
                f.startCycle += shift;
                if (f.startCycle < horizon)
                    m_timeline.frames.push_back(f);
            }
            for (qsizetype i = before.sounds; i < now.sounds; ++i) {
                ChipSound sound = m_timeline.sounds[std::size_t(i)];
                sound.cycle += shift;
                if (qsizetype(m_timeline.sounds.size()) < kMaxChipFrames)
                    m_timeline.sounds.push_back(sound);
            }
            for (qsizetype i = before.pinEvents; i < now.pinEvents; ++i) {
                ChipPinEvent e = m_timeline.pinEvents[std::size_t(i)];
                e.cycle += shift;
                if (qsizetype(m_timeline.pinEvents.size()) < kMaxChipFrames)
                    m_timeline.pinEvents.push_back(e);
            }
        }
        m_cycle = now.cycle + passes * period;
        // `before` is the entry in m_visits. It must move up to the present, or the next visit
        // would measure a period that spans all the passes copied here.
        before =
            Visit{m_cycle, qsizetype(m_timeline.frames.size()), qsizetype(m_timeline.sounds.size()),
                  qsizetype(m_timeline.pinEvents.size()), now.inputChanges};
        return true;
    }

    bool repeatToHorizon(const ChipLoop& loop)
    {
        std::vector<ChipPinEvent>& events = m_timeline.pinEvents;
        // Pin events and sounds are laid out before the frames, because the loop over the frames
        // ends the run. Each pass is copied from the first one with its shift.
        for (qsizetype pass = 1; loop.pinEventsPerPass > 0; ++pass) {
            const qsizetype before = qsizetype(events.size());
            for (qsizetype i = 0; i < loop.pinEventsPerPass; ++i) {
                ChipPinEvent e = events[std::size_t(loop.firstPinEvent + i)];
                e.cycle += pass * loop.periodCycles;
                if (e.cycle < m_timeline.horizonCycles && qsizetype(events.size()) < kMaxChipFrames)
                    events.push_back(e);
            }
            // A pass that added fewer events than it has met the horizon or the cap, so later ones
            // have nothing to add.
            if (qsizetype(events.size()) < before + loop.pinEventsPerPass)
                break;
        }
        // Without this return the loop over the frames would have nothing to copy and would not
        // end.
        if (loop.framesPerPass == 0)
            return stop(ChipStopKind::Horizon, 0, m_timeline.horizonCycles);
        std::vector<ChipSound>& sounds = m_timeline.sounds;
        for (qsizetype pass = 1; loop.soundsPerPass > 0; ++pass) {
            const qsizetype before = qsizetype(sounds.size());
            for (qsizetype i = 0; i < loop.soundsPerPass; ++i) {
                ChipSound s = sounds[std::size_t(loop.firstSound + i)];
                s.cycle += pass * loop.periodCycles;
                if (s.cycle < m_timeline.horizonCycles && qsizetype(sounds.size()) < kMaxChipFrames)
                    sounds.push_back(s);
            }
            if (qsizetype(sounds.size()) < before + loop.soundsPerPass)
                break;
        }
        std::vector<ChipFrame>& frames = m_timeline.frames;
        // The loop has no condition of its own: it ends at the first frame past the horizon or at
        // the cap. The shift grows with each pass, so one of them is reached.
        for (qsizetype pass = 1;; ++pass) {
            const qint64 shift = pass * loop.periodCycles;
            for (qsizetype i = 0; i < loop.framesPerPass; ++i) {
                ChipFrame f = frames[std::size_t(loop.firstFrame + i)];
                f.statementCycle += shift;
                f.startCycle += shift;
                if (f.startCycle >= m_timeline.horizonCycles)
                    return stop(ChipStopKind::Horizon, 0, m_timeline.horizonCycles);
                if (qsizetype(frames.size()) >= kMaxChipFrames) {
                    m_cycle = f.statementCycle;
                    return workLimit(ChipLimit::Frames, f.line);
                }
                frames.push_back(f);
            }
        }
    }

    int lineAt(qsizetype index) const
    {
        // 0 stands for a word that belongs to no line.
        return index >= 0 && index < qsizetype(m_lines.size()) ? m_lines[index] : 0;
    }

    bool workLimit(ChipLimit limit, int line)
    {
        m_timeline.stop.limit = limit;
        return stop(ChipStopKind::WorkLimit, line, m_cycle);
    }

    int pastEndLine() const
    {
        // The program's end line if it is known, else the line of the last word, else 0 for a
        // program without words.
        if (m_endLine > 0)
            return m_endLine;
        return m_lines.empty() ? 0 : m_lines.back();
    }

    bool stop(ChipStopKind kind, int line, qint64 cycle)
    {
        m_timeline.stop.kind = kind;
        m_timeline.stop.line = line;
        m_timeline.stop.cycle = cycle;
        m_timeline.stop.steps = m_steps;
        // An overflow has its depth set by useStack(), which counts the routine's levels too; it
        // must not be replaced by the pending CALLs alone.
        if (kind != ChipStopKind::StackOverflow)
            m_timeline.stop.depth = int(m_stack.size());
        // The false is what ends the run: callers return it up to the loop in run().
        return false;
    }

    const std::vector<std::uint16_t> m_words;
    // A reference into the GeneratedCode given to the constructor, while m_words is a list of its
    // own, decoded from the records.
    const std::vector<int>& m_lines;
    const int m_endLine;
    const qsizetype m_codeRoom; // words from 0x100 that the code may take
    const bool m_stopAtLoop;
    ChipTimeline m_timeline;
    int m_pc = kCodeStartWord;
    qint64 m_cycle = kResetCycles;
    qint64 m_lineCycle = kResetCycles; // the current line's first word began
    std::vector<int> m_stack;          // return addresses of the generated code's own CALLs
    int m_w = 0;
    // What the last MOVWF put in the position register, and the position that frame() sends.
    int m_position = 0;
    qint64 m_steps = 0;
    // The last visit to each state reached by a jump, limited to kMaxChipStates entries.
    std::unordered_map<StateKey, Visit, StateKeyHash> m_visits;
    const bool m_ramps;
    const bool m_chains;
    const std::vector<GeneratedCode::ChainLines>& m_chainLines;
    const RampRoutine& m_routine;
    // RAM as the generated words leave it; the routine's own registers as it leaves them.
    std::array<std::uint8_t, 128> m_ram{};
    // Filled by the member entries, emptied when a group starts and when its ramp has been played.
    std::vector<RampMember> m_members;
    const std::vector<GeneratedCode::SoundLine>& m_soundLines; // by word
    const GeneratedCode& m_code;
    std::vector<int> m_pinAt;    // per code word: the pin statement that begins there, or -1
    std::uint32_t m_outputs = 0; // the output pins' levels, bit n for GPn
    std::array<InputChanges, editor::kPinCount> m_inputs;
    std::vector<qint64> m_changeCycles; // every input change, by cycle
    bool m_jumped = false;              // the word about to run was reached by a GOTO or a CALL
};

} // namespace

std::vector<std::uint16_t> codeWords(QStringView records)
{
    std::vector<std::uint16_t> words;
    for (const editor::ProgramLine& record : editor::cutLines(records)) {
        const QStringView text = record.text;
        if (text.size() < kRecordHeader)
            continue;
        const int byteAddress = std::uint16_t(HexToInt(text.sliced(3, 4)));
        // Records give byte addresses, two bytes to a word: 0x0200 is word 0x100, index 0 of the
        // result. Records before the code give a negative index and are passed over.
        const qsizetype first = byteAddress / 2 - kCodeStartWord;
        if (first < 0)
            continue;
        // Four characters make a word. A two-character checksum after the data is too short for
        // one and so is not read.
        for (qsizetype i = kRecordHeader; i + 4 <= text.size(); i += 4) {
            const int low = HexToInt(text.sliced(i, 2)) & 0xFF;
            const int high = HexToInt(text.sliced(i + 2, 2)) & 0xFF;
            const std::size_t at = std::size_t(first + (i - kRecordHeader) / 4);
            // Records may leave gaps or come in another order; words not written yet stay blank.
            if (words.size() <= at)
                words.resize(at + 1, kBlankWord);
            // The low byte comes first: "FF3F" gives 0x3FFF. The mask keeps the 14 bits of an
            // instruction word.
            words[at] = std::uint16_t((high << 8 | low) & 0x3FFF);
        }
    }
    return words;
}

ChipTimeline chipTimeline(const GeneratedCode& code, bool sortieInversee, qint64 horizonCycles,
                          bool stopAtLoop, const std::vector<ChipInputChange>& inputs)
{
    return ChipRun(code, sortieInversee, horizonCycles, stopAtLoop, inputs).run();
}

QString chipStopText(const ChipStop& stop)
{
    switch (stop.kind) {
    case ChipStopKind::Horizon:
        // Reaching the horizon is the normal end, so there is nothing to tell the user.
        return QString();
    case ChipStopKind::StackOverflow:
        return QStringLiteral("la pile de la puce déborde (%1 niveaux pour %2) : la suite est "
                              "imprévisible")
            .arg(stop.depth)
            .arg(kStackLevels);
    case ChipStopKind::ReturnWithoutCall:
        return QStringLiteral("RETURN sans CALL en attente : la puce repart d'une adresse "
                              "imprévisible");
    case ChipStopKind::PastEnd:
        switch (stop.pastEnd) {
        case ChipPastEnd::BlankWords:
            break;
        case ChipPastEnd::RampRoutine:
            return QStringLiteral("la puce dépasse la fin du programme et exécute la routine des "
                                  "rampes : la suite est imprévisible");
        case ChipPastEnd::ChainRoutine:
            return QStringLiteral("la puce dépasse la fin du programme et exécute la routine des "
                                  "chaînes : la suite est imprévisible");
        case ChipPastEnd::CalibrationWord:
            return QStringLiteral("la puce dépasse la fin du programme et exécute le mot de "
                                  "calibrage : la suite est imprévisible");
        }
        // Blank words leave the inner switch by its break and arrive here; the other cases have
        // returned their own text.
        return QStringLiteral("la puce dépasse la fin du programme et exécute des mots vides : la "
                              "suite est imprévisible");
    case ChipStopKind::Waiting:
        return QStringLiteral("attend GP%1 = %2").arg(stop.pin).arg(stop.level);
    case ChipStopKind::SilentLoop:
        return QStringLiteral("boucle sans fin qui n'envoie rien : la puce n'envoie plus aucune "
                              "trame");
    case ChipStopKind::UnknownWord:
        return QStringLiteral("mot de code inconnu : la suite est imprévisible");
    case ChipStopKind::WorkLimit: {
        const QLocale french(QLocale::French);
        // Both places are filled by one call of arg() with two texts, so the first text is not
        // searched for place marks. The cycles are shown as seconds with a French decimal comma.
        const QString after = QStringLiteral(
            "analyse arrêtée après %1, à %2 s de marche de la puce : la suite n'est pas prévue");
        switch (stop.limit) {
        case ChipLimit::Steps:
            return after.arg(french.toString(stop.steps) + QStringLiteral(" instructions"),
                             french.toString(double(stop.cycle) / kCyclesPerSecond, 'f', 1));
        case ChipLimit::States:
            return after.arg(
                french.toString(kMaxChipStates) +
                    QStringLiteral(" états (ligne et CALL en attente) sans retour au même"),
                french.toString(double(stop.cycle) / kCyclesPerSecond, 'f', 1));
        case ChipLimit::Frames:
            return after.arg(french.toString(kMaxChipFrames) + QStringLiteral(" trames"),
                             french.toString(double(stop.cycle) / kCyclesPerSecond, 'f', 1));
        }
        return QString();
    }
    }
    return QString();
}

} // namespace movaldo::compiler
