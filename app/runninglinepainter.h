// SPDX-License-Identifier: GPL-3.0-or-later
// What a run changes at each line (the running line's selection in Text1, the echo of its frame
// in LMess) is changed at once, in the run's order, but painted only once the run waits: from
// the end of a wait to the next one the run only sets the widgets, writes its frames and arms
// its timer. The paints come when the next wait has begun, when the run stops on a message or
// ends, and never later than about a screen refresh in a program that does not wait.
#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>

class QWidget;

namespace movaldo::runner {
class RunDriver;
}

namespace movaldo::app {

class RunningLinePainter : public QObject {
    Q_OBJECT
public:
    // `widgets`: what the run changes at each line (Text1's viewport, LMess).
    RunningLinePainter(QList<QWidget*> widgets, runner::RunDriver& driver,
                       QObject* parent = nullptr);

    // The widgets are about to change for the run: their paints wait until it waits. Nothing
    // when no run goes on.
    void hold();
    // Paints what is held, now (before a message box, for one).
    void catchUp();
    bool holds() const { return m_heldSince.isValid(); }

    // About the screen's refresh: no paint waits longer than this.
    static constexpr int kLongestHoldMs = 16;

private:
    void onFallback();

    QList<QWidget*> m_widgets;
    QTimer m_fallback; // for programs that never wait
    QElapsedTimer m_heldSince;
    bool m_running = false;
};

} // namespace movaldo::app
