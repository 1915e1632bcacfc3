// SPDX-License-Identifier: GPL-3.0-or-later
// The manual servo panel: the per-card tables of positions and on/off states, and the
// handling of the boxes, the sliders and the card list.
#pragma once

#include "common/servoprofile.h"

#include <array>
#include <functional>
#include <QObject>

class QCheckBox;
class QComboBox;
class QLabel;
class QScrollBar;

namespace movaldo::panel {

inline constexpr int kCards = 8;
inline constexpr int kServos = 8;

struct PanelControls {
    std::array<QCheckBox*, kServos> Check1{};
    std::array<QScrollBar*, kServos> HScroll1{};
    std::array<QLabel*, kServos> Label6{};
    QComboBox* Combo1 = nullptr;
};

class ServoPanel : public QObject {
    Q_OBJECT
public:
    // putPositionServo(AdrCarte, NumServo, Position) sends one frame.
    using PutPositionServo = std::function<void(int, int, int)>;

    ServoPanel(const PanelControls& controls, PutPositionServo send, QObject* parent = nullptr);

    int CurrentCard = 0;
    int PanelLoading = 0;
    std::array<std::array<int, kServos>, kCards> ServoPositions{};
    std::array<std::array<int, kServos>, kCards> ServoStates{};

    // The servos' limits the sliders and boxes hold to; the table must outlive the panel.
    // None unless set.
    void setServoTable(const common::ServoTable* servos) { m_servos = servos; }
    // After the limits changed: every stored position past its servo's limits is brought
    // within them, and the current card's sliders with them, without a frame.
    void followLimits();

    // A servo moved from outside the panel (a MIDI fader), on and brought within its limits:
    // on the card shown, through its slider, so that all that follows the slider sees it; on
    // another card, in that card's tables, its frame sent all the same.
    void moveServo(int card, int servo, int position);

    // The handlers, public so that tests and start-up can name them.
    void Check1_Click(int i);
    void HScroll1_Change(int i);
    void Combo1_Click(int index);

private:
    int limited(int servo, int position) const
    {
        return m_servos ? m_servos->limited(CurrentCard, servo, position) : position;
    }
    void limitAction(int i);

    PanelControls m_controls;
    PutPositionServo m_send;
    const common::ServoTable* m_servos = nullptr;
};

} // namespace movaldo::panel
