// SPDX-License-Identifier: GPL-3.0-or-later
// The wording of a Com button's port.
#include "link/portstatus.h"

namespace movaldo::link {

QString portStateWord(const Line& line, const QString& device)
{
    // The line speaks only for the device it holds, so the other buttons read "fermé" even while
    // it is open or failed.
    if (line.deviceName() != device)
        return QStringLiteral("fermé");
    switch (line.state()) {
    case Line::State::Open:
        return QStringLiteral("ouvert");
    case Line::State::Failed:
        return QStringLiteral("ne s'ouvre pas");
    case Line::State::Closed:
        break;
    }
    return QStringLiteral("fermé");
}

QString comButtonTip(int number, const QString& device, const Line& line, bool mappable)
{
    // The number fills %1 first; device and state then go in together, so a "%3" inside a device
    // name is not taken for a placeholder.
    QString tip =
        QStringLiteral("Com%1 : %2, %3.").arg(number).arg(device, portStateWord(line, device));
    if (mappable)
        tip += QStringLiteral("\nClic droit : choisir le périphérique.");
    return tip;
}

} // namespace movaldo::link
