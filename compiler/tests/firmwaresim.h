// SPDX-License-Identifier: GPL-3.0-or-later
// Test support for firmware images: run one in gpsim (PIC12F675 at 4 MHz), decode pin GP0
// as a serial line, and have gpdasm and srec_info read an image file.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace movaldo::compiler::testing {

// The record RETLW 0x80 at word 0x3FF: the factory calibration that a blank simulated chip
// lacks. Only ever added to a test's copy of an image.
inline constexpr const char* kCalibrationRecord = ":0207FE00803445";

// The image with the calibration record put before its configuration record.
QString withCalibrationWord(const QString& image);

struct PinChange {
    // Instruction cycles (1 µs at 4 MHz) since reset at which the pin takes the level: gpsim
    // logs a write with the cycle of the instruction that makes it, one below the pin's.
    qint64 cycle = 0;
    bool high = false;
};

// A level on an input pin from a cycle on, in our count (gpsim's is one below, as for GP0).
struct PinStimulus {
    int pin = 0;
    qint64 cycle = 0;
    bool high = false;
};

// An output pin, GP1 to GP5, that takes a level: `fromInput` when it begins to drive.
struct PinEdge {
    int pin = 0;
    qint64 cycle = 0;
    bool high = false;
    bool fromInput = false;
};

struct Simulation {
    QString error;              // empty when gpsim ran
    std::vector<PinChange> gp0; // the line level seen on GP0, from its first change
    // Every write of GP0's level by the firmware while GP0 is an output, also those that
    // leave the line as it was (the firmware writes each bit's level again and again).
    std::vector<PinChange> gp0Writes;
    std::vector<PinEdge> pins; // GP1 to GP5 as outputs, in time order
    qint64 cycles = 0;         // simulated cycles
    QByteArray usartBytes;     // what gpsim's own usart module received (idle-high line)
};

// What general-purpose register `address` holds before a run with `fillRam`: never 0, and
// different from one register to the next, as a real chip's RAM may be at power-up.
int filledRamValue(int address);

// Runs the image (with its calibration word) for `cycles` instruction cycles. While GP0 is an
// input the line rests at the idle level (`idleHigh`); gpsim's usart module listens on GP0
// too when the line is idle high. gpsim starts with RAM at 0; `fillRam` writes
// filledRamValue() into every general-purpose register first.
// Each pin in `inputs` is driven from power-up, high until its first stimulus.
Simulation simulate(const QString& image, qint64 cycles, bool idleHigh, bool fillRam = false,
                    const std::vector<PinStimulus>& inputs = {});

struct SerialByte {
    qint64 startCycle = 0; // the edge that began the start bit
    int value = 0;
    bool edge = true; // decodeWrites: the start bit changed the line
};

struct SerialDecode {
    std::vector<SerialByte> bytes;
    QString error; // a start bit that was no start bit or a missing stop bit
};

// A receiver at `baud` bit/s, 8N1, lowest bit first, sampling each bit in its middle. Bytes
// whose stop bit lies beyond the simulated time are not counted.
SerialDecode decodeSerial(const Simulation& simulation, bool idleHigh, double baud = 2400);

// As decodeSerial, but a byte begins at the first write of the start level once the receiver
// is ready, whether or not the line changes there: a start bit on a line that already rests
// at that level is found too (with `edge` false).
SerialDecode decodeWrites(const Simulation& simulation, bool idleHigh, double baud = 2400);

// A program whose code takes the chip's room to its last word, then runs off its end: `head`
// (its first line is never compiled), one-word GOTO lines each to the label after it, END.
QStringList fullChipProgram(const QStringList& head);

// What gpdasm makes of the HEX file (its listing), or empty with `error` set.
QString disassembly(const QString& hexPath, QString* error);

// Empty when gpdasm and srec_info both read the HEX file without complaint, else what they said.
QString toolsComplaint(const QString& hexPath);

} // namespace movaldo::compiler::testing
