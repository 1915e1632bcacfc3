// SPDX-License-Identifier: GPL-3.0-or-later
// The fixed PIC12F675 firmware rows, the two forms of row 12, the four configuration records
// and the chip's memory layout: every constant of the image, kept in one place.
#pragma once

#include <array>
#include <string_view>

namespace movaldo::compiler {

// Word addresses (14-bit words; a record's byte address is twice the word address).
inline constexpr int kCodeStartWord = 0x100;   // the firmware jumps here after start-up
inline constexpr int kCalibrationWord = 0x3FF; // RETLW with the factory OSCCAL value
inline constexpr int kProgramWords = 1024;     // program memory of the chip
// Words the generated code may use: 0x100 to 0x3FE.
inline constexpr int kCodeWordsAvailable = kCalibrationWord - kCodeStartWord;

// Entry points of the firmware routines that generated code calls.
inline constexpr int kDelayMsEntry = 0x010;  // W = units of 1282 cycles, 0 = 256
inline constexpr int kDelaySecEntry = 0x011; // W = passes of 10 x 100 units, 0 = 256
inline constexpr int kFrameEntry = 0x012;    // W = card * 8 + servo, position in RAM 0x5F
// The RAM register that holds the position for the servo frame routine.
inline constexpr int kPositionRegister = 0x5F;

// Timing of the firmware in instruction cycles (1 µs each at 4 MHz), as the chip runs it.
inline constexpr int kResetCycles = 17; // reset to the first generated word (word 0x100)
// Each routine from the start of the CALL that enters it to the end of its return; a count
// of 0 in W makes 256 units.
inline constexpr int kDelayMsUnitCycles = 1282; // 256 passes of 5 cycles and the outer loop
inline constexpr int kDelayMsCallCycles = 7;
inline constexpr int kDelaySecUnitCycles = 1282146; // 10 calls of the millisecond routine, W = 100
inline constexpr int kDelaySecCallCycles = 7;
inline constexpr int kFrameCallCycles = 16455;
// From the start of the frame routine's CALL to the first start bit on GP0: a low start bit
// ("Sortie Inversée" ticked) is written 3 cycles later than a high one.
inline constexpr int kFrameStartBitLow = 71;
inline constexpr int kFrameStartBitHigh = 68;
inline constexpr int kByteCycles = 4100; // start to start: 10 bits of 410 cycles
inline constexpr int kFrameBytes = 4;

// General-purpose registers are 0x20 to 0x5F, the same in both banks. The firmware's routines
// that can run (start-up, delays, frame) read or write these directly; the frame loop also
// reaches 0x3E-0x41 and GPIO through FSR, which it leaves changed. 0x38 appears only in the
// start-up text routine at 0x015, which the jump at 0x014 passes over. The rest is free.
inline constexpr int kFirstGeneralRegister = 0x20;
inline constexpr int kLastGeneralRegister = 0x5F;
struct RegisterRange {
    int first = 0;
    int last = 0;
};
inline constexpr std::array<RegisterRange, 5> kFirmwareRegisters = {
    {{0x20, 0x20}, {0x23, 0x23}, {0x2F, 0x37}, {0x3A, 0x41}, {0x5F, 0x5F}}};

constexpr bool firmwareUsesRegister(int address)
{
    for (const RegisterRange range : kFirmwareRegisters) {
        if (address >= range.first && address <= range.last)
            return true;
    }
    return false;
}

// The hardware stack and the levels each routine takes, its own CALL included.
inline constexpr int kStackLevels = 8;
inline constexpr int kDelayMsStackUse = 1;
inline constexpr int kDelaySecStackUse = 2; // it calls the millisecond routine
inline constexpr int kFrameStackUse = 3;    // the frame loop, then the bit and mask routines

// Rows 1 to 24, byte addresses 0x0000 to 0x017F (words 0x000 to 0x0BF). Row 12 (index 11)
// is left empty here: it comes from row12() because the output polarity switches it.
inline constexpr std::array<std::string_view, 24> kFirmwareRows = {
    ":100000000528000000000000BA288316FE30850095", // reset, interrupt jump, TRISIO = 0xFE
    ":1000100083128316FF23900083121428000000002F", // CALL 0x3FF, OSCCAL, jump via 0x014
    ":10002000662833284528452800290030B6000030CE", // entry jumps 0x010..0x014
    ":10003000B7001E30B50030103D3084000B30B100E9", // character-sending routine
    ":10004000BD00840A0A08B800E0308A00AC30013EE6",
    ":10005000310703188A0AAC20800038088A00840A15",
    ":10006000B10B22287820BC00BB01BA0164306620A5", // second delay routine from 0x033
    ":10007000BA0A0A30A0003A082002031D3628BB0A3B",
    ":100080003B083C02031D35280800BA005F08BE008B", // servo frame routine from 0x045
    ":100090003A080739BF003A08A3000310A30C031065",
    ":1000A000A30C0310230CC000FF30C1000030B600C9",
    std::string_view(),                            // row 12, switched
    ":1000C0000800DF000800630063000528B200B101EA", // millisecond delay routine from 0x066
    ":1000D00000000000B10B6828B20B682800348400CF", // bit-mask routine from 0x06F
    ":1000E000840AAF010314AF0D840B73282F08080096",
    ":1000F0000530B707360807396F20B6003D083D3E8A", // frame-sending loop
    ":10010000B200031096200830B30032088400800C3F",
    ":100110009620B30B852832088400800C301C80099F",
    ":1001200003149620B203BD0B8128003437088400E5", // bit-sending routine from 0x096
    ":100130003508B40003083018013A013903100319D7",
    ":1001400003143608031C8004360903188005A82808",
    ":10015000A928B40BA1280034820000344834653447", // character table from 0x0AC
    ":100160006C346C346F34203457346F3472346C34E4",
    ":1001700064340B340900000000000000000000009F", // RETFIE at 0x0BA, NOPs
};
inline constexpr int kSwitchedRowIndex = 11;

// Row 12: word 0x05C is BCF 0x30,0 ("Sortie Inversée" ticked: the bits leave GP0 as they
// are, idle high) or BSF 0x30,0 (every bit inverted, idle low).
inline constexpr std::string_view kRow12SortieInversee =
    ":1000B0000030B7001E30B50030100430BD0078208D";
inline constexpr std::string_view kRow12Other = ":1000B0000030B7001E30B50030140430BD00782089";

// Configuration word at 0x2007: FOSC XT (0x001) or internal (0x004), watchdog off, power-up
// timer on, MCLR as input, brown-out off; CP and CPD cleared (0x000) when protected.
inline constexpr std::string_view kConfigQuartzProtected = ":02400E000100AF";
inline constexpr std::string_view kConfigQuartz = ":02400E0081012E";
inline constexpr std::string_view kConfigInternalProtected = ":02400E000400AC";
inline constexpr std::string_view kConfigInternal = ":02400E0084012B";

inline constexpr std::string_view kEndRecord = ":00000001FF";

constexpr std::string_view row12(bool sortieInversee)
{
    return sortieInversee ? kRow12SortieInversee : kRow12Other;
}

constexpr std::string_view configRecord(bool quartz, bool protect)
{
    if (quartz)
        return protect ? kConfigQuartzProtected : kConfigQuartz;
    return protect ? kConfigInternalProtected : kConfigInternal;
}

} // namespace movaldo::compiler
