// SPDX-License-Identifier: GPL-3.0-or-later
// The PIC mid-range instructions that generated code holds, as an assembler's opcode table:
// the code generator writes its words with it and the chip timeline reads them back with it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace movaldo::compiler {

// A 14-bit instruction word is the opcode with the operand in the bits that `mask` leaves 0.
enum class PicOperand {
    Literal8,  // k, bits 7..0
    File7,     // f, bits 6..0 (the register address within its bank)
    Address11, // a word address, bits 10..0; PCLATH<4:3> give the rest (0 on this chip's page)
};

struct PicInstruction {
    std::string_view name;
    std::uint16_t opcode; // the word with every operand bit 0
    std::uint16_t mask;   // the bits that tell this instruction from the others
    PicOperand operand;
    int cycles; // instruction cycles, 1 µs each at 4 MHz
};

// Name, opcode, mask, operand, cycles.
inline constexpr PicInstruction kMovlw{"MOVLW", 0x3000, 0x3C00, PicOperand::Literal8, 1};
inline constexpr PicInstruction kMovwf{"MOVWF", 0x0080, 0x3F80, PicOperand::File7, 1};
inline constexpr PicInstruction kCall{"CALL", 0x2000, 0x3800, PicOperand::Address11, 2};
inline constexpr PicInstruction kGoto{"GOTO", 0x2800, 0x3800, PicOperand::Address11, 2};
inline constexpr PicInstruction kRetlw{"RETLW", 0x3400, 0x3C00, PicOperand::Literal8, 2};

inline constexpr std::array<const PicInstruction*, 5> kPicInstructions = {&kMovlw, &kMovwf, &kCall,
                                                                          &kGoto, &kRetlw};

// An erased word of program memory (ADDLW 0xFF if it ever runs).
inline constexpr std::uint16_t kBlankWord = 0x3FFF;

constexpr std::uint16_t operandMask(PicOperand operand)
{
    switch (operand) {
    case PicOperand::Literal8:
        return 0x00FF;
    case PicOperand::File7:
        return 0x007F;
    case PicOperand::Address11:
        return 0x07FF;
    }
    return 0;
}

// The word of `instruction` with `operand` cut to its field.
constexpr std::uint16_t encode(const PicInstruction& instruction, int operand)
{
    return std::uint16_t(instruction.opcode |
                         (unsigned(operand) & operandMask(instruction.operand)));
}

constexpr int operandOf(const PicInstruction& instruction, std::uint16_t word)
{
    return word & operandMask(instruction.operand);
}

// The table entry whose opcode the word holds; null for a word that no entry encodes.
constexpr const PicInstruction* decode(std::uint16_t word)
{
    for (const PicInstruction* instruction : kPicInstructions) {
        if ((word & instruction->mask) == instruction->opcode)
            return instruction;
    }
    return nullptr;
}

} // namespace movaldo::compiler
