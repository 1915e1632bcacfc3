// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/porttexts.h"

namespace movaldo::link {

namespace {

// The device as the small label shows it: "ttyUSB0" rather than "/dev/ttyUSB0".
QString shortName(const QString& device)
{
    // A leading "/dev/" alone is cut, once: "/dev/pts/3" becomes "pts/3", while "COM1" or an empty
    // name comes back as it is.
    const QLatin1String dev("/dev/");
    return device.startsWith(dev) ? device.mid(dev.size()) : device;
}

// How the port is tried again: its Com button, or the command run again.
QString reopen(PortAdvice advice)
{
    // Both phrases start in lower case because callers put them after "puis"; portTexts raises the
    // first letter of its own copy to start a sentence. Neither is empty.
    return advice == PortAdvice::ComButton ? QStringLiteral("cliquez sur le bouton Com")
                                           : QStringLiteral("relancez movaldo-run");
}

// The advice changes the wording on Windows alone, where the fix ends with reopening the port;
// elsewhere the parameter goes unread, hence the attribute.
QString fixForPermission([[maybe_unused]] PortAdvice advice)
{
#ifdef Q_OS_WIN
    return QStringLiteral("fermez le programme qui l'utilise peut-être, puis %1.")
        .arg(reopen(advice));
#else
    return QStringLiteral("ajoutez votre compte au groupe dialout (sudo adduser $USER dialout, "
                          "puis reconnectez-vous) ou fermez le programme qui l'utilise.");
#endif
}

} // namespace

// Closed, NoDevice and Stuck have no matching QSerialPort error, so they never come from here; a
// caller passes them to portTexts itself.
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
    // Errors with no sentence of their own end here, among them OpenError and
    // UnsupportedOperationError. Unusable is also the one condition whose text shows the detail,
    // so the system's wording is not lost for them.
    default:
        return PortCondition::Unusable;
    }
}

PortTexts portTexts(PortCondition condition, const QString& device, const QString& detail,
                    PortAdvice advice)
{
    const QString name = shortName(device);
    const QString otherPort = advice == PortAdvice::ComButton
                                  ? QStringLiteral("choisissez un autre port")
                                  : QStringLiteral("donnez un autre port avec --port");
    // "Cliquez sur le bouton Com pour le rouvrir."
    QString again = reopen(advice) + QStringLiteral(" pour le rouvrir.");
    // Indexing is sound because reopen() never returns an empty text: "cliquez sur…" becomes
    // "Cliquez sur…".
    again[0] = again[0].toUpper();
    switch (condition) {
    // The device is left out of both texts, so an empty name does no harm here.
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
        return {QStringLiteral("Port %1 introuvable : branchez l'adaptateur série ou %2.")
                    .arg(device, otherPort),
                QStringLiteral("%1 : introuvable").arg(name)};
    case PortCondition::PermissionDenied:
        return {
            QStringLiteral("Accès refusé au port %1 : %2").arg(device, fixForPermission(advice)),
            QStringLiteral("%1 : accès refusé").arg(name)};
    case PortCondition::Lost:
        return {QStringLiteral("Port %1 perdu (adaptateur débranché ?) : rebranchez-le puis %2.")
                    .arg(device, reopen(advice)),
                QStringLiteral("%1 : perdu").arg(name)};
    case PortCondition::WriteFailed:
        return {QStringLiteral("Écriture impossible sur le port %1 : les trames n'atteignent pas "
                               "la ligne. %2")
                    .arg(device, again),
                QStringLiteral("%1 : écriture impossible").arg(name)};
    case PortCondition::Stuck:
        return {QStringLiteral("Port %1 bloqué : les trames ne partent plus sur la ligne "
                               "(câble ou adaptateur ?). %2")
                    .arg(device, again),
                QStringLiteral("%1 : bloqué").arg(name)};
    // Leaves the switch for the return below. Without a default label, the compiler can warn when
    // a new condition has no case here.
    case PortCondition::Unusable:
        break;
    }
    // The space belongs to the optional part, so that an empty detail leaves "inutilisable :" with
    // a single space.
    const QString why = detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(detail);
    // Both values go into one arg() call, which replaces them in a single pass: a "%1" or "%2"
    // inside the system's wording stays plain text. Chained calls could replace it.
    return {QStringLiteral("Port %1 inutilisable%2 : les trames n'atteignent pas la ligne.")
                .arg(device, why),
            QStringLiteral("%1 : inutilisable").arg(name)};
}

} // namespace movaldo::link
