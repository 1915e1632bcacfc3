// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/link.h"

namespace movaldo::link {

namespace {

QString fixForPermission(const QString& device)
{
#ifdef Q_OS_WIN
    Q_UNUSED(device);
    return QStringLiteral("fermez le programme qui l'utilise peut-être, puis cliquez sur le "
                          "bouton Com.");
#else
    Q_UNUSED(device);
    return QStringLiteral("ajoutez votre compte au groupe dialout (sudo adduser $USER dialout, "
                          "puis reconnectez-vous) ou fermez le programme qui l'utilise.");
#endif
}

} // namespace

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
        setStatus(State::Failed,
                  QStringLiteral("Aucun port choisi : les trames n'atteignent pas la ligne."),
                  QStringLiteral("Aucun port choisi"));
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
    setStatus(State::Open, QStringLiteral("Port %1 ouvert (2400 bauds, 8N1).").arg(device),
              QStringLiteral("%1 : ouvert").arg(device));
    return true;
}

void Link::close()
{
    if (m_port->isOpen())
        m_port->close();
    m_port->clearError();
    if (m_state != State::Closed)
        setStatus(
            State::Closed,
            QStringLiteral("Port %1 fermé : les trames n'atteignent pas la ligne.").arg(m_device),
            QStringLiteral("%1 : fermé").arg(m_device));
}

bool Link::write(const QByteArray& bytes)
{
    if (!m_port->isOpen())
        return false;
    if (m_port->bytesToWrite() > kMaxPending) {
        setStatus(State::Failed,
                  QStringLiteral("Port %1 bloqué : les trames ne partent plus sur la ligne "
                                 "(câble ou adaptateur ?). Cliquez sur le bouton Com pour le "
                                 "rouvrir.")
                      .arg(m_device),
                  QStringLiteral("%1 : bloqué").arg(m_device));
        return false;
    }
    const qint64 written = m_port->write(bytes);
    if (written != bytes.size())
        return false;
    // The line drained after being stuck: frames reach it again.
    if (m_state != State::Open)
        setStatus(State::Open, QStringLiteral("Port %1 ouvert (2400 bauds, 8N1).").arg(m_device),
                  QStringLiteral("%1 : ouvert").arg(m_device));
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
    QString text;
    QString shortText;
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        text = QStringLiteral("Port %1 introuvable : branchez l'adaptateur série ou choisissez "
                              "un autre port.")
                   .arg(m_device);
        shortText = QStringLiteral("%1 : introuvable").arg(m_device);
        break;
    case QSerialPort::PermissionError:
        text = QStringLiteral("Accès refusé au port %1 : %2")
                   .arg(m_device, fixForPermission(m_device));
        break;
    case QSerialPort::ResourceError:
        text = QStringLiteral("Port %1 perdu (adaptateur débranché ?) : rebranchez-le puis "
                              "cliquez sur le bouton Com.")
                   .arg(m_device);
        shortText = QStringLiteral("%1 : perdu").arg(m_device);
        break;
    case QSerialPort::WriteError:
        text = QStringLiteral("Écriture impossible sur le port %1 : les trames n'atteignent pas "
                              "la ligne. Cliquez sur le bouton Com pour le rouvrir.")
                   .arg(m_device);
        shortText = QStringLiteral("%1 : écriture impossible").arg(m_device);
        break;
    default:
        text = QStringLiteral("Port %1 inutilisable (%2) : les trames n'atteignent pas la ligne.")
                   .arg(m_device, detail);
        shortText = QStringLiteral("%1 : inutilisable").arg(m_device);
        break;
    }
    if (m_port->isOpen())
        m_port->close();
    m_port->clearError();
    setStatus(State::Failed, text, shortText);
}

void Link::setStatus(State state, const QString& text, const QString& shortText)
{
    m_state = state;
    m_status = text;
    m_short = shortText;
    Q_EMIT statusChanged();
}

} // namespace movaldo::link
