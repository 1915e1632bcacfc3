// SPDX-License-Identifier: GPL-3.0-or-later
// The line to the cards, whichever carries it: a serial port or the simulated card. The
// panel, the runner's driver and the tools write frames through this interface only.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace movaldo::link {

class SimulatedLine;

// The device name that stands for the simulated card, in [ports] and on the command line.
inline const QString kSimulationDevice = QStringLiteral("simulation");

class Line : public QObject {
    Q_OBJECT
public:
    enum class State { Closed, Open, Failed };

    using QObject::QObject;

    // Closes what is in use, then opens `device`. False when it cannot be opened.
    virtual bool open(const QString& device) = 0;
    virtual void close() = 0;

    virtual State state() const = 0;
    bool isOpen() const { return state() == State::Open; }
    // True when the frames go to the simulated card rather than to a port.
    virtual bool isSimulated() const { return false; }
    // The simulated card this line can switch to, also while a port is in use; null when it
    // has none.
    virtual SimulatedLine* simulation() { return nullptr; }
    virtual QString deviceName() const = 0;
    // One French sentence saying whether frames reach the line, and the fix when known.
    virtual QString statusText() const = 0;
    // The same in a few words, for a small status label ("ttyUSB0 : accès refusé").
    virtual QString shortStatus() const = 0;

    // Hands the bytes to the line in one write and returns at once. False when they cannot
    // reach it (not open, write refused).
    virtual bool write(const QByteArray& bytes) = 0;
    // Bytes handed to the line that have not left it yet (at 2400 baud, 240 leave a second).
    virtual qint64 bytesWaiting() const = 0;

Q_SIGNALS:
    void statusChanged();
};

} // namespace movaldo::link
