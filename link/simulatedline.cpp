// SPDX-License-Identifier: GPL-3.0-or-later
#include "link/simulatedline.h"

#include <chrono>
#include <QTimer>

namespace movaldo::link {

// Carries bytes to the simulated cards at line speed, with no port behind it. write() queues bytes
// in m_card under the clock's current time, and poll() takes out the frames due by now and turns
// them into signals. Both end in schedule(), which on a real-time clock arms a one-shot timer that
// calls poll() again; on any other clock it does nothing, so the owner has to poll. This
// constructor owns its clock and relies on m_ownClock being declared, and so built, before
// m_clock.
SimulatedLine::SimulatedLine(QObject* parent)
    : Line(parent), m_ownClock(std::make_unique<card::MonotonicClock>()), m_clock(m_ownClock.get()),
      m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &SimulatedLine::poll);
}

SimulatedLine::SimulatedLine(const card::Clock& clock, QObject* parent)
    : Line(parent), m_clock(&clock), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &SimulatedLine::poll);
}

SimulatedLine::~SimulatedLine() = default;

bool SimulatedLine::open(const QString& device)
{
    Q_UNUSED(device);
    if (m_state != State::Open) {
        m_state = State::Open;
        Q_EMIT statusChanged();
    }
    return true;
}

void SimulatedLine::close()
{
    if (m_state == State::Closed)
        return;
    m_state = State::Closed;
    Q_EMIT statusChanged();
}

QString SimulatedLine::statusText() const
{
    if (m_state == State::Open)
        return QStringLiteral("Carte simulée : les trames vont aux huit cartes simulées, au "
                              "rythme d'une ligne à 2400 bauds, et à aucun port.");
    return QStringLiteral("Carte simulée fermée : les trames n'atteignent aucune carte.");
}

QString SimulatedLine::shortStatus() const
{
    return m_state == State::Open ? QStringLiteral("Carte simulée")
                                  : QStringLiteral("Carte simulée : fermée");
}

bool SimulatedLine::write(const QByteArray& bytes)
{
    if (m_state != State::Open)
        return false;
    const card::Time now = m_clock->now();
    m_card.write(bytes, now);
    schedule();
    return true;
}

qint64 SimulatedLine::bytesWaiting() const
{
    return m_card.line().bytesWaiting(m_clock->now());
}

void SimulatedLine::poll()
{
    for (const card::ReceivedFrame& frame : m_card.advance(m_clock->now())) {
        Q_EMIT frameReceived(frame);
        if (frame.effect == card::FrameEffect::Applied)
            Q_EMIT servoChanged(frame.card(), frame.servo());
    }
    // The timer is one-shot, so a frame still on its way needs it armed again.
    schedule();
}

void SimulatedLine::schedule()
{
    if (!m_clock->isRealTime())
        return;
    const card::Time due = m_card.nextFrameDue();
    // With no frame on its way there is nothing to wait for, and the sum below would have no
    // meaning.
    if (due == card::Time::max()) {
        m_timer->stop();
        return;
    }
    // Whole milliseconds, rounded up: the timer never fires before the frame is there.
    using std::chrono::milliseconds;
    const auto wait = std::chrono::ceil<milliseconds>(due - m_clock->now());
    // A frame 16,666,666 ns away gives a wait of 17 ms. One already overdue gives a negative wait,
    // raised to 0 so that the event loop delivers it at once.
    m_timer->start(int(std::max<milliseconds::rep>(wait.count(), 0)));
}

} // namespace movaldo::link
