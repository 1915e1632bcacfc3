// SPDX-License-Identifier: GPL-3.0-or-later
// The PIC mid-range instructions that generated code and the ramp routine hold, as an
// assembler's opcode table: the code generator writes its words with it and the chip timeline
// reads them back with it.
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
    FileDest,  // f in bits 6..0 and d in bit 7 (1: the result goes to f, 0: to W): f | d << 7
    FileBit,   // f in bits 6..0 and the bit number in bits 9..7: f | b << 7
    None,      // no operand
};

// Register file addresses and STATUS bits that the ramp and chain routines name.
inline constexpr int kIndfRegister = 0x00;
inline constexpr int kPclRegister = 0x02; // written: the PC jumps to PCLATH<1:0> x 256 + W
inline constexpr int kStatusRegister = 0x03;
inline constexpr int kFsrRegister = 0x04;
inline constexpr int kPclathRegister = 0x0A;
inline constexpr int kStatusCarry = 0;
inline constexpr int kStatusZero = 2;
inline constexpr int kToFile = 1 << 7; // FileDest: the result goes back to f

struct PicInstruction {
    std::string_view name;
    std::uint16_t opcode; // the word with every operand bit 0
    std::uint16_t mask;   // the bits that tell this instruction from the others
    PicOperand operand;
    int cycles; // instruction cycles, 1 µs each at 4 MHz; a skip that skips takes one more
};

// Name, opcode, mask, operand, cycles.
inline constexpr PicInstruction kMovlw{"MOVLW", 0x3000, 0x3C00, PicOperand::Literal8, 1};
inline constexpr PicInstruction kMovwf{"MOVWF", 0x0080, 0x3F80, PicOperand::File7, 1};
inline constexpr PicInstruction kCall{"CALL", 0x2000, 0x3800, PicOperand::Address11, 2};
inline constexpr PicInstruction kGoto{"GOTO", 0x2800, 0x3800, PicOperand::Address11, 2};
inline constexpr PicInstruction kRetlw{"RETLW", 0x3400, 0x3C00, PicOperand::Literal8, 2};
// What a ramp routine steps and divides with.
inline constexpr PicInstruction kMovf{"MOVF", 0x0800, 0x3F00, PicOperand::FileDest, 1};
inline constexpr PicInstruction kAddwf{"ADDWF", 0x0700, 0x3F00, PicOperand::FileDest, 1};
inline constexpr PicInstruction kSubwf{"SUBWF", 0x0200, 0x3F00, PicOperand::FileDest, 1};
inline constexpr PicInstruction kXorwf{"XORWF", 0x0600, 0x3F00, PicOperand::FileDest, 1};
inline constexpr PicInstruction kIorwf{"IORWF", 0x0400, 0x3F00, PicOperand::FileDest, 1};
inline constexpr PicInstruction kComf{"COMF", 0x0900, 0x3F00, PicOperand::FileDest, 1};
inline constexpr PicInstruction kIncf{"INCF", 0x0A00, 0x3F00, PicOperand::FileDest, 1};
inline constexpr PicInstruction kDecf{"DECF", 0x0300, 0x3F00, PicOperand::FileDest, 1};
inline constexpr PicInstruction kDecfsz{"DECFSZ", 0x0B00, 0x3F00, PicOperand::FileDest, 1};
inline constexpr PicInstruction kRlf{"RLF", 0x0D00, 0x3F00, PicOperand::FileDest, 1};
inline constexpr PicInstruction kClrf{"CLRF", 0x0180, 0x3F80, PicOperand::File7, 1};
inline constexpr PicInstruction kBcf{"BCF", 0x1000, 0x3C00, PicOperand::FileBit, 1};
inline constexpr PicInstruction kBsf{"BSF", 0x1400, 0x3C00, PicOperand::FileBit, 1};
inline constexpr PicInstruction kBtfsc{"BTFSC", 0x1800, 0x3C00, PicOperand::FileBit, 1};
inline constexpr PicInstruction kBtfss{"BTFSS", 0x1C00, 0x3C00, PicOperand::FileBit, 1};
inline constexpr PicInstruction kAddlw{"ADDLW", 0x3E00, 0x3E00, PicOperand::Literal8, 1};
inline constexpr PicInstruction kIorlw{"IORLW", 0x3800, 0x3F00, PicOperand::Literal8, 1};
inline constexpr PicInstruction kNop{"NOP", 0x0000, 0x3F9F, PicOperand::None, 1};
inline constexpr PicInstruction kReturn{"RETURN", 0x0008, 0x3FFF, PicOperand::None, 2};

inline constexpr std::array<const PicInstruction*, 24> kPicInstructions = {
    &kMovlw, &kMovwf, &kCall,  &kGoto,  &kRetlw, &kMovf,   &kAddwf, &kSubwf,
    &kXorwf, &kIorwf, &kComf,  &kIncf,  &kDecf,  &kDecfsz, &kRlf,   &kClrf,
    &kBcf,   &kBsf,   &kBtfsc, &kBtfss, &kAddlw, &kIorlw,  &kNop,   &kReturn};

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
    case PicOperand::FileDest:
        return 0x00FF;
    case PicOperand::FileBit:
        return 0x03FF;
    case PicOperand::None:
        return 0x0000;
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
