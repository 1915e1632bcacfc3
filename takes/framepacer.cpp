// SPDX-License-Identifier: GPL-3.0-or-later
// One frame a slot, the servos in turn.
#include "takes/framepacer.h"

#include <algorithm>

namespace movaldo::takes {

void FramePacer::put(int card, int servo, int position)
{
    if (card < 0 || card > 7 || servo < 0 || servo > 7)
        return;
    const int key = card * 8 + servo;
    m_position[std::size_t(key)] = position;
    if (!m_pending[std::size_t(key)]) {
        m_pending[std::size_t(key)] = true;
        m_waiting.push_back(key);
    }
}

std::optional<PacedFrame> FramePacer::next(double ms)
{
    if (m_waiting.empty() || ms < m_freeAt)
        return std::nullopt;
    const int key = m_waiting.front();
    m_waiting.pop_front();
    m_pending[std::size_t(key)] = false;
    // A line that stood idle sends at once; a busy one keeps its slots back to back.
    m_freeAt = std::max(ms, m_freeAt) + kFrameSlotMs;
    return PacedFrame{key / 8, key % 8, m_position[std::size_t(key)]};
}

void FramePacer::clear()
{
    m_pending.fill(false);
    m_waiting.clear();
    m_freeAt = -1e300;
}

} // namespace movaldo::takes
