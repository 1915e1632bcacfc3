// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader says of Form1's controls: names for the controls that show no caption
// of their own, and descriptions that put into words what the lamps and labels say by colour.
#pragma once

#include "app/form1controls.h"
#include "common/servonames.h"

#include <cstdint>
#include <functional>
#include <QObject>
#include <QString>

class QWidget;

namespace movaldo::app {

// The file lamp Label9: green "programme enregistré" (saved or loaded), red "modifié",
// orange "fichier non chargé".
QString fileLampWords(std::uint32_t bgr);
// The run lamp Label5: green "en marche", otherwise "arrêté".
QString runLampWords(std::uint32_t bgr);
// Status label Label6(servo): "Servo 3 activé" on green, "Servo 3 désactivé" otherwise.
QString servoStatusWords(int servo, std::uint32_t bgr);

// Keeps a widget's accessible description in step with what it shows: `describe` is asked
// again each time the widget's colour or tooltip changes, whoever changes it.
class AccessibleDescription : public QObject {
    Q_OBJECT
public:
    using Describe = std::function<QString(const QWidget&)>;
    AccessibleDescription(QWidget* widget, Describe describe);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void update();

    QWidget* m_widget = nullptr;
    Describe m_describe;
};

// Names and descriptions for the sliders, the check boxes, the lamps and the status labels.
void describeForm1(const Form1Controls& controls);
// The rows of the panel's servos on `card` told by the names the user gave them: the number's
// tooltip, the box's and the slider's names. Without a name, the row reads as before.
void nameServoRows(const Form1Controls& controls, const common::ServoTable& names, int card);

} // namespace movaldo::app
