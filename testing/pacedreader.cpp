// SPDX-License-Identifier: GPL-3.0-or-later
#include "testing/pacedreader.h"

#include <chrono>

namespace movaldo::testing {

// A thread started here turns elapsed time into a credit of bytes and reads no more than that from
// the pseudo-terminal, which must outlive this object. The bytes are shared under a mutex, while
// the count is atomic and read without it. Destruction sets a flag and waits for the thread.
PacedReader::PacedReader(PseudoTerminal& pty, int bytesPerSecond)
    : m_pty(pty), m_rate(bytesPerSecond), m_thread([this] { loop(); })
{
}

PacedReader::~PacedReader()
{
    m_stop = true;
    m_thread.join();
}

QByteArray PacedReader::received() const
{
    std::lock_guard lock(m_mutex);
    return m_received;
}

void PacedReader::loop()
{
    using Clock = std::chrono::steady_clock;
    double credit = 0; // bytes the line could have carried and has not yet
    Clock::time_point last = Clock::now();
    while (!m_stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const Clock::time_point now = Clock::now();
        credit += std::chrono::duration<double>(now - last).count() * m_rate;
        last = now;
        // Fractions stay in the credit: at 240 bytes a second a 2 ms round earns 0.48, so the
        // first byte is due after about three rounds.
        const int allowed = int(credit);
        if (allowed <= 0)
            continue;
        const QByteArray chunk = m_pty.readAtMost(allowed);
        credit -= double(chunk.size());
        if (chunk.size() < allowed)
            credit = std::min(credit, 1.0); // an idle line keeps no capacity for later
        if (chunk.isEmpty())
            continue;
        std::lock_guard lock(m_mutex);
        m_received += chunk;
        m_count += chunk.size();
    }
}

} // namespace movaldo::testing
