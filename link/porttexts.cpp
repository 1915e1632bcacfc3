// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/porttexts.h"

namespace movaldo::link {

namespace {

// The device as the small label shows it: "ttyUSB0" rather than "/dev/ttyUSB0".
QString shortName(const QString& device)
{
    // Only a leading "/dev/" is cut: "/dev/pts/3" gives "pts/3", and "COM1" stays whole.
    const QLatin1String dev("/dev/");
    return device.startsWith(dev) ? device.mid(dev.size()) : device;
}

// Chosen at compile time. The text completes the sentence begun in portTexts after "Accès refusé
// au port %1 : ", hence the lower-case start and its own full stop.
QString fixForPermission()
{
#ifdef Q_OS_WIN
    return QStringLiteral("fermez le programme qui l'utilise peut-être, puis cliquez sur le "
                          "bouton Com.");
#else
    return QStringLiteral("ajoutez votre compte au groupe dialout (sudo adduser $USER dialout, "
                          "puis reconnectez-vous) ou fermez le programme qui l'utilise.");
#endif
}

} // namespace

// NoDevice, Closed and Stuck never come from here: no port error stands for them, and Link passes
// them to portTexts itself.
PortCondition conditionForError(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::NoError:
        return PortCondition::Open;
    case QSerialPort::DeviceNotFoundError:
        return PortCondition::NotFound;
    case QSerialPort::PermissionError:
        return PortCondition::PermissionDenied;
    case QSerialPort::ResourceError:
        return PortCondition::Lost;
    case QSerialPort::WriteError:
        return PortCondition::WriteFailed;
    // Includes UnsupportedOperationError, which Link::open meets when the device is no serial
    // port.
    default:
        return PortCondition::Unusable;
    }
}

// The sentence names the full device path, the label its short name. `detail` is used for Unusable
// alone; with the other conditions it is dropped, even when the caller gives one.
PortTexts portTexts(PortCondition condition, const QString& device, const QString& detail)
{
    const QString name = shortName(device);
    // Without a default label, a compiler can warn when a new PortCondition has no text here.
    switch (condition) {
    case PortCondition::NoDevice:
        return {QStringLiteral("Aucun port choisi : les trames n'atteignent pas la ligne."),
                QStringLiteral("Aucun port choisi")};
    case PortCondition::Open:
        return {QStringLiteral("Port %1 ouvert (2400 bauds, 8N1).").arg(device),
                QStringLiteral("%1 : ouvert").arg(name)};
    case PortCondition::Closed:
        return {QStringLiteral("Port %1 fermé : les trames n'atteignent pas la ligne.").arg(device),
                QStringLiteral("%1 : fermé").arg(name)};
    case PortCondition::NotFound:
        return {QStringLiteral("Port %1 introuvable : branchez l'adaptateur série ou choisissez "
                               "un autre port.")
                    .arg(device),
                QStringLiteral("%1 : introuvable").arg(name)};
    case PortCondition::PermissionDenied:
        // Both arguments are replaced in one pass, so a percent sign in the device name cannot
        // disturb the fix.
        return {QStringLiteral("Accès refusé au port %1 : %2").arg(device, fixForPermission()),
                QStringLiteral("%1 : accès refusé").arg(name)};
    case PortCondition::Lost:
        return {QStringLiteral("Port %1 perdu (adaptateur débranché ?) : rebranchez-le puis "
                               "cliquez sur le bouton Com.")
                    .arg(device),
                QStringLiteral("%1 : perdu").arg(name)};
    case PortCondition::WriteFailed:
        return {QStringLiteral("Écriture impossible sur le port %1 : les trames n'atteignent pas "
                               "la ligne. Cliquez sur le bouton Com pour le rouvrir.")
                    .arg(device),
                QStringLiteral("%1 : écriture impossible").arg(name)};
    // Unlike the failures that go through Link::fail, this one leaves the port open:
    // Link::checkProgress returns to the Open texts if bytes start leaving again.
    case PortCondition::Stuck:
        return {QStringLiteral("Port %1 bloqué : les trames ne partent plus sur la ligne "
                               "(câble ou adaptateur ?). Cliquez sur le bouton Com pour le "
                               "rouvrir.")
                    .arg(device),
                QStringLiteral("%1 : bloqué").arg(name)};
    // Leaves the switch for the shared ending below, which a value outside the enumeration would
    // reach too.
    case PortCondition::Unusable:
        break;
    }
    // The leading space and the parentheses belong to the detail, so an empty one leaves no gap:
    // "ce n'est pas un port série" on /dev/null reads "Port /dev/null inutilisable (ce n'est pas
    // un port série) : ...".
    const QString why = detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(detail);
    return {QStringLiteral("Port %1 inutilisable%2 : les trames n'atteignent pas la ligne.")
                .arg(device, why),
            QStringLiteral("%1 : inutilisable").arg(name)};
}

} // namespace movaldo::link
