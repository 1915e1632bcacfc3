// SPDX-License-Identifier: GPL-3.0-or-later
// The running line (and the echo of its frame) is painted while the run waits, at most at
// the screen's rate, rather than at the pumps between the end of a wait and the next frame,
// where each repaint would delay the frame. Every selection and echo is still made at once;
// only its paint waits.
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
    // `widgets`: what the run changes at each line (Text1's viewport, LMess). Make it before
    // connecting whatever shows the selection, so that it holds the paints first.
    RunningLinePainter(QList<QWidget*> widgets, runner::RunDriver& driver,
                       QObject* parent = nullptr);

    // About the screen's refresh: paints never wait longer than this.
    static constexpr int kLongestHoldMs = 16;

private:
    void hold();
    void release();

    QList<QWidget*> m_widgets;
    QTimer m_fallback; // for programs that never wait
    QElapsedTimer m_held;
    bool m_running = false;
};

} // namespace movaldo::app
