// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/link.h"

#include "link/porttexts.h"

#include <algorithm>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <sys/ioctl.h>
#include <termios.h>
#endif

namespace movaldo::link {

Link::Link(QObject* parent)
    : Line(parent), m_port(new QSerialPort(this)), m_progressTimer(new QTimer(this))
{
    m_progressTimer->setInterval(kProgressCheck);
    connect(m_progressTimer, &QTimer::timeout, this, &Link::checkProgress);
    connect(m_port, &QSerialPort::bytesWritten, this, &Link::checkProgress);
    m_status = QStringLiteral("Aucun port ouvert : les trames n'atteignent pas la ligne.");
    m_short = QStringLiteral("Aucun port ouvert");
    connect(m_port, &QSerialPort::errorOccurred, this, &Link::onError);
}

Link::~Link() = default;

bool Link::open(const QString& device)
{
    close();
    m_device = device;
    if (device.isEmpty()) {
        setStatus(State::Failed, portTexts(PortCondition::NoDevice, device));
        return false;
    }
    m_port->setPortName(device);
    // Settings before opening, as the card expects: no handshaking, 2400 baud, 8N1.
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    m_port->setBaudRate(QSerialPort::Baud2400);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    if (!m_port->open(QIODevice::WriteOnly)) {
        // The system's words are English; a device that is no serial port (a file, /dev/null)
        // is the case users meet, and it gets French ones.
        const bool notSerial = m_port->error() == QSerialPort::UnsupportedOperationError;
        fail(m_port->error(),
             notSerial ? QStringLiteral("ce n'est pas un port série") : m_port->errorString());
        return false;
    }
    resetProgress();
    setStatus(State::Open, portTexts(PortCondition::Open, device));
    return true;
}

void Link::close()
{
    resetProgress();
    if (m_port->isOpen())
        m_port->close();
    m_port->clearError();
    if (m_state != State::Closed)
        setStatus(State::Closed, portTexts(PortCondition::Closed, m_device));
}

bool Link::write(const QByteArray& bytes)
{
    if (!m_port->isOpen() || m_stuck)
        return false;
    const qint64 written = m_port->write(bytes);
    if (written != bytes.size())
        return false;
    const common::Time now = m_clock.now();
    m_model.take(now); // only the bytes still on the modelled line are kept
    m_model.write(bytes, now);
    if (!m_progressTimer->isActive()) {
        // Bytes start to wait now: the time without progress counts from here.
        m_lastProgress = now;
        m_progressTimer->start();
    }
    m_handed += written;
    return true;
}

qint64 Link::bytesWaiting() const
{
    if (!m_port->isOpen())
        return 0;
    return std::max<qint64>(m_port->bytesToWrite() + driverQueue(),
                            m_model.bytesWaiting(m_clock.now()));
}

qint64 Link::bytesLeft() const
{
    if (!m_port->isOpen())
        return m_lastLeft;
    return m_handed - m_port->bytesToWrite() - driverQueue();
}

qint64 Link::driverQueue() const
{
#ifdef Q_OS_UNIX
    int queued = 0;
    if (m_port->isOpen() && ::ioctl(int(m_port->handle()), TIOCOUTQ, &queued) == 0)
        return std::max(queued, 0);
#endif
    return 0;
}

// A line is stuck when bytes wait and none has left for kStuckAfter; a full queue alone
// is only a slow line (a program that asks for more than 2400 baud carry).
void Link::checkProgress()
{
    if (!m_port->isOpen())
        return;
    const common::Time now = m_clock.now();
    const qint64 left = bytesLeft();
    const bool waiting = left < m_handed;
    if (left > m_lastLeft || !waiting) {
        m_lastLeft = left;
        m_lastProgress = now;
        if (m_stuck) {
            m_stuck = false;
            setStatus(State::Open, portTexts(PortCondition::Open, m_device));
        }
        if (!waiting)
            m_progressTimer->stop();
        return;
    }
    if (!m_stuck && now - m_lastProgress >= kStuckAfter) {
        m_stuck = true;
        setStatus(State::Failed, portTexts(PortCondition::Stuck, m_device, QString(), m_advice));
    }
}

void Link::resetProgress()
{
    m_progressTimer->stop();
    m_model = {};
    m_handed = 0;
    m_lastLeft = 0;
    m_stuck = false;
}

void Link::onError(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError)
        return;
    // Errors while opening are reported by open() itself.
    if (!m_port->isOpen())
        return;
    fail(error, m_port->errorString());
}

void Link::fail(QSerialPort::SerialPortError error, const QString& detail)
{
    m_lastLeft = bytesLeft();
    m_progressTimer->stop();
    m_stuck = false;
    if (m_port->isOpen())
        m_port->close();
    m_port->clearError();
    setStatus(State::Failed, portTexts(conditionForError(error), m_device, detail, m_advice));
}

void Link::setStatus(State state, const PortTexts& texts)
{
    m_state = state;
    m_status = texts.text;
    m_short = texts.shortText;
    Q_EMIT statusChanged();
}

} // namespace movaldo::link
