// SPDX-License-Identifier: GPL-3.0-or-later
// The module that the programs load at their first beep: the Beeper as a run's beep output.
#pragma once

#include "runner/beepoutput.h"

#include <QObject>

namespace movaldo::beep {

class BeepPlugin : public QObject, public runner::BeepOutputFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID MOVALDO_BEEP_OUTPUT_FACTORY_IID)
    Q_INTERFACES(movaldo::runner::BeepOutputFactory)
public:
    std::unique_ptr<runner::BeepOutput> createBeepOutput() override;
};

} // namespace movaldo::beep
