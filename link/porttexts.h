// SPDX-License-Identifier: GPL-3.0-or-later
// What the serial link says about its port in each state: one French sentence with the fix
// when it is known, and a few words for the small status label ("ttyUSB0 : accès refusé").
#pragma once

#include <QSerialPort>
#include <QString>

namespace movaldo::link {

enum class PortCondition {
    NoDevice,         // no device named for the chosen button
    Open,             // frames reach the line
    Closed,           // let go (another device was chosen)
    NotFound,         // no such device (adapter not plugged in)
    PermissionDenied, // the system refuses it, or another program holds it
    Lost,             // went away while open (adapter pulled out)
    WriteFailed,      // the system refused a write
    Stuck,            // the send buffer no longer drains
    Unusable,         // opened but not a serial port, or any other failure
};

// Where the user acts on the port: the window's Com buttons, or movaldo-run's command line.
enum class PortAdvice { ComButton, CommandLine };

struct PortTexts {
    QString text;
    QString shortText;
};

// The condition a QSerialPort error stands for (Unusable for the ones without their own).
PortCondition conditionForError(QSerialPort::SerialPortError error);

// The texts for `device` in `condition`; `detail` is the system's own wording, shown where
// no better explanation exists; the fix is worded for where the user acts on the port.
PortTexts portTexts(PortCondition condition, const QString& device,
                    const QString& detail = QString(), PortAdvice advice = PortAdvice::ComButton);

} // namespace movaldo::link
