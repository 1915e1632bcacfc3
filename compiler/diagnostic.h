// SPDX-License-Identifier: GPL-3.0-or-later
// What a compile reports about one program line, for the window's message boxes and the
// command line's "PROGRAM:LINE: message".
#pragma once

#include <QString>

namespace movaldo::compiler {

struct Diagnostic {
    enum class Kind {
        UnknownForm,    // the line fits no statement form ("fonction inconnu")
        UnknownLabel,   // GOTO or CALL names no label
        UnplacedLabel,  // the label is never met before "END"
        DuplicateLabel, // a second label of a name already placed
        MisplacedColon, // a label line whose ":" is not its last character
        NumberTooLarge, // an argument beyond the signed 16-bit range
        ProgramTooLong, // the code does not fit below the calibration word
        RampLimit,      // a RAMP group the chip cannot play (too many servos)
    };

    Kind kind = Kind::UnknownForm;
    int line = 0;    // 1-based line number in the program text
    QString message; // one line of French, without the line number
    QString boxText; // the text of the "erreur" message box
};

} // namespace movaldo::compiler
