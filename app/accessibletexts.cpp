// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/accessibletexts.h"

#include "common/colours.h"
#include "panel/clickablelabel.h"
#include "panel/lamp.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QScrollBar>

namespace movaldo::app {

// Puts what Form1's controls show by colour or tooltip into French accessible names and
// descriptions. describeForm1 sets the fixed texts and hangs an AccessibleDescription on the
// widgets whose description can change; that object watches its widget's events and asks its
// callback for the text again. nameServoRows then rewrites the row names from one card's name
// table, so it has to run after describeForm1, which puts the bare numbers back. The three words
// functions turn a BGR background into text, with a fallback for colours they do not list.
QString fileLampWords(std::uint32_t bgr)
{
    switch (bgr) {
    case common::kGreen:
        return QStringLiteral("programme enregistré");
    case common::kOrange:
        return QStringLiteral("fichier non chargé");
    default:
        return QStringLiteral("modifié");
    }
}

QString runLampWords(std::uint32_t bgr)
{
    return bgr == common::kGreen ? QStringLiteral("en marche") : QStringLiteral("arrêté");
}

QString servoStatusWords(int servo, std::uint32_t bgr)
{
    // Each arg fills the lowest-numbered marker left, so the number has to come before the state
    // word.
    return QStringLiteral("Servo %1 %2")
        .arg(servo)
        .arg(bgr == common::kGreen ? QStringLiteral("activé") : QStringLiteral("désactivé"));
}

// The widget is the parent and deletes this object with itself, so callers keep no pointer.
// `describe` is called right here and again later: what it captures must be ready now and stay
// valid as long as the widget.
AccessibleDescription::AccessibleDescription(QWidget* widget, Describe describe)
    : QObject(widget), m_widget(widget), m_describe(std::move(describe))
{
    widget->installEventFilter(this);
    // The colour already in place sends no event, so the first text is set by hand.
    update();
}

bool AccessibleDescription::eventFilter(QObject* watched, QEvent* event)
{
    // Both come synchronously from setPalette and setToolTip.
    if (watched == m_widget &&
        (event->type() == QEvent::PaletteChange || event->type() == QEvent::ToolTipChange))
        update();
    // QObject's version returns false: the widget still receives the event and repaints as usual.
    return QObject::eventFilter(watched, event);
}

void AccessibleDescription::update()
{
    const QString text = m_describe(*m_widget);
    // A change that leaves the words as they were does not touch the widget.
    if (text != m_widget->accessibleDescription())
        m_widget->setAccessibleDescription(text);
}

namespace {

// "Texte : le détail" when the widget has a tooltip to add.
QString withToolTip(const QString& text, const QWidget& widget)
{
    return widget.toolTip().isEmpty() ? text : text + QStringLiteral(" — ") + widget.toolTip();
}

} // namespace

void nameServoRows(const Form1Controls& controls, const common::ServoTable& names, int card)
{
    for (int i = 0; i < panel::kServos; ++i) {
        const QString name = names.name(card, i);
        // Servo 3 named "Bras" becomes "3 « Bras »", and its box "Servo 3 « Bras » en marche". The
        // name goes in last, so a percent sign typed in it is not taken for a marker.
        const QString servo = name.isEmpty() ? QStringLiteral("%1").arg(i)
                                             : QStringLiteral("%1 « %2 »").arg(i).arg(name);
        controls.Label4[i]->setToolTip(name);
        // With an empty accessible name, Qt falls back on the label's own text.
        controls.Label4[i]->setAccessibleName(name.isEmpty() ? QString() : servo);
        controls.Check1[i]->setAccessibleName(QStringLiteral("Servo %1 en marche").arg(servo));
        controls.HScroll1[i]->setAccessibleName(QStringLiteral("Position du servo %1").arg(servo));
    }
}

// Meant to run once per form: each call would hang one more watcher on the same labels.
void describeForm1(const Form1Controls& controls)
{
    // Starts with its separator because it is appended to the state: "Servo 3 activé ; Entrée ou
    // Espace…".
    const QString insert = QStringLiteral(" ; Entrée ou Espace insère sa ligne dans le programme");
    for (int i = 0; i < panel::kServos; ++i) {
        // The box shows no caption: its name says which servo it switches.
        controls.Check1[i]->setAccessibleName(QStringLiteral("Servo %1 en marche").arg(i));
        controls.Check1[i]->setAccessibleDescription(
            QStringLiteral("coché : le servo reçoit sa position ; décoché : il est arrêté"));
        controls.HScroll1[i]->setAccessibleName(QStringLiteral("Position du servo %1").arg(i));
        controls.HScroll1[i]->setAccessibleDescription(
            QStringLiteral("de 4 à 255 ; chaque changement envoie la position à la carte"));
        // The label's own text (its position, or "Désactivé") stays its name.
        new AccessibleDescription(controls.Label6[i], [i, insert](const QWidget& label) {
            // The lambda outlives the loop, so `i` and `insert` are captured by value; the colour
            // is read at each call.
            return servoStatusWords(i, panel::background(&label)) + insert;
        });
    }
    for (panel::ClickableLabel* preset : controls.Label8)
        preset->setAccessibleDescription(
            QStringLiteral("Entrée ou Espace insère cette ligne dans le programme"));
    controls.Check2->setAccessibleDescription(
        QStringLiteral("une pause après chaque ligne du programme, de la durée en millisecondes "
                       "écrite à côté"));
    controls.Check3->setAccessibleDescription(
        QStringLiteral("un bip à chaque passage sur une ligne « START: » pendant RUN"));

    controls.Label5->setAccessibleName(QStringLiteral("Témoin de marche"));
    new AccessibleDescription(controls.Label5, [](const QWidget& lamp) {
        return runLampWords(panel::background(&lamp));
    });
    controls.Label9->setAccessibleName(QStringLiteral("Témoin du fichier"));
    new AccessibleDescription(controls.Label9, [](const QWidget& lamp) {
        return fileLampWords(panel::background(&lamp));
    });
    // Their texts change with every frame and every state: they stay the names.
    new AccessibleDescription(controls.LMess, [](const QWidget& label) {
        // The tooltip is read at each call, and its change triggers the call, so the detail told
        // stays current.
        return withToolTip(QStringLiteral("Message envoyé : la dernière trame, 255, carte, servo, "
                                          "position"),
                           label);
    });
    new AccessibleDescription(controls.LPort, [](const QWidget& label) {
        return withToolTip(QStringLiteral("État de la ligne"), label);
    });
}

} // namespace movaldo::app
