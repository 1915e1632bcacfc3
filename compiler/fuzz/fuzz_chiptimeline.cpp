// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: any program text through GenerateCode and the chip timeline. The timeline
// equals a plain run, word by word, of the HEX image the chip would be burned with (no loop
// taken as repeating: the loop found and laid out must be what the chip does); a shorter
// horizon gives a prefix of a longer one, stopping at the loop a prefix of going on; frames
// and stops lie in the horizon and name lines of the program. Where the timeline gives up, what
// it laid out until then is still what the chip sends.
#include "compiler/chainroutine.h"
#include "compiler/chiptimeline.h"
#include "compiler/firmware.h"
#include "compiler/heximage.h"
#include "compiler/picemulator.h"
#include "compiler/picinstructions.h"
#include "compiler/ramproutine.h"
#include "editor/programtext.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <QString>
#include <QStringList>
#include <vector>

namespace {

using namespace movaldo::compiler;

// Steps of the plain run at most: it never shortcuts a loop, so a tight one runs long.
constexpr qint64 kPlainSteps = 50000;

[[noreturn]] void fail(const char* what, qint64 detail = 0)
{
    std::fprintf(stderr, "invariant broken: %s (%lld)\n", what, static_cast<long long>(detail));
    std::abort();
}

void check(bool condition, const char* what, qint64 detail = 0)
{
    if (!condition)
        fail(what, detail);
}

int hexByte(const QString& line, qsizetype at)
{
    bool ok = false;
    const int value = line.mid(at, 2).toInt(&ok, 16);
    check(ok, "hex digits", at);
    return value;
}

// The program memory from word 0x100 on, as the data records of the image fill it, up to the
// routines that the image carries after the code.
std::vector<std::uint16_t> imageWords(const QString& image, const GeneratedCode& code)
{
    std::vector<std::uint16_t> words;
    for (const QString& line : image.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        if (hexByte(line, 7) != 0)
            continue;
        const int count = hexByte(line, 1);
        const int address = hexByte(line, 3) << 8 | hexByte(line, 5);
        if (address < 2 * kCodeStartWord || address >= 2 * kProgramWords)
            continue; // the firmware below, the configuration above
        if (code.ramps && address >= 2 * code.codeLimitWord && address < 2 * kCalibrationWord)
            continue; // the chain routine and the ramp routine's second half, run by the emulator
        for (int i = 0; i + 1 < count; i += 2) {
            const std::size_t word = std::size_t((address + i) / 2 - kCodeStartWord);
            if (words.size() <= word)
                words.resize(word + 1, kBlankWord);
            words[word] = std::uint16_t(hexByte(line, 9 + 2 * i) | hexByte(line, 11 + 2 * i) << 8);
        }
    }
    return words;
}

struct PlainRun {
    std::vector<ChipFrame> frames;
    ChipStop stop;
    bool finished = false; // false: the steps ran out at `reached`
    qint64 reached = 0;
    int maxDepth = 0;
    int maxDepthLine = 0;
};

// The chip from reset, one instruction (one firmware routine) a step, to the horizon; the
// ramp routine's words run on the emulated core, instruction by instruction.
PlainRun plainRun(const std::vector<std::uint16_t>& words, const GeneratedCode& code,
                  bool sortieInversee, qint64 horizon)
{
    PlainRun run;
    std::vector<int> stack;
    int pc = kCodeStartWord;
    int w = 0;
    int position = 0;
    qint64 cycle = kResetCycles;
    qint64 lineCycle = cycle;
    std::array<std::uint8_t, 128> ram{};
    const RampRoutine& routine = rampRoutine();
    std::vector<int> memberLines; // of the group being called, in line order
    auto stopAt = [&](ChipStopKind kind, int line) {
        run.stop.kind = kind;
        run.stop.line = line;
        run.stop.cycle = kind == ChipStopKind::Horizon ? horizon : cycle;
        run.stop.depth = int(stack.size());
        run.finished = true;
        run.reached = horizon;
    };
    auto use = [&](int levels, int line) {
        const int depth = int(stack.size()) + levels;
        if (depth > run.maxDepth) {
            run.maxDepth = depth;
            run.maxDepthLine = line;
        }
        if (depth <= kStackLevels)
            return true;
        stopAt(ChipStopKind::StackOverflow, line);
        run.stop.depth = depth;
        return false;
    };
    auto units = [](int value) { return (value & 0xFF) == 0 ? 256 : value & 0xFF; };
    const auto emulator = [&] {
        PicEmulator chip;
        chip.load(kRampHeadStart, routine.head);
        chip.load(routine.tailStart, routine.tail);
        if (!code.chains.empty())
            chip.load(chainRoutine().start, chainRoutine().words);
        chip.load(kCodeStartWord, words); // a chain's table
        chip.ram = ram;
        chip.cycles = cycle;
        return chip;
    };
    // The frames the emulator sent, each of the line `lineOf` gives it; false at the horizon.
    const auto sent = [&](const PicEmulator& chip, const auto& lineOf) {
        for (const EmulatedFrame& e : chip.frames) {
            ChipFrame f;
            f.statementCycle = e.callCycle;
            f.startCycle = e.callCycle + (sortieInversee ? kFrameStartBitLow : kFrameStartBitHigh);
            if (f.startCycle >= horizon) {
                stopAt(ChipStopKind::Horizon, 0);
                return false;
            }
            f.bytes = {255, std::uint8_t(e.address >> 3), std::uint8_t(e.address & 7),
                       std::uint8_t(e.position)};
            f.line = lineOf(e);
            run.frames.push_back(f);
        }
        return true;
    };
    for (qint64 step = 0; step < kPlainSteps; ++step) {
        if (cycle >= horizon) {
            stopAt(ChipStopKind::Horizon, 0);
            return run;
        }
        const int index = pc - kCodeStartWord;
        if (index < 0 || index >= int(words.size()) || words[std::size_t(index)] == kBlankWord) {
            stopAt(ChipStopKind::PastEnd,
                   code.endLine > 0 ? code.endLine
                                    : (code.wordLines.empty() ? 0 : code.wordLines.back()));
            // What the chip holds there: the image's words end where the code's room does.
            if (pc == kCalibrationWord)
                run.stop.pastEnd = ChipPastEnd::CalibrationWord;
            else if (!code.chains.empty() && pc >= chainRoutine().start && pc < routine.tailStart)
                run.stop.pastEnd = ChipPastEnd::ChainRoutine;
            else if (code.ramps && pc >= routine.tailStart && pc < kCalibrationWord)
                run.stop.pastEnd = ChipPastEnd::RampRoutine;
            return run;
        }
        const std::uint16_t word = words[std::size_t(index)];
        const int line =
            index < int(code.wordLines.size()) ? code.wordLines[std::size_t(index)] : 0;
        if (index == 0 ||
            (index <= int(code.wordLines.size()) && code.wordLines[std::size_t(index - 1)] != line))
            lineCycle = cycle;
        const PicInstruction* instruction = decode(word);
        if (!instruction) {
            stopAt(ChipStopKind::UnknownWord, line);
            return run;
        }
        const int operand = operandOf(*instruction, word);
        if (instruction == &kMovlw) {
            w = operand;
            cycle += 1;
            ++pc;
        } else if (instruction == &kMovwf) {
            ram[std::size_t(operand & 0x7F)] = std::uint8_t(w);
            if (operand == kPositionRegister)
                position = w;
            cycle += 1;
            ++pc;
        } else if (instruction == &kClrf) {
            ram[std::size_t(operand & 0x7F)] = 0;
            cycle += 1;
            ++pc;
        } else if (instruction == &kGoto && operand == chainRoutine().entry &&
                   std::any_of(code.chains.begin(), code.chains.end(), [line](const auto& c) {
                       return line >= c.firstLine && line <= c.lastLine;
                   })) {
            // A chain: its frames belong to the lines whose table words they were read from.
            if (!use(kChainStackUse, line))
                return run;
            PicEmulator chip = emulator();
            chip.jump(operand, w);
            const qint64 entered = cycle;
            if (!sent(chip, [&](const EmulatedFrame& e) {
                    const int at = e.tableWord - kCodeStartWord;
                    return at >= 0 && at < int(code.wordLines.size())
                               ? code.wordLines[std::size_t(at)]
                               : 0;
                }))
                return run;
            if (chip.fault) {
                cycle = entered;
                stopAt(ChipStopKind::UnknownWord, line);
                return run;
            }
            ram = chip.ram;
            w = chip.w;
            cycle = chip.cycles;
            pc = chip.pc;
        } else if (instruction == &kGoto) {
            cycle += 2;
            pc = operand;
        } else if (instruction == &kRetlw) {
            if (stack.empty()) {
                stopAt(ChipStopKind::ReturnWithoutCall, line);
                return run;
            }
            cycle += 2;
            pc = stack.back();
            stack.pop_back();
        } else if (instruction != &kCall) {
            stopAt(ChipStopKind::UnknownWord, line);
            return run;
        } else if (code.ramps && (operand == routine.groupEntry || operand == routine.memberEntry ||
                                  operand == routine.lastEntry)) {
            if (!use(operand == routine.lastEntry ? kRampStackUse : 1, line))
                return run;
            if (operand == routine.groupEntry)
                memberLines.clear();
            else
                memberLines.push_back(line);
            PicEmulator chip = emulator();
            chip.call(operand, w);
            check(!chip.fault, "the ramp routine runs", cycle);
            const std::size_t first = run.frames.size();
            if (!sent(chip, [&](const EmulatedFrame&) {
                    return memberLines[(run.frames.size() - first) % memberLines.size()];
                }))
                return run;
            ram = chip.ram;
            w = chip.w;
            position = chip.ram[kPositionRegister];
            cycle = chip.cycles;
            ++pc;
        } else if (operand == kDelayMsEntry || operand == kDelaySecEntry) {
            const bool seconds = operand == kDelaySecEntry;
            if (!use(seconds ? kDelaySecStackUse : kDelayMsStackUse, line))
                return run;
            cycle += (seconds ? qint64(kDelaySecUnitCycles) : kDelayMsUnitCycles) * units(w) + 7;
            ++pc;
        } else if (operand == kFrameEntry) {
            if (!use(kFrameStackUse, line))
                return run;
            ChipFrame f;
            f.statementCycle = lineCycle;
            f.startCycle = cycle + (sortieInversee ? kFrameStartBitLow : kFrameStartBitHigh);
            if (f.startCycle >= horizon) {
                stopAt(ChipStopKind::Horizon, 0);
                return run;
            }
            f.bytes = {255, std::uint8_t((w & 0xFF) >> 3), std::uint8_t(w & 7),
                       std::uint8_t(position & 0xFF)};
            f.line = line;
            run.frames.push_back(f);
            cycle += kFrameCallCycles;
            ++pc;
        } else if (operand < kCodeStartWord) {
            stopAt(ChipStopKind::UnknownWord, line);
            return run;
        } else {
            if (!use(1, line))
                return run;
            stack.push_back(pc + 1);
            cycle += 2;
            pc = operand;
        }
    }
    run.reached = cycle;
    return run;
}

bool sameFrame(const ChipFrame& a, const ChipFrame& b)
{
    return a.statementCycle == b.statementCycle && a.startCycle == b.startCycle &&
           a.bytes == b.bytes && a.line == b.line;
}

bool sameStop(const ChipStop& a, const ChipStop& b)
{
    // The stack in use at the horizon is not told: a run laid out from its loop stops early.
    return a.kind == b.kind && a.line == b.line && a.cycle == b.cycle &&
           (a.kind == ChipStopKind::Horizon || a.depth == b.depth) &&
           (a.kind != ChipStopKind::PastEnd || a.pastEnd == b.pastEnd);
}

// The frames of `t` that begin before `cycle`.
std::vector<ChipFrame> before(const ChipTimeline& t, qint64 cycle)
{
    std::vector<ChipFrame> frames;
    for (const ChipFrame& f : t.frames) {
        if (f.startCycle < cycle)
            frames.push_back(f);
    }
    return frames;
}

bool sameFrames(const std::vector<ChipFrame>& a, const std::vector<ChipFrame>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), sameFrame);
}

void checkShape(const ChipTimeline& t, qint64 horizon, int lineCount)
{
    check(t.horizonCycles == horizon, "horizon kept");
    for (std::size_t i = 0; i < t.frames.size(); ++i) {
        const ChipFrame& f = t.frames[i];
        check(f.startCycle < horizon && f.statementCycle >= kResetCycles &&
                  f.statementCycle < f.startCycle,
              "frame inside the horizon", f.startCycle);
        check(f.bytes[0] == 255 && f.card() < 32 && f.servo() < 8, "frame bytes", qint64(i));
        check(f.line >= 1 && f.line <= lineCount, "frame line", f.line);
        if (i > 0) {
            check(f.startCycle >= t.frames[i - 1].startCycle + kFrameCallCycles,
                  "frames one after the other", qint64(i));
        }
    }
    for (std::size_t i = 0; i < t.sounds.size(); ++i) {
        const ChipSound& s = t.sounds[i];
        check(s.cycle >= kResetCycles && s.cycle < horizon && s.line >= 2 && s.line <= lineCount,
              "a SON inside the horizon, on a compiled line", s.cycle);
        check(i == 0 || s.cycle >= t.sounds[i - 1].cycle, "SON lines in time order", qint64(i));
    }
    check(t.stop.cycle <= horizon && t.stop.line >= 0 && t.stop.line <= lineCount, "stop",
          t.stop.line);
    check((t.stop.kind == ChipStopKind::Horizon) == (t.stop.line == 0) ||
              t.stop.kind == ChipStopKind::PastEnd || t.stop.kind == ChipStopKind::WorkLimit,
          "a stop names its line", t.stop.line);
    check(t.maxStackDepth <= kStackLevels + 3 && t.maxStackLine >= 0 && t.maxStackLine <= lineCount,
          "stack depth", t.maxStackDepth);
    if (t.loop) {
        check(t.stop.kind == ChipStopKind::Horizon || t.stop.kind == ChipStopKind::WorkLimit,
              "a loop runs to the horizon");
        check(t.loop->periodCycles > 0 && t.loop->framesPerPass > 0 && t.loop->line >= 1 &&
                  t.loop->line <= lineCount,
              "loop", t.loop->periodCycles);
        check(t.loop->firstFrame + t.loop->framesPerPass <= qsizetype(t.frames.size()),
              "the first pass is in the frames", t.loop->firstFrame);
    }
}

// The text with, after its first line, as many lines "GOTO F<n>" each followed by its label
// "F<n>:" as bring the code to `shortBy` words below the end of its room: a full chip from a
// short input, at a few cycles a word.
QString filled(const QString& text, int shortBy)
{
    const qsizetype firstLine = text.indexOf(u'\n') + 1;
    if (firstLine == 0)
        return text;
    const GeneratedCode bare = GenerateCode(text);
    const qsizetype room = bare.codeLimitWord - kCodeStartWord;
    QString filler;
    for (qsizetype n = 0; n < room - bare.wordsNeeded - shortBy; ++n)
        filler += QStringLiteral("GOTO F%1\r\nF%1:\r\n").arg(n);
    return text.first(firstLine) + filler + text.sliced(firstLine);
}

} // namespace

// Layout: flags (bit 0 "Sortie Inversée", bit 1 text read as UTF-8, bit 2 the text filled to
// bits 4..3 words below a full chip), the horizon choice (bits 1..0: 10^4 to 10^7 cycles),
// where the shorter horizon falls (bits 6..0, plus one: that many 129ths of the longer; bit 7,
// when there are frames: at the start of the frame that bits 5..0 pick, or bit 6 one cycle
// after it), then the text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    const bool inverted = data[0] & 1;
    const char* raw = reinterpret_cast<const char*>(data + 3);
    QString text = (data[0] & 2) ? QString::fromUtf8(raw, qsizetype(size - 3))
                                 : QString::fromLatin1(raw, qsizetype(size - 3));
    if (data[0] & 4)
        text = filled(text, data[0] >> 3 & 3);
    static constexpr qint64 kHorizons[] = {10000, 100000, 1000000, 10000000};
    const qint64 horizon = kHorizons[data[1] & 3];

    const GeneratedCode code = GenerateCode(text);
    const int lineCount = int(movaldo::editor::cutLines(text).size());
    const ChipTimeline full = chipTimeline(code, inverted, horizon);
    checkShape(full, horizon, lineCount);
    check(full.sortieInversee == inverted, "polarity kept");

    // Stopping at the loop: the same run up to there.
    const ChipTimeline atLoop = chipTimeline(code, inverted, horizon, true);
    checkShape(atLoop, horizon, lineCount);
    check(atLoop.loop.has_value() == full.loop.has_value(), "the same loop");
    if (full.loop) {
        check(full.loop->startCycle == atLoop.loop->startCycle &&
                  full.loop->periodCycles == atLoop.loop->periodCycles &&
                  full.loop->firstFrame == atLoop.loop->firstFrame &&
                  full.loop->framesPerPass == atLoop.loop->framesPerPass &&
                  full.loop->line == atLoop.loop->line,
              "the same loop");
        check(atLoop.frames.size() <= full.frames.size() &&
                  std::equal(atLoop.frames.begin(), atLoop.frames.end(), full.frames.begin(),
                             sameFrame),
              "stopping at the loop gives a prefix");
        // Each later pass is the first one moved on by whole periods.
        const ChipLoop& loop = *full.loop;
        for (std::size_t i = std::size_t(loop.firstFrame + loop.framesPerPass);
             i < full.frames.size(); ++i) {
            ChipFrame earlier = full.frames[i - std::size_t(loop.framesPerPass)];
            earlier.statementCycle += loop.periodCycles;
            earlier.startCycle += loop.periodCycles;
            check(sameFrame(earlier, full.frames[i]), "passes alike", qint64(i));
        }
    } else {
        check(sameFrames(atLoop.frames, full.frames) && sameStop(atLoop.stop, full.stop),
              "without a loop, stopping at it changes nothing");
    }

    // A shorter horizon: a prefix.
    qint64 shorter = horizon * ((data[2] & 127) + 1) / 129;
    if (data[2] >= 128 && !full.frames.empty())
        shorter = full.frames[(data[2] & 63) % full.frames.size()].startCycle + (data[2] >> 6 & 1);
    const ChipTimeline part = chipTimeline(code, inverted, shorter);
    checkShape(part, shorter, lineCount);
    check(sameFrames(part.frames, before(full, shorter)), "a shorter horizon gives a prefix",
          shorter);
    check(part.maxStackDepth <= full.maxStackDepth, "stack depth grows with the horizon");
    if (part.stop.kind != ChipStopKind::Horizon)
        check(sameStop(part.stop, full.stop), "the same stop", part.stop.cycle);
    if (full.stop.kind != ChipStopKind::Horizon && full.stop.cycle < shorter)
        check(sameStop(part.stop, full.stop), "the same stop before the shorter horizon");
    if (part.loop) {
        check(full.loop && full.loop->startCycle == part.loop->startCycle &&
                  full.loop->periodCycles == part.loop->periodCycles,
              "the same loop before the shorter horizon");
    }

    if (code.pinPowerUpWords > 0) {
        // The pin statements run against gpsim's stimuli in the tests; here a script of input
        // changes from the input's bytes: frames and the outputs' changes in order, in the
        // horizon, and the same frames as without the script up to its first change.
        std::vector<ChipInputChange> inputs;
        for (std::size_t i = 3; i + 1 < std::min<std::size_t>(size, 9); i += 2)
            inputs.push_back({1 + data[i] % 5, data[i] >> 7, qint64(data[i + 1]) * horizon / 256});
        const ChipTimeline played = chipTimeline(code, inverted, horizon, false, inputs);
        checkShape(played, horizon, lineCount);
        for (std::size_t i = 0; i < played.pinEvents.size(); ++i) {
            check(played.pinEvents[i].cycle < horizon || played.stop.kind != ChipStopKind::Horizon,
                  "outputs' changes in the horizon");
            check(i == 0 || played.pinEvents[i - 1].cycle <= played.pinEvents[i].cycle,
                  "outputs' changes in time order", qint64(i));
        }
        qint64 first = horizon;
        for (const ChipInputChange& c : inputs)
            first = std::min(first, c.cycle);
        check(sameFrames(before(played, first), before(full, first)),
              "the script changes nothing before its first change");
        return 0;
    }

    // The chip as it runs the image, word by word, never taking a loop for done.
    HexChoices choices;
    choices.sortieInversee = inverted;
    const std::vector<std::uint16_t> words = imageWords(BuildHexImage(code.records, choices), code);
    const PlainRun plain = plainRun(words, code, inverted, horizon);
    if (full.stop.kind == ChipStopKind::WorkLimit) {
        // The timeline gave up: what it laid out up to there is still what the chip sends.
        const qint64 known = std::min(plain.reached, full.stop.cycle);
        std::vector<ChipFrame> sent;
        for (const ChipFrame& f : plain.frames) {
            if (f.startCycle < known)
                sent.push_back(f);
        }
        check(sameFrames(sent, before(full, known)), "the frames the chip sends, up to the limit",
              qint64(sent.size()));
        return 0;
    }
    check(sameFrames(plain.frames, before(full, plain.reached)), "the frames the chip sends",
          qint64(plain.frames.size()));
    check(plain.maxDepth <= full.maxStackDepth, "stack depth reached");
    if (plain.finished) {
        if (full.stop.kind == ChipStopKind::SilentLoop)
            check(plain.stop.kind == ChipStopKind::Horizon &&
                      plain.frames.size() == before(full, horizon).size(),
                  "a silent loop sends nothing more");
        else
            check(sameStop(plain.stop, full.stop), "the stop the chip meets",
                  qint64(plain.stop.kind));
        check(plain.maxDepth == full.maxStackDepth && plain.maxDepthLine == full.maxStackLine,
              "stack depth", plain.maxDepth);
    } else if (full.stop.kind != ChipStopKind::Horizon &&
               full.stop.kind != ChipStopKind::SilentLoop) {
        check(full.stop.cycle >= plain.reached, "a stop the chip does not meet", full.stop.cycle);
    }
    return 0;
}
