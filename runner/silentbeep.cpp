// SPDX-License-Identifier: GPL-3.0-or-later
#include "runner/silentbeep.h"

#include <utility>

namespace movaldo::runner {

SilentBeep::SilentBeep()
{
    m_length.setSingleShot(true);
    m_length.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_length, &QTimer::timeout, &m_length, [this] {
        // Emptied before the call, so that a callback that calls play() again keeps the one it
        // sets.
        if (const auto finished = std::exchange(m_finished, nullptr))
            finished();
    });
}

void SilentBeep::play(std::function<void()> finished)
{
    m_finished = std::move(finished);
    // Restarts a beep under way, whose own callback, replaced above, is then not called.
    m_length.start(kBeepDurationMs);
}

} // namespace movaldo::runner
