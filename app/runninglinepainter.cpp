// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/runninglinepainter.h"

#include "runner/rundriver.h"

#include <QWidget>

namespace movaldo::app {

RunningLinePainter::RunningLinePainter(QList<QWidget*> widgets, runner::RunDriver& driver,
                                       QObject* parent)
    : QObject(parent), m_widgets(std::move(widgets))
{
    m_fallback.setSingleShot(true);
    connect(&m_fallback, &QTimer::timeout, this, &RunningLinePainter::onFallback);
    connect(&driver, &runner::RunDriver::runningChanged, this, [this](bool running) {
        m_running = running;
        if (!running)
            catchUp();
    });
    // Emitted once the wait's timer runs: what is painted now no longer delays anything.
    connect(&driver, &runner::RunDriver::waitStarted, this, &RunningLinePainter::catchUp);
}

void RunningLinePainter::hold()
{
    if (!m_running || m_heldSince.isValid())
        return;
    for (QWidget* widget : m_widgets)
        widget->setUpdatesEnabled(false);
    m_heldSince.start();
    if (!m_fallback.isActive())
        m_fallback.start(kLongestHoldMs);
}

void RunningLinePainter::catchUp()
{
    if (!m_heldSince.isValid())
        return;
    m_heldSince.invalidate();
    // Painted now: the run may hold them again before a posted paint would come.
    for (QWidget* widget : m_widgets) {
        widget->setUpdatesEnabled(true);
        widget->repaint();
    }
}

void RunningLinePainter::onFallback()
{
    if (!m_heldSince.isValid())
        return;
    const qint64 left = kLongestHoldMs - m_heldSince.elapsed();
    if (left > 0)
        m_fallback.start(int(left));
    else
        catchUp();
}

} // namespace movaldo::app
