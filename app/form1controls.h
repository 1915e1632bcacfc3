// SPDX-License-Identifier: GPL-3.0-or-later
// The controls of the main window Form1 by their names, control arrays as arrays indexed
// from 0, built once from the generated form and handed to each wiring.
#pragma once

#include "panel/servopanel.h"

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

namespace Ui {
class Form1;
}

namespace movaldo::panel {
class ClickableLabel;
}

namespace movaldo::app {

struct Form1Controls {
    QPushButton* Command1 = nullptr;  // "&Quitter"
    QPushButton* Command2 = nullptr;  // "Del"
    QPushButton* Command3 = nullptr;  // "delayMs"
    QPushButton* Command4 = nullptr;  // "call"
    QPushButton* Command5 = nullptr;  // "ReStart"
    QPushButton* Command6 = nullptr;  // "DelaySec"
    QPushButton* Command7 = nullptr;  // "END"
    QPushButton* Command8 = nullptr;  // "RUN"
    QPushButton* Command9 = nullptr;  // "STOP"
    QPushButton* Command10 = nullptr; // "save"
    QPushButton* Command11 = nullptr; // "Load"
    QPushButton* Command12 = nullptr; // "UnDo"
    QPushButton* Command13 = nullptr; // "recent"
    QPushButton* Command14 = nullptr; // "Compile"
    std::array<QRadioButton*, 4> Option1{};
    QLabel* Label1 = nullptr;  // the description
    QLabel* Label10 = nullptr; // "Movaldo V1.0"
    std::array<QLabel*, 3> Label3{};
    std::array<QLabel*, panel::kServos> Label4{};
    QLabel* Label5 = nullptr; // the run lamp
    QLabel* Label9 = nullptr; // the file lamp
    QLabel* LMess = nullptr;  // the echo of the last frame
    QLabel* LPort = nullptr;  // the line's state
    QComboBox* Combo1 = nullptr;
    QComboBox* Combo2 = nullptr;
    std::array<QCheckBox*, panel::kServos> Check1{};
    std::array<QScrollBar*, panel::kServos> HScroll1{};
    std::array<panel::ClickableLabel*, panel::kServos> Label6{};
    std::array<panel::ClickableLabel*, 6> Label8{};
    QPlainTextEdit* Text1 = nullptr;
    QLineEdit* Text2 = nullptr;
    QLineEdit* Text3 = nullptr;
    QLineEdit* Text4 = nullptr;
    QCheckBox* Check2 = nullptr; // "delay exec"
    QCheckBox* Check3 = nullptr; // "Start beep"

    // What the manual panel drives.
    panel::PanelControls panel() const;
};

Form1Controls form1Controls(Ui::Form1& ui);

} // namespace movaldo::app
