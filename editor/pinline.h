// SPDX-License-Identifier: GPL-3.0-or-later
// The pin statements: ATTENDRE, SI ... GOTO, SORTIE and IMPULSION on the chip's GP1-GP5. Their
// reading, which pin may be used which way, and the whole program's pin plan.
#pragma once

#include <array>
#include <optional>
#include <QString>
#include <QStringView>
#include <span>
#include <vector>

namespace movaldo::editor {

inline constexpr QStringView kWaitKeyword = u"ATTENDRE";   // ATTENDRE GPn v
inline constexpr QStringView kIfKeyword = u"SI";           // SI GPn v GOTO nom
inline constexpr QStringView kOutputKeyword = u"SORTIE";   // SORTIE GPn v
inline constexpr QStringView kPulseKeyword = u"IMPULSION"; // IMPULSION GPn v ms
inline constexpr int kPinCount = 6;                        // GP0-GP5
inline constexpr int kPulseMaxMs = 65535;
// ATTENDRE goes on once its pin has read the level without a change for this long.
inline constexpr int kDebounceMs = 20;
// An input reads 1 until something pulls it down: the weak pull-ups of GP1, GP2, GP4 and GP5
// and the external one GP3 needs hold an open input high, on the chip, on the PC and in both
// timelines alike.
inline constexpr int kInputRestLevel = 1;

enum class PinKind {
    Wait,   // ATTENDRE: reads the pin
    If,     // SI: reads the pin
    Output, // SORTIE: drives it
    Pulse,  // IMPULSION: drives it
};

inline bool readsPin(PinKind kind)
{
    return kind == PinKind::Wait || kind == PinKind::If;
}

struct PinLine {
    PinKind kind = PinKind::Wait;
    int pin = 0;   // 1-5
    int level = 0; // 0 or 1: the level waited for, tested, set, or driven during the pulse
    int ms = 0;    // IMPULSION only: 1-65535
    QString label; // SI only: the label jumped to, everything after "GOTO " as GOTO reads it
};

// Why a line whose first word is a pin keyword is not a pin statement.
enum class PinFault {
    Form,     // not the keyword, one blank, "GPn", one blank, 0 or 1, and what the kind takes
    Pin,      // no such pin, or one that cannot be used so (GP0; GP3 as an output)
    Duration, // IMPULSION outside 1-65535 ms
};

struct PinReading {
    bool isPin = false;            // the line's first word (up to a blank) is a pin keyword
    std::optional<PinLine> pin;    // set when the line is a well-formed pin statement
    std::optional<PinFault> fault; // set when it is a pin keyword's line but not a statement
    int namedPin = -1;             // the digit after "GP" once read, even on a faulty line
};

// The line without the characters that end it; a label line (one with ":") is a label before
// it is anything else, callers test isLabel first. Exact, case-sensitive keywords; a keyword
// is followed by a blank or ends the line, so "SIRENE" or "SORTIES" stay ordinary lines.
PinReading readPinLine(QStringView line);

// Inputs GP1-GP5, outputs GP1, GP2, GP4, GP5: GP0 carries the frames, GP3 is an input only.
bool canRead(int pin);
bool canDrive(int pin);
// GP4 and GP5 are the crystal's pins with « quartz ».
inline bool crystalPin(int pin)
{
    return pin == 4 || pin == 5;
}

enum class PinDirection { Unused, Input, Output };

// A fault of the program's pins, with the line (0-based) it is on.
struct PinPlanFault {
    enum class Kind {
        Form,        // PinFault::Form
        Pin,         // PinFault::Pin
        Duration,    // PinFault::Duration
        Quartz,      // GP4 or GP5 with « quartz »
        ReadsOutput, // ATTENDRE or SI on a pin that an earlier line drives
        BothWays,    // SORTIE or IMPULSION on a pin that an earlier line reads
    };
    qsizetype line = 0;
    Kind kind = Kind::Form;
    int pin = 0;              // the pin named, when the line names one that exists (0-5)
    qsizetype firstLine = -1; // BothWays, ReadsOutput: the line that set the pin's direction

    friend bool operator==(const PinPlanFault&, const PinPlanFault&) = default;
};

// Each pin's direction for the whole program, set by the first line that uses it, and each
// output's rest level: the opposite of the level its first IMPULSION drives, else 0, so that
// an active-low trigger is not held on before its first pulse.
struct PinPlan {
    std::array<PinDirection, kPinCount> direction{};
    std::array<int, kPinCount> restLevel{};
    std::array<qsizetype, kPinCount> firstLine{-1, -1, -1, -1, -1, -1};
    std::vector<PinPlanFault> faults; // in line order
    // Per line: its statement when it is a well-formed pin line, also when the plan finds a
    // fault with it (quartz, a pin used both ways), empty for every other line. Empty
    // altogether for a program without pin lines.
    std::vector<std::optional<PinLine>> lines;

    // Line k's statement, or null.
    const PinLine* line(qsizetype k) const
    {
        if (k < 0 || std::size_t(k) >= lines.size() || !lines[std::size_t(k)])
            return nullptr;
        return &*lines[std::size_t(k)];
    }

    bool usesPins() const
    {
        for (PinDirection d : direction)
            if (d != PinDirection::Unused)
                return true;
        return false;
    }
    bool isOutput(int pin) const { return direction[std::size_t(pin)] == PinDirection::Output; }
    bool isInput(int pin) const { return direction[std::size_t(pin)] == PinDirection::Input; }
};

// The plan of `lines` (each without the characters that end it). `quartz`: the chip runs from
// a crystal, GP4 and GP5 are not free.
PinPlan planPins(std::span<const QString> lines, bool quartz);

// What a fault says, in French, without the line (the caller places it).
QString pinFaultText(const PinPlanFault& fault);

} // namespace movaldo::editor
