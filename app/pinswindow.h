// SPDX-License-Identifier: GPL-3.0-or-later
// « Broches »: the chip's GP1-GP5 beside the main window, the inputs as buttons the user moves
// (the run reads them as its pin source) and the outputs as lamps lit at 1.
#pragma once

#include "editor/pinline.h"
#include "runner/pinsource.h"

#include <array>
#include <QElapsedTimer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace movaldo::app {

class PinsWindow final : public QWidget, public runner::PinSource {
    Q_OBJECT
public:
    // Pinned beside `owner`, which it belongs to.
    explicit PinsWindow(QWidget* owner);

    // Which pin is an input, an output or unused. An input that stays one keeps its level;
    // every other input starts at editor::kInputRestLevel, as if open.
    void setPlan(const editor::PinPlan& plan);
    // An output's lamp: lit at 1.
    void setOutput(int pin, int level);
    // Shown beside the owner when it was not shown yet.
    void showBeside();

    int level(int pin, common::Time sinceRun) const override;
    bool knowsAhead() const override { return false; }
    std::optional<common::Time> waitEnd(int pin, int level, common::Time from) const override;

    // A press held this long or more is a push button: the level comes back at release.
    static constexpr int kHoldMs = 300;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setInput(int pin, int level);
    void showPin(int pin);

    std::array<editor::PinDirection, editor::kPinCount> m_direction{};
    std::array<int, editor::kPinCount> m_level{editor::kInputRestLevel, editor::kInputRestLevel,
                                               editor::kInputRestLevel, editor::kInputRestLevel,
                                               editor::kInputRestLevel, editor::kInputRestLevel};
    std::array<QPushButton*, editor::kPinCount> m_button{};
    std::array<QLabel*, editor::kPinCount> m_lamp{};
    std::array<QElapsedTimer, editor::kPinCount> m_pressed;
};

} // namespace movaldo::app
