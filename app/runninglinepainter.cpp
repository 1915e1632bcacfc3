// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/runninglinepainter.h"

#include "runner/rundriver.h"

#include <QWidget>

namespace movaldo::app {

RunningLinePainter::RunningLinePainter(QList<QWidget*> widgets, runner::RunDriver& driver,
                                       QObject* parent)
    : QObject(parent), m_widgets(std::move(widgets))
{
    m_fallback.setInterval(kLongestHoldMs);
    connect(&m_fallback, &QTimer::timeout, this, [this] {
        if (m_held.isValid() && m_held.elapsed() >= kLongestHoldMs)
            release();
    });
    connect(&driver, &runner::RunDriver::runningChanged, this, [this](bool running) {
        m_running = running;
        if (running) {
            m_fallback.start();
        } else {
            m_fallback.stop();
            release();
        }
    });
    connect(&driver, &runner::RunDriver::selectRequested, this, [this] {
        if (m_running)
            hold();
    });
    connect(&driver, &runner::RunDriver::waitStarted, this, &RunningLinePainter::release);
}

void RunningLinePainter::hold()
{
    if (m_held.isValid())
        return;
    for (QWidget* widget : m_widgets)
        widget->setUpdatesEnabled(false);
    m_held.start();
}

void RunningLinePainter::release()
{
    if (!m_held.isValid())
        return;
    m_held.invalidate();
    // Painted now: the run may hold them again before a posted repaint would come.
    for (QWidget* widget : m_widgets) {
        widget->setUpdatesEnabled(true);
        widget->repaint();
    }
}

} // namespace movaldo::app
