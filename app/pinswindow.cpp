// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/pinswindow.h"

#include "app/helperplace.h"
#include "common/colours.h"
#include "panel/lamp.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace movaldo::app {

namespace {

constexpr std::uint32_t kLampOff = 0x00C0C0C0; // grey
constexpr QSize kMinimumSize{240, 90};

} // namespace

PinsWindow::PinsWindow(QWidget* owner) : QWidget(owner, Qt::Tool)
{
    setObjectName(QStringLiteral("PinsWindow"));
    setWindowTitle(QStringLiteral("Broches"));
    auto* layout = new QGridLayout(this);
    // Each pin gets both a button and a lamp in the same grid cell; showPin then shows one of
    // them. Slot 0 of the arrays stays null.
    for (int pin = 1; pin < editor::kPinCount; ++pin) {
        const QString name = QStringLiteral("GP%1").arg(pin);
        auto* button = new QPushButton(this);
        button->setObjectName(name);
        button->setToolTip(QStringLiteral("Clic : change l'entrée ; maintenu : bouton poussoir ; "
                                          "touche %1 : change l'entrée")
                               .arg(pin));
        auto* lamp = new QLabel(name, this);
        lamp->setObjectName(name + QStringLiteral("Lamp"));
        lamp->setAlignment(Qt::AlignCenter);
        // Every pin as wide as the widest text a button shows, a lamp as large as a button: the
        // five read as one row of equals.
        button->setMinimumWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("GP5 : 0")) +
                                24);
        lamp->setMinimumSize(button->minimumWidth(), button->sizeHint().height());
        lamp->setFrameShape(QFrame::Panel);
        lamp->setFrameShadow(QFrame::Sunken);
        lamp->setToolTip(QStringLiteral("Sortie : allumée à 1"));
        layout->addWidget(button, 0, pin - 1);
        layout->addWidget(lamp, 0, pin - 1);
        m_button[std::size_t(pin)] = button;
        m_lamp[std::size_t(pin)] = lamp;
        // Pressed, the level changes at once; a release after a long hold puts it back.
        connect(button, &QPushButton::pressed, this, [this, pin] {
            // Timed from the press, so the release can tell a click from a hold: after 120 ms the
            // new level stays, after 450 ms it is turned back, kHoldMs being 300.
            m_pressed[std::size_t(pin)].start();
            setInput(pin, 1 - m_level[std::size_t(pin)]);
        });
        connect(button, &QPushButton::released, this, [this, pin] {
            QElapsedTimer& pressed = m_pressed[std::size_t(pin)];
            // A timer made invalid by setPlan during the press means the level was settled by the
            // new plan, so the release leaves it alone.
            if (pressed.isValid() && pressed.elapsed() >= kHoldMs)
                setInput(pin, 1 - m_level[std::size_t(pin)]);
            pressed.invalidate();
        });
        // Last, because it uses the button and lamp just stored.
        showPin(pin);
    }
}

void PinsWindow::setPlan(const editor::PinPlan& plan)
{
    for (int pin = 1; pin < editor::kPinCount; ++pin) {
        const auto k = std::size_t(pin);
        // Must be worked out before the direction is overwritten on the next line, as it compares
        // the old plan with the new one.
        const bool stays = m_direction[k] == editor::PinDirection::Input && plan.isInput(pin);
        m_direction[k] = plan.direction[k];
        // An input the user had moved keeps its level if it is still an input; an output starts
        // unlit.
        if (!stays)
            m_level[k] = plan.isInput(pin) ? editor::kInputRestLevel : 0;
        m_pressed[k].invalidate();
        showPin(pin);
    }
}

void PinsWindow::setOutput(int pin, int level)
{
    if (pin < 1 || pin >= editor::kPinCount)
        return;
    // Anything but 0 counts as 1.
    m_level[std::size_t(pin)] = level ? 1 : 0;
    showPin(pin);
}

void PinsWindow::showBeside()
{
    // A window already on screen keeps the size and place the user gave it. Placing it needs the
    // owner, so the constructor must be given one.
    if (!isVisible()) {
        resize(sizeHint().expandedTo(kMinimumSize));
        placeHelperWindow(*this, *parentWidget(), kMinimumSize);
    }
    show();
}

// The time is ignored: the answer is the level at the moment of the call. An output reads as 0
// here even while its lamp is lit.
int PinsWindow::level(int pin, common::Time) const
{
    if (pin < 1 || pin >= editor::kPinCount ||
        m_direction[std::size_t(pin)] != editor::PinDirection::Input)
        return 0;
    return m_level[std::size_t(pin)];
}

std::optional<common::Time> PinsWindow::waitEnd(int, int, common::Time) const
{
    // Never asked: the run samples a source the user moves.
    return std::nullopt;
}

void PinsWindow::keyPressEvent(QKeyEvent* event)
{
    // Qt's digit keys have consecutive codes, so the 3 key gives pin 3 and other keys fall outside
    // the range.
    const int pin = event->key() - Qt::Key_0;
    // Without the auto-repeat test, a key held down would keep turning the level over. A pin's
    // digit is consumed even when that pin is no input.
    if (pin >= 1 && pin < editor::kPinCount && !event->isAutoRepeat()) {
        if (m_direction[std::size_t(pin)] == editor::PinDirection::Input)
            setInput(pin, 1 - m_level[std::size_t(pin)]);
        return;
    }
    QWidget::keyPressEvent(event);
}

// Does no range check, so callers pass a valid pin. Nothing is signalled: the new level is seen at
// the next call of level().
void PinsWindow::setInput(int pin, int level)
{
    m_level[std::size_t(pin)] = level;
    showPin(pin);
}

void PinsWindow::showPin(int pin)
{
    const auto k = std::size_t(pin);
    QPushButton* button = m_button[k];
    QLabel* lamp = m_lamp[k];
    const bool output = m_direction[k] == editor::PinDirection::Output;
    button->setVisible(!output);
    lamp->setVisible(output);
    // Unused pins stay in their place, greyed.
    button->setEnabled(m_direction[k] == editor::PinDirection::Input);
    button->setText(m_direction[k] == editor::PinDirection::Input
                        ? QStringLiteral("GP%1 : %2").arg(pin).arg(m_level[k])
                        : QStringLiteral("GP%1").arg(pin));
    if (output)
        panel::setBackground(lamp, m_level[k] ? common::kGreen : kLampOff);
}

} // namespace movaldo::app
