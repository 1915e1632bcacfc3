// SPDX-License-Identifier: GPL-3.0-or-later
// The serial link to the cards: one QSerialPort at 2400 baud 8N1, no flow control, written
// without blocking. It never reads. Failures are kept as a French status for the window.
#pragma once

#include "link/line.h"

#include <QSerialPort>

namespace movaldo::link {

struct PortTexts;

class Link : public Line {
    Q_OBJECT
public:
    explicit Link(QObject* parent = nullptr);
    ~Link() override;

    // Closes the port in use, then opens `device` (a name such as "COM1" or a path such as
    // /dev/ttyUSB0) at 2400,N,8,1 without handshaking. False when it cannot be opened.
    bool open(const QString& device) override;
    void close() override;

    State state() const override { return m_state; }
    QString deviceName() const override { return m_device; }
    QString statusText() const override { return m_status; }
    QString shortStatus() const override { return m_short; }

    // Hands the bytes to the port's send buffer in one write and returns at once. False when
    // they cannot reach the line (port not open, write refused or buffer stuck full).
    bool write(const QByteArray& bytes) override;
    qint64 bytesWaiting() const override;

    // Send-buffer bytes beyond which the line is taken to be stuck (a card that never drains
    // it); at 2400 baud this is several seconds of frames.
    static constexpr qint64 kMaxPending = 4096;

private:
    void fail(QSerialPort::SerialPortError error, const QString& detail);
    void setStatus(State state, const PortTexts& texts);
    void onError(QSerialPort::SerialPortError error);

    QSerialPort* m_port = nullptr;
    QString m_device;
    State m_state = State::Closed;
    QString m_status;
    QString m_short;
};

} // namespace movaldo::link
