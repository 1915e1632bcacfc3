// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's side of « Prise à la main »: what a take reads and changes of it, and the
// one take window, made when first asked for.
#pragma once

#include "app/takewindow.h"

#include <QObject>

namespace movaldo::app {

class MainWindow;

class TakeLauncher final : public QObject, public TakeHost {
    Q_OBJECT
public:
    explicit TakeLauncher(MainWindow& window);

    // Servo `servo` of the card the panel shows.
    void open(int servo);
    // The servo last taken, or servo 0 of the card the panel shows.
    void openAgain();
    TakeWindow* window() const { return m_takes; }

    QString programText() const override;
    int currentLine() const override;
    bool replaceLines(int firstLine, const QStringList& from, const QStringList& to) override;
    bool sendFrame(int card, int servo, int position) override;
    QAbstractSlider* panelSlider(int card, int servo) override;
    common::ServoTable servoTable() const override;
    const runner::RunSettings& runSettings() const override;
    QString programFileName() const override;
    QString settingsFileName() const override;
    void endRun() override;
    takes::TakeSession& session() override { return m_session; }

private:
    MainWindow& m_window;
    TakeWindow* m_takes = nullptr;
    takes::TakeSession m_session; // outlives the window's closing
};

} // namespace movaldo::app
