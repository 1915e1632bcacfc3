// SPDX-License-Identifier: GPL-3.0-or-later
// The beep where no sound can be made: its 100 ms pass all the same.
#pragma once

#include "runner/beepoutput.h"

#include <QTimer>

namespace movaldo::runner {

class SilentBeep : public BeepOutput {
public:
    SilentBeep();
    void play(std::function<void()> finished) override;

private:
    QTimer m_length;
    std::function<void()> m_finished;
};

} // namespace movaldo::runner
