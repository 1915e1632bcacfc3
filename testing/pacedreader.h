// SPDX-License-Identifier: GPL-3.0-or-later
// A card at the far end of a pseudo-terminal that takes bytes no faster than a real line
// carries them (240 a second at 2400 baud), on a thread of its own. Idle time is not banked:
// after a pause it goes on at the same pace.
#pragma once

#include "testing/pseudoterminal.h"

#include <atomic>
#include <mutex>
#include <QByteArray>
#include <thread>

namespace movaldo::testing {

class PacedReader {
public:
    PacedReader(PseudoTerminal& pty, int bytesPerSecond);
    ~PacedReader(); // stops reading
    PacedReader(const PacedReader&) = delete;
    PacedReader& operator=(const PacedReader&) = delete;

    // Every byte read so far.
    QByteArray received() const;
    qint64 count() const { return m_count; }

private:
    void loop();

    PseudoTerminal& m_pty;
    const int m_rate;
    mutable std::mutex m_mutex;
    QByteArray m_received;
    std::atomic<qint64> m_count{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace movaldo::testing
