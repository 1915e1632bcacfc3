// SPDX-License-Identifier: GPL-3.0-or-later
#include "compiler/picemulator.h"

#include "compiler/firmware.h"
#include "compiler/picinstructions.h"

#include <algorithm>

namespace movaldo::compiler {

namespace {

// Negative, so it can never equal a real word address.
constexpr int kReturnMark = -1;                  // the return address of the outer call
constexpr std::int64_t kRunawaySteps = 50000000; // instructions: a group of the longest ramps
                                                 // takes about 3 million

} // namespace

PicEmulator::PicEmulator()
{
    // A run that strays into words nobody loaded then stops with a fault, because step() refuses
    // kBlankWord.
    program.fill(kBlankWord);
}

// Words that would land past the end of program memory are dropped without a fault.
void PicEmulator::load(int at, const std::vector<std::uint16_t>& words)
{
    for (std::size_t i = 0; i < words.size() && at + int(i) < int(program.size()); ++i)
        program[std::size_t(at) + i] = words[i];
}

void PicEmulator::call(int target, int wValue)
{
    w = wValue & 0xFF;
    stack.push_back(kReturnMark);
    maxDepth = std::max(maxDepth, int(stack.size()));
    cycles += kCall.cycles;
    pc = target;
    for (std::int64_t steps = 0; !fault && pc != kReturnMark && steps < kRunawaySteps; ++steps)
        step();
    if (pc != kReturnMark)
        fault = true;
}

void PicEmulator::jump(int target, int wValue)
{
    w = wValue & 0xFF;
    const std::size_t depth = stack.size();
    cycles += kGoto.cycles;
    pc = target;
    m_jumped = false;
    std::int64_t steps = 0;
    for (; !fault && steps < kRunawaySteps; ++steps) {
        step();
        if (m_jumped && stack.size() == depth)
            return;
    }
    fault = true;
}

int PicEmulator::read(int file) const
{
    // INDF is no register of its own: it stands for the one whose address FSR holds.
    if (file == kIndfRegister)
        return ram[std::size_t(ram[kFsrRegister] & 0x7F)];
    return ram[std::size_t(file & 0x7F)];
}

void PicEmulator::write(int file, int value)
{
    if (file == kIndfRegister)
        file = ram[kFsrRegister] & 0x7F;
    ram[std::size_t(file & 0x7F)] = std::uint8_t(value);
}

// Only the low byte counts, so callers may pass a sum before it is cut: 256 sets Z.
void PicEmulator::setZ(int value)
{
    std::uint8_t& status = ram[kStatusRegister];
    status = std::uint8_t((value & 0xFF) == 0 ? status | (1 << kStatusZero)
                                              : status & ~(1 << kStatusZero));
}

void PicEmulator::step()
{
    if (pc < 0 || pc >= int(program.size())) {
        fault = true;
        return;
    }
    const std::uint16_t word = program[std::size_t(pc)];
    const PicInstruction* in = decode(word);
    if (!in || word == kBlankWord) {
        fault = true;
        return;
    }
    const int operand = operandOf(*in, word);
    const int f = operand & 0x7F;
    const bool toFile = (operand & kToFile) != 0;
    const int bit = (operand >> 7) & 7;
    std::uint8_t& status = ram[kStatusRegister];
    const auto carry = [&](bool set) {
        status = std::uint8_t(set ? status | (1 << kStatusCarry) : status & ~(1 << kStatusCarry));
    };
    const auto result = [&](int value) {
        if (toFile)
            write(f, value & 0xFF);
        else
            w = value & 0xFF;
    };
    int next = pc + 1;
    cycles += in->cycles;
    m_jumped = false;
    if (in == &kMovlw) {
        w = operand & 0xFF;
    } else if (in == &kMovwf) {
        write(f, w);
        if (f == kPclRegister) {
            // A computed jump: PCLATH gives the high bits, and it takes a cycle more.
            next = (ram[kPclathRegister] & 0x1F) << 8 | w;
            lastJumpTarget = next;
            cycles += 1;
            m_jumped = true;
        }
    } else if (in == &kClrf) {
        write(f, 0);
        setZ(0);
    } else if (in == &kMovf) {
        const int v = read(f);
        setZ(v);
        result(v);
    } else if (in == &kComf) {
        const int v = ~read(f) & 0xFF;
        setZ(v);
        result(v);
    } else if (in == &kIncf || in == &kDecf) {
        const int v = (read(f) + (in == &kIncf ? 1 : -1)) & 0xFF;
        setZ(v);
        result(v);
    } else if (in == &kDecfsz) {
        const int v = (read(f) - 1) & 0xFF;
        result(v);
        if (v == 0) {
            ++next;
            cycles += 1;
        }
    } else if (in == &kAddwf || in == &kAddlw) {
        const int a = in == &kAddwf ? read(f) : operand & 0xFF;
        const int sum = a + w;
        carry(sum > 0xFF);
        setZ(sum);
        if (in == &kAddlw)
            w = sum & 0xFF;
        else
            result(sum);
    } else if (in == &kSubwf) {
        const int a = read(f);
        carry(a >= w);
        setZ(a - w);
        result(a - w);
    } else if (in == &kXorwf || in == &kIorwf) {
        const int v = in == &kXorwf ? (read(f) ^ w) : (read(f) | w);
        setZ(v);
        result(v);
    } else if (in == &kIorlw) {
        w = (w | operand) & 0xFF;
        setZ(w);
    } else if (in == &kRlf) {
        const int v = read(f);
        const int c = status & (1 << kStatusCarry) ? 1 : 0;
        carry((v & 0x80) != 0);
        result((v << 1) | c);
    } else if (in == &kBcf || in == &kBsf) {
        const int v = read(f);
        write(f, in == &kBsf ? v | (1 << bit) : v & ~(1 << bit));
    } else if (in == &kBtfsc || in == &kBtfss) {
        const bool set = (read(f) >> bit) & 1;
        if (set == (in == &kBtfss)) {
            ++next;
            cycles += 1;
        }
    } else if (in == &kNop) {
    } else if (in == &kGoto) {
        next = operand;
    } else if (in == &kCall) {
        if (operand == kFrameEntry) {
            // The frame routine: what it sends, its length, and the registers it leaves
            // changed (FSR and W among them).
            frames.push_back({cycles - kCall.cycles, w, ram[kPositionRegister], lastJumpTarget});
            maxDepth = std::max(maxDepth, int(stack.size()) + kFrameStackUse);
            cycles += kFrameCallCycles - kCall.cycles;
            ram[kFsrRegister] = 0x41;
            w = 0;
        } else {
            if (stack.size() >= std::size_t(kStackLevels)) {
                fault = true;
                return;
            }
            stack.push_back(pc + 1);
            maxDepth = std::max(maxDepth, int(stack.size()));
            next = operand;
        }
    } else if (in == &kRetlw || in == &kReturn) {
        if (stack.empty()) {
            fault = true;
            return;
        }
        if (in == &kRetlw)
            w = operand & 0xFF;
        next = stack.back();
        stack.pop_back();
    } else {
        fault = true;
        return;
    }
    pc = next;
}

} // namespace movaldo::compiler
