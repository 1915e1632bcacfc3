// SPDX-License-Identifier: GPL-3.0-or-later
// The serial line to the cards at 2400 baud, 8N1: a byte is 10 bit times, so it occupies the
// line 1/240 s (4.1667 ms) and a 4-byte frame 16.67 ms. Bytes written while the line is busy
// queue and leave in order; nothing paces the writer (no flow control). Clocked from outside:
// every call says what time it is.
#pragma once

#include "card/clock.h"
#include "common/serialline.h"

#include <cstdint>
#include <deque>
#include <QByteArray>
#include <vector>

namespace movaldo::card {

using common::lineTime;

// One byte at the far end of the line: its value and when its stop bit ended.
struct ArrivedByte {
    std::uint8_t value = 0;
    Time arrival{0};
};

class LineModel {
public:
    // Queues the bytes behind those still on the line; an idle line starts sending at `now`.
    void write(const QByteArray& bytes, Time now);
    // The bytes that have reached the far end by `now`, oldest first; each is handed out once.
    std::vector<ArrivedByte> take(Time now);

    // Bytes written that have not wholly left the line by `now`.
    std::int64_t bytesWaiting(Time now) const;
    // When the next byte reaches the far end; Time::max() when none is queued.
    Time nextArrival() const;
    // When the queued byte `index` (0: the oldest not taken) reaches the far end; the last queued
    // byte's arrival for an index beyond the queue, Time::max() when none is queued.
    Time arrivalOf(std::int64_t index) const;
    // When the last queued byte reaches the far end (the line is idle from then on).
    Time idleAt() const { return m_burstEnd; }
    // How long the line has carried bits from the first write up to `now`.
    Time busyTime(Time now) const;

private:
    std::deque<ArrivedByte> m_queue;
    // The current run of back-to-back bytes: arrival times are counted from its start, so
    // that rounding never accumulates over a long run.
    Time m_burstStart{0};
    std::int64_t m_burstBytes = 0;
    Time m_burstEnd{0};
    Time m_busyBefore{0}; // line time of the runs that ended before the current one
};

} // namespace movaldo::card
