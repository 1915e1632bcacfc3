// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/link.h"

#include "link/porttexts.h"

namespace movaldo::link {

Link::Link(QObject* parent) : Line(parent), m_port(new QSerialPort(this))
{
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
        fail(m_port->error(), m_port->errorString());
        return false;
    }
    setStatus(State::Open, portTexts(PortCondition::Open, device));
    return true;
}

void Link::close()
{
    if (m_port->isOpen())
        m_port->close();
    m_port->clearError();
    if (m_state != State::Closed)
        setStatus(State::Closed, portTexts(PortCondition::Closed, m_device));
}

bool Link::write(const QByteArray& bytes)
{
    if (!m_port->isOpen())
        return false;
    if (m_port->bytesToWrite() > kMaxPending) {
        setStatus(State::Failed, portTexts(PortCondition::Stuck, m_device));
        return false;
    }
    const qint64 written = m_port->write(bytes);
    if (written != bytes.size())
        return false;
    // The line drained after being stuck: frames reach it again.
    if (m_state != State::Open)
        setStatus(State::Open, portTexts(PortCondition::Open, m_device));
    return true;
}

qint64 Link::bytesWaiting() const
{
    return m_port->isOpen() ? m_port->bytesToWrite() : 0;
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
    if (m_port->isOpen())
        m_port->close();
    m_port->clearError();
    setStatus(State::Failed, portTexts(conditionForError(error), m_device, detail));
}

void Link::setStatus(State state, const PortTexts& texts)
{
    m_state = state;
    m_status = texts.text;
    m_short = texts.shortText;
    Q_EMIT statusChanged();
}

} // namespace movaldo::link
