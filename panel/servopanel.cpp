// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/servopanel.h"

#include "common/colours.h"
#include "common/numbertext.h"
#include "panel/lamp.h"
#include "panel/typedtext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QScrollBar>

namespace movaldo::panel {

ServoPanel::ServoPanel(const PanelControls& controls, PutPositionServo send, QObject* parent)
    : QObject(parent), m_controls(controls), m_send(std::move(send))
{
    for (auto& card : ServoPositions)
        card.fill(128);
    for (int i = 0; i < kServos; ++i) {
        // toggled fires for a user click and for a value set from code, only on a change.
        connect(m_controls.Check1[i], &QCheckBox::toggled, this, [this, i] { Check1_Click(i); });
        // Without tracking, valueChanged comes at the end of a drag, not during it.
        m_controls.HScroll1[i]->setTracking(false);
        // A move by the user past a limit stops at the limit before the value changes, so no
        // change past it is ever handled.
        connect(m_controls.HScroll1[i], &QScrollBar::actionTriggered, this,
                [this, i] { limitAction(i); });
        connect(m_controls.HScroll1[i], &QScrollBar::valueChanged, this, [this, i](int value) {
            // A value set from code past a limit: set again at the limit, which is handled.
            if (PanelLoading == 0 && limited(i, value) != value) {
                m_controls.HScroll1[i]->setValue(limited(i, value));
                return;
            }
            HScroll1_Change(i);
        });
    }
    // activated is the user's choice of a list item, never a change made from code; typing a
    // number into the edit field chooses nothing and adds no item.
    keepTypedText(m_controls.Combo1);
    connect(m_controls.Combo1, &QComboBox::activated, this, &ServoPanel::Combo1_Click);
}

void ServoPanel::Check1_Click(int i)
{
    QLabel* label = m_controls.Label6[i];
    if (m_controls.Check1[i]->isChecked()) {
        label->setText(common::plainNumberText(m_controls.HScroll1[i]->value()));
        setBackground(label, common::kGreen);
        if (PanelLoading == 1)
            return;
        ServoStates[CurrentCard][i] = 1;
        m_send(CurrentCard, i, limited(i, ServoPositions[CurrentCard][i]));
    } else {
        setBackground(label, common::kRed);
        label->setText(QStringLiteral("Désactivé"));
        if (PanelLoading == 1)
            return;
        ServoStates[CurrentCard][i] = 0;
        m_send(CurrentCard, i, 0);
    }
}

void ServoPanel::limitAction(int i)
{
    QScrollBar* bar = m_controls.HScroll1[i];
    const int position = bar->sliderPosition();
    if (limited(i, position) != position)
        bar->setSliderPosition(limited(i, position));
}

void ServoPanel::followLimits()
{
    if (!m_servos)
        return;
    for (int card = 0; card < kCards; ++card) {
        for (int i = 0; i < kServos; ++i) {
            int& position = ServoPositions[card][i];
            position = m_servos->limited(card, i, position);
        }
    }
    const int loading = PanelLoading;
    PanelLoading = 1;
    for (int i = 0; i < kServos; ++i) {
        if (m_controls.HScroll1[i]->value() == ServoPositions[CurrentCard][i])
            continue;
        m_controls.HScroll1[i]->setValue(ServoPositions[CurrentCard][i]);
        if (!m_controls.Check1[i]->isChecked())
            m_controls.Label6[i]->setText(QStringLiteral("Désactivé"));
    }
    PanelLoading = loading;
}

void ServoPanel::moveServo(int card, int servo, int position)
{
    if (card < 0 || card >= kCards || servo < 0 || servo >= kServos)
        return;
    if (card == CurrentCard) {
        QScrollBar* bar = m_controls.HScroll1[servo];
        if (bar->value() != position)
            bar->setValue(position); // handled as the user's own move, limits included
        else if (!m_controls.Check1[servo]->isChecked())
            m_controls.Check1[servo]->setChecked(true); // sends the position it holds
        return;
    }
    const int limitedPosition = m_servos ? m_servos->limited(card, servo, position) : position;
    ServoPositions[card][servo] = limitedPosition;
    ServoStates[card][servo] = 1;
    m_send(card, servo, limitedPosition);
}

void ServoPanel::HScroll1_Change(int i)
{
    if (PanelLoading == 0) {
        ServoPositions[CurrentCard][i] = m_controls.HScroll1[i]->value();
        // When the box was cleared this runs its handling, which sends the frame once more.
        m_controls.Check1[i]->setChecked(true);
        m_send(CurrentCard, i, ServoPositions[CurrentCard][i]);
    }
    m_controls.Label6[i]->setText(common::plainNumberText(ServoPositions[CurrentCard][i]));
}

void ServoPanel::Combo1_Click(int index)
{
    if (index < 0 || index >= kCards)
        return;
    CurrentCard = index;
    PanelLoading = 1;
    for (int i = 0; i < kServos; ++i) {
        m_controls.HScroll1[i]->setValue(ServoPositions[CurrentCard][i]);
        m_controls.Check1[i]->setChecked(ServoStates[CurrentCard][i] == 1);
        if (!m_controls.Check1[i]->isChecked())
            m_controls.Label6[i]->setText(QStringLiteral("Désactivé"));
    }
    PanelLoading = 0;
}

} // namespace movaldo::panel
