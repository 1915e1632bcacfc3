// SPDX-License-Identifier: GPL-3.0-or-later
#include "testing/pseudoterminal.h"

#include <algorithm>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace movaldo::testing {

// Opens a raw master and slave pair and offers several ways to read the master, which is
// non-blocking so that reads return at once when nothing waits. The timed read is built on poll
// and the immediate one, and the pumping read alternates short timed reads with Qt events. Once
// the master is closed, reads give empty results.
PseudoTerminal::PseudoTerminal()
{
    char name[256] = {};
    // Raw mode passes bytes unchanged, with no echo and no conversion of CR or LF.
    termios tio{};
    ::cfmakeraw(&tio);
    if (::openpty(&m_master, &m_slave, name, &tio, nullptr) != 0) {
        // Marks the pair as not open; the device name stays empty.
        m_master = m_slave = -1;
        return;
    }
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    // A tool started by the test must not inherit the far end: closing it would not lose
    // the port while the child still held it.
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    m_name = QString::fromLocal8Bit(name);
}

PseudoTerminal::~PseudoTerminal()
{
    closeMaster();
    if (m_slave >= 0)
        ::close(m_slave);
}

void PseudoTerminal::closeMaster()
{
    if (m_master >= 0)
        ::close(m_master);
    // Makes a second call harmless, the destructor's included.
    m_master = -1;
}

QByteArray PseudoTerminal::readAvailable()
{
    QByteArray out;
    if (m_master < 0)
        return out;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        // Nothing waiting shows as -1 here, because the master does not block.
        if (n <= 0)
            break;
        out.append(buffer, n);
    }
    return out;
}

QByteArray PseudoTerminal::readAtMost(int count)
{
    QByteArray out(std::max(count, 0), Qt::Uninitialized);
    const ssize_t n = m_master >= 0 && count > 0 ? ::read(m_master, out.data(), count) : 0;
    // Cuts off the uninitialized tail, or everything when the read failed.
    out.truncate(n > 0 ? qsizetype(n) : 0);
    return out;
}

QByteArray PseudoTerminal::read(int count, int timeoutMs)
{
    QByteArray out;
    QDeadlineTimer deadline(timeoutMs);
    while (m_master >= 0 && out.size() < count) {
        pollfd pfd{m_master, POLLIN, 0};
        const int left = int(deadline.remainingTime());
        if (left <= 0)
            break;
        if (::poll(&pfd, 1, left) <= 0)
            break;
        // Takes all that waits, so the result can be longer than `count`.
        out += readAvailable();
    }
    return out;
}

QByteArray PseudoTerminal::readPumping(int count, int timeoutMs)
{
    QByteArray out;
    QDeadlineTimer deadline(timeoutMs);
    while (m_master >= 0 && out.size() < count && !deadline.hasExpired()) {
        // Events get up to 5 ms and the read 2 ms by turns, so that code driven by the event loop
        // can go on sending while this waits.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        out += read(count - int(out.size()), 2);
    }
    return out;
}

} // namespace movaldo::testing
