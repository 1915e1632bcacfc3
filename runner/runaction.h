// SPDX-License-Identifier: GPL-3.0-or-later
// One thing the run must do next, as the interpreter asks for it: the driver carries it out
// (a selection, an event pump, the start beep, a frame, a wait, a sound, an output pin, a wait
// on an input pin, a message, the end).
#pragma once

#include <QString>
#include <QtGlobal>

namespace movaldo::runner {

struct RunAction {
    enum class Kind {
        Select, // show the running line: `start` (0-based) and `length` in the program text
        Pump,   // let pending events be processed once, then go on
        Beep,   // the start beep; go on when it has ended
        Frame,  // PutPositionServo(card, servo, position), each 0..255
        Wait,   // Delay(ms), ms >= 0; 0 only lets events through
        // Start the sound file `text` (an absolute path) now, replacing any sound under way,
        // and go on at once; an empty `text` stops the sound. The run's end stops it too.
        Sound,
        Output,   // set output pin `pin` (1-5) to `level`, and go on at once
        AwaitPin, // ATTENDRE: go on once input `pin` has read `level` for `ms` without a change
        Message,  // a message box (title "Erreur") with `text`; the run ends once it is closed
        Ended,    // the run has ended
    };

    Kind kind = Kind::Ended;
    qsizetype start = 0;
    qsizetype length = 0;
    int card = 0;
    int servo = 0;
    int position = 0;
    qint64 ms = 0;
    int pin = 0;
    int level = 0;
    QString text;
    // A RAMP group's steps are timed from its start, so that a late timer never adds up:
    // the group's first Frame has groupStart set (its time is the group's start), and each
    // Wait of the group has groupThirds >= 0, the wait ending that many thirds of a ms
    // after the start; its `ms` is then the step's nominal length, rounded.
    bool groupStart = false;
    // A RAMP frame after the group's first step: the servo is on its way from the step
    // before, which a chart draws as a slope.
    bool rampSlope = false;
    qint64 groupThirds = -1;

    friend bool operator==(const RunAction&, const RunAction&) = default;
};

} // namespace movaldo::runner
