// SPDX-License-Identifier: GPL-3.0-or-later
// The PC's run in virtual time on the simulated card, paced by the 2400-baud line as a real
// run is: what movaldo-run --simulate plays and what the comparison with the chip takes.
#pragma once

#include "card/simulatedcard.h"
#include "runner/virtualrun.h"

namespace movaldo::checks {

class CardRun {
public:
    // `settings` must outlive the run.
    explicit CardRun(const runner::RunSettings& settings, QLocale locale = QLocale::system());

    // Each frame's `arrival` is when its last stop bit has reached the card, in virtual time
    // since RUN.
    runner::VirtualRun& run() { return m_run; }
    const card::SimulatedCard& cards() const { return m_cards; }

private:
    runner::VirtualRun m_run;
    card::SimulatedCard m_cards;
};

} // namespace movaldo::checks
