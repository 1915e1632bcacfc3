// SPDX-License-Identifier: GPL-3.0-or-later
// Shows the "Carte simulée" window beside the main window whenever the simulated card is the
// line, hides it when a port takes over, and shows it again at a click on the port label.
#pragma once

#include "common/servonames.h"

#include <QObject>
#include <QString>

class QComboBox;
class QLabel;
class QWidget;

namespace movaldo::link {
class Line;
}

namespace movaldo::panel {
class ServoPanel;
}

namespace movaldo::app {

class CardWindow;

class CardWindowLauncher : public QObject {
    Q_OBJECT
public:
    // `owner` is the main window (the card window is its tool window); `portLabel` is LPort,
    // `cardList` Combo1 of the panel whose CurrentCard is highlighted.
    CardWindowLauncher(link::Line& line, const QString& settingsFile, QWidget* owner,
                       QLabel* portLabel, QComboBox* cardList, const panel::ServoPanel& panel);

    // Null until the simulated card was first the line.
    CardWindow* window() const { return m_window; }

    // Shows the window when the simulated card is the line (what a click on LPort does).
    void showWindow();
    // The servo names the window shows, now and when it is first made.
    void setServoNames(const common::ServoTable& names);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onLineStatus();
    void onCardChosen();

    link::Line& m_line;
    QString m_settingsFile;
    QWidget* m_owner = nullptr;
    QLabel* m_portLabel = nullptr;
    const panel::ServoPanel& m_panel;
    CardWindow* m_window = nullptr;
    common::ServoTable m_names;
    bool m_wasSimulated = false;
    bool m_showWithOwner = false; // asked for before the main window's first frame
    bool m_shownOnce = false;
};

} // namespace movaldo::app
