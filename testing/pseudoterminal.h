// SPDX-License-Identifier: GPL-3.0-or-later
// A real pseudo-terminal pair for serial tests: the code under test opens the slave device
// by name, the test reads the bytes a card would read from the master.
#pragma once

#include <QByteArray>
#include <QString>

namespace movaldo::testing {

class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool isOpen() const { return m_master >= 0; }
    // The slave device path, e.g. /dev/pts/7.
    QString deviceName() const { return m_name; }

    // Bytes readable at the master within timeoutMs (returns as soon as count bytes have
    // arrived, or when the time is up). Processes no Qt events.
    QByteArray read(int count, int timeoutMs);
    // Waits up to timeoutMs for count bytes while letting the Qt event loop run.
    QByteArray readPumping(int count, int timeoutMs);
    // Whatever is readable now, without waiting.
    QByteArray readAvailable();
    // At most `count` of the bytes readable now, without waiting.
    QByteArray readAtMost(int count);

    // Closes the master: the far end goes away, as when a USB adapter is pulled.
    void closeMaster();

private:
    int m_master = -1;
    int m_slave = -1; // held open so the master never reads EIO before the port opens
    QString m_name;
};

} // namespace movaldo::testing
