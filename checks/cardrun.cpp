// SPDX-License-Identifier: GPL-3.0-or-later
#include "checks/cardrun.h"

#include "link/frame.h"

namespace movaldo::checks {

// Connects a virtual run to the simulated cards: each command becomes a frame written to their
// line, and the time that line falls idle goes back to the run.
CardRun::CardRun(const runner::RunSettings& settings, QLocale locale)
    : m_run(settings, std::move(locale))
{
    m_run.setLine([this](int card, int servo, int position,
                         common::Time written) -> std::optional<common::Time> {
        const auto frame = link::commandFrame(card, servo, position);
        if (!frame)
            return std::nullopt;
        m_cards.advance(written); // lets go of the bytes that have arrived
        m_cards.write(frame->bytes, written);
        return m_cards.line().idleAt();
    });
    // Reads the backlog at the run's own clock, to stay in virtual time.
    m_run.driver().setLineBacklog(
        [this] { return qint64(m_cards.line().bytesWaiting(m_run.clock().now())); });
}

} // namespace movaldo::checks
