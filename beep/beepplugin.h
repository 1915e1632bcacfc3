// SPDX-License-Identifier: GPL-3.0-or-later
// The module that the programs load at their first beep or at the RUN of a program with SON
// lines: the Beeper as a run's beep output, PulseSound as its sound output.
#pragma once

#include "runner/beepoutput.h"
#include "runner/soundoutput.h"

#include <QObject>

namespace movaldo::beep {

class BeepPlugin : public QObject,
                   public runner::BeepOutputFactory,
                   public runner::SoundOutputFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID MOVALDO_BEEP_OUTPUT_FACTORY_IID)
    Q_INTERFACES(movaldo::runner::BeepOutputFactory movaldo::runner::SoundOutputFactory)
public:
    std::unique_ptr<runner::BeepOutput> createBeepOutput() override;
    std::unique_ptr<runner::SoundOutput> createSoundOutput() override;
};

} // namespace movaldo::beep
