// SPDX-License-Identifier: GPL-3.0-or-later
// The three run settings of the window ("delay exec", the pause box, "Start beep"), read
// again at each use so that they can be changed while a program runs.
#pragma once

#include <QString>

namespace movaldo::runner {

class RunSettings {
public:
    virtual ~RunSettings() = default;
    virtual bool delayExec() const = 0;    // Check2: make the pause after each line
    virtual QString pauseText() const = 0; // Text3: the pause in ms, read with LeadingNumber
    virtual bool startBeep() const = 0;    // Check3: beep at a label line holding "START:"
};

// Settings that stay as they are set: movaldo-run's options, tests.
struct FixedRunSettings : RunSettings {
    bool delay = false;
    QString pause = QStringLiteral("200");
    bool beep = true;

    bool delayExec() const override { return delay; }
    QString pauseText() const override { return pause; }
    bool startBeep() const override { return beep; }
};

} // namespace movaldo::runner
