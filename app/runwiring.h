// SPDX-License-Identifier: GPL-3.0-or-later
// RUN and STOP in the main window: the run driver wired to Text1 (the running line shown as
// a selection), PutPositionServo, the lamp Label5, the run settings and the message boxes.
#pragma once

#include "app/form1controls.h"
#include "checks/programchecks.h"
#include "common/servoprofile.h"
#include "editor/pinline.h"
#include "runner/rundriver.h"
#include "runner/runsettings.h"

#include <functional>
#include <QObject>
#include <QTimer>

class QWidget;

namespace movaldo::link {
class Line;
}

namespace movaldo::app {

class DiagnosticsWindow;
class PinsWindow;
class FrameSender;
class ProgramFindings;
class ProgramView;
class RunningLinePainter;

class RunWiring : public QObject, public runner::RunSettings {
    Q_OBJECT
public:
    // `window` parents the message boxes.
    // `line` is read for how many bytes wait on it, so that frames wait for room.
    RunWiring(const Form1Controls& controls, ProgramView& view, FrameSender& frames,
              const link::Line& line, QWidget* window);

    runner::RunDriver& driver() { return *m_driver; }
    // The servos' limits RUN and its checks hold to, read at each RUN; must outlive this.
    void setServoTable(const common::ServoTable* servos) { m_servos = servos; }
    RunningLinePainter& runningLine() { return *m_painter; }
    // The settings file « Latence du son » is read from at each RUN and written to from the
    // port label's menu.
    void setSettingsFile(const QString& path) { m_settingsFile = path; }
    // Where RUN shows what the checks find of the text it runs ("Vérification du programme");
    // must be set before the first RUN and outlive this.
    void setFindings(ProgramFindings* findings);
    DiagnosticsWindow& checkWindow();
    // What the checks are made with: the run settings and the servos' limits, as RUN holds to
    // them now.
    checks::CheckOptions checkOptions() const;

    // « Broches » shown beside the window, with the pins of `plan` (null: those it has).
    PinsWindow& showPins(const editor::PinPlan* plan);
    // The window once shown, else null.
    PinsWindow* pinsWindow() const { return m_pins; }

    // RUN: ignored while a run goes on (runs never nest).
    void Command8_Click();
    // STOP.
    void Command9_Click();
    // Delay(tm): returns at once; `then` runs after at least tm ms, the window live all the
    // while (tm <= 0: once the pending events are processed).
    void Delay(int tm, std::function<void()> then);

    // The run settings, read from the controls at each use.
    bool delayExec() const override;
    QString pauseText() const override;
    bool startBeep() const override;

Q_SIGNALS:
    // STOP waits for the end of a long wait: when the run will end, counting down ("STOP : fin
    // dans 4 s"); empty once it has ended.
    void stopPending(const QString& text);

private:
    void showMessage(const QString& text);
    void showStopPending();
    void clearStopPending();
    void showRunRefused(const QString& reason);

    QLabel* m_Label5 = nullptr;
    QLabel* m_LPort = nullptr;
    QLabel* m_LMess = nullptr;
    QPushButton* m_Command8 = nullptr;
    QCheckBox* m_Check2 = nullptr;
    QLineEdit* m_Text3 = nullptr;
    const QLineEdit* m_Text4 = nullptr; // the program file, whose folder holds its sounds
    QCheckBox* m_Check3 = nullptr;
    ProgramView& m_view;
    FrameSender& m_frames;
    const link::Line& m_line;
    QWidget* m_window = nullptr;
    QString m_settingsFile;
    runner::RunDriver* m_driver = nullptr;
    const common::ServoTable* m_servos = nullptr;
    RunningLinePainter* m_painter = nullptr; // paints the running line and its echo as it waits
    QTimer m_stopCountdown; // refreshes the stop text while a stopped run finishes its wait
    QString m_stopText;
    QString m_LMessTip;  // LMess's tooltip before the stop text took its place
    QString m_LPortText; // LPort's text before the stop text was added to it
    QString m_shownStop; // what LPort shows meanwhile
    ProgramFindings* m_findings = nullptr;
    PinsWindow* m_pins = nullptr; // « Broches », made when first shown
    bool m_noOutputTold = false;  // « Pas de sortie audio » has had its box
};

} // namespace movaldo::app
