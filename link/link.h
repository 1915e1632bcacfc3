// SPDX-License-Identifier: GPL-3.0-or-later
// The serial link to the cards: one QSerialPort at 2400 baud 8N1, no flow control, written
// without blocking. It never reads. Failures are kept as a French status for the window.
#pragma once

#include "card/linemodel.h"
#include "common/clock.h"
#include "link/line.h"

#include <chrono>
#include <QSerialPort>

class QTimer;

namespace movaldo::link {

struct PortTexts;
enum class PortAdvice;

class Link : public Line {
    Q_OBJECT
public:
    explicit Link(QObject* parent = nullptr);
    ~Link() override;

    // Closes the port in use, then opens `device` (a name such as "COM1" or a path such as
    // /dev/ttyUSB0) at 2400,N,8,1 without handshaking. False when it cannot be opened.
    bool open(const QString& device) override;
    void close() override;

    // Where the status texts tell the user to act on the port (the Com buttons by default).
    void setAdvice(PortAdvice advice) { m_advice = advice; }

    State state() const override { return m_state; }
    QString deviceName() const override { return m_device; }
    QString statusText() const override { return m_status; }
    QString shortStatus() const override { return m_short; }

    // Hands the bytes to the port's send buffer in one write and returns at once, however
    // long the queue. False when they cannot reach the line: port not open, write refused,
    // or the line stuck (no byte has left it for kStuckAfter while bytes wait).
    bool write(const QByteArray& bytes) override;
    // The larger of what the system still holds (Qt's buffer and the driver's output queue)
    // and what a 2400-baud line would still be sending of the bytes handed to it: a
    // pseudo-terminal or an adapter may swallow kilobytes without saying so.
    qint64 bytesWaiting() const override;

    // Bytes handed to the line since it was opened, and those known to have left the
    // computer (written to the driver and gone from its output queue).
    qint64 bytesHanded() const { return m_handed; }
    qint64 bytesLeft() const;

    // No byte leaving for this long while bytes wait makes the line "bloqué".
    static constexpr std::chrono::milliseconds kStuckAfter{3000};
    // How often the progress of waiting bytes is looked at.
    static constexpr std::chrono::milliseconds kProgressCheck{250};

private:
    void fail(QSerialPort::SerialPortError error, const QString& detail);
    void setStatus(State state, const PortTexts& texts);
    void onError(QSerialPort::SerialPortError error);
    // Bytes in the serial driver's output queue (0 where the system does not tell).
    qint64 driverQueue() const;
    void checkProgress();
    void resetProgress();

    QSerialPort* m_port = nullptr;
    QString m_device;
    PortAdvice m_advice{};
    State m_state = State::Closed;
    QString m_status;
    QString m_short;

    common::MonotonicClock m_clock;
    card::LineModel m_model; // the 2400-baud pace of what was handed over
    QTimer* m_progressTimer = nullptr;
    qint64 m_handed = 0;
    qint64 m_lastLeft = 0;
    common::Time m_lastProgress{0};
    bool m_stuck = false;
};

} // namespace movaldo::link
