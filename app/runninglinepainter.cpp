// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/runninglinepainter.h"

#include "runner/rundriver.h"

namespace movaldo::app {

RunningLinePainter::RunningLinePainter(runner::RunDriver& driver, QObject* parent) : QObject(parent)
{
    m_fallback.setSingleShot(true);
    connect(&m_fallback, &QTimer::timeout, this, &RunningLinePainter::onFallback);
    connect(&driver, &runner::RunDriver::runningChanged, this, [this](bool running) {
        m_running = running;
        if (!running)
            catchUp();
    });
    // Emitted once the wait's timer runs: what is made now no longer delays anything.
    connect(&driver, &runner::RunDriver::waitStarted, this, &RunningLinePainter::catchUp);
}

void RunningLinePainter::show(Part part, std::function<void()> update)
{
    if (!m_running) {
        update();
        return;
    }
    m_held[std::size_t(part)] = std::move(update);
    if (m_heldSince.isValid())
        return;
    m_heldSince.start();
    if (!m_fallback.isActive())
        m_fallback.start(kLongestHoldMs);
}

void RunningLinePainter::catchUp()
{
    if (!m_heldSince.isValid())
        return;
    m_heldSince.invalidate();
    for (std::function<void()>& update : m_held) {
        if (!update)
            continue;
        // Moved out first: an update may lead back here.
        const std::function<void()> now = std::move(update);
        update = nullptr;
        now();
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
