// SPDX-License-Identifier: GPL-3.0-or-later
#include "card/linemodel.h"

#include <algorithm>

namespace movaldo::card {

// Gives each byte its arrival time when it is written and queues it until take() hands it out.
// write() either extends the current run of back-to-back bytes or, on an idle line, starts
// another. The const queries read that run and the queue, and take() leaves busyTime() unchanged.
void LineModel::write(const QByteArray& bytes, Time now)
{
    if (bytes.isEmpty())
        return;
    if (m_burstBytes == 0 || m_burstEnd <= now) {
        // The line fell idle: a new run starts with this write.
        m_busyBefore += m_burstEnd - m_burstStart;
        m_burstStart = now;
        m_burstBytes = 0;
    }
    for (const char byte : bytes) {
        ++m_burstBytes;
        m_queue.push_back({static_cast<std::uint8_t>(byte), m_burstStart + lineTime(m_burstBytes)});
    }
    m_burstEnd = m_queue.back().arrival;
}

std::vector<ArrivedByte> LineModel::take(Time now)
{
    std::vector<ArrivedByte> arrived;
    while (!m_queue.empty() && m_queue.front().arrival <= now) {
        arrived.push_back(m_queue.front());
        m_queue.pop_front();
    }
    return arrived;
}

std::int64_t LineModel::bytesWaiting(Time now) const
{
    // Arrival times rise along the queue.
    const auto firstWaiting =
        std::upper_bound(m_queue.begin(), m_queue.end(), now,
                         [](Time t, const ArrivedByte& byte) { return t < byte.arrival; });
    return std::distance(firstWaiting, m_queue.end());
}

Time LineModel::nextArrival() const
{
    return m_queue.empty() ? Time::max() : m_queue.front().arrival;
}

Time LineModel::arrivalOf(std::int64_t index) const
{
    if (m_queue.empty())
        return Time::max();
    // Clamped to the queue at both ends: with 2 bytes queued, index 3 gives the second one's
    // arrival.
    return m_queue[std::min<std::size_t>(std::size_t(std::max<std::int64_t>(index, 0)),
                                         m_queue.size() - 1)]
        .arrival;
}

Time LineModel::busyTime(Time now) const
{
    // Nothing counts before the run starts, and no more than its length after it ends: 4 bytes at
    // 0 and 4 more at 100 ms give 16,666,666 + 10,000,000 ns at 110 ms.
    const Time current = std::clamp(now - m_burstStart, Time(0), m_burstEnd - m_burstStart);
    return m_busyBefore + current;
}

} // namespace movaldo::card
