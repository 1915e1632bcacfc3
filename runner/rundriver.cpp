// SPDX-License-Identifier: GPL-3.0-or-later
#include "runner/rundriver.h"

#include "runner/timerscheduler.h"

namespace movaldo::runner {

RunDriver::RunDriver(const RunSettings& settings, QObject* parent)
    : RunDriver(settings, *new TimerScheduler(), parent)
{
    m_scheduler->setParent(this);
}

RunDriver::RunDriver(const RunSettings& settings, Scheduler& scheduler, QObject* parent)
    : QObject(parent), m_settings(settings), m_scheduler(&scheduler)
{
    connect(m_scheduler, &Scheduler::done, this, &RunDriver::advance);
}

RunDriver::~RunDriver() = default;

bool RunDriver::run(const QString& text)
{
    if (m_interpreter)
        return false;
    m_interpreter = std::make_unique<Interpreter>(buildRunTables(text), m_locale);
    Q_EMIT runningChanged(true);
    // A text with no line ends at once on its message: the lamp never turns green.
    if (m_interpreter && m_interpreter->tables().RunLineCount > 0)
        setLamp(true);
    advance();
    return true;
}

void RunDriver::stop()
{
    if (m_interpreter)
        m_interpreter->stop();
    setLamp(false);
}

void RunDriver::acknowledgeMessage()
{
    if (!m_awaitingAcknowledgement)
        return;
    m_awaitingAcknowledgement = false;
    advance(); // inside the message's own slot, the loop under way goes on by itself
}

void RunDriver::advance()
{
    // A slot connected to one of the signals below may lead back here; the loop below
    // carries on by itself.
    if (m_advancing || m_awaitingAcknowledgement)
        return;
    m_advancing = true;
    while (m_interpreter) {
        const RunAction a = m_interpreter->next(m_settings);
        switch (a.kind) {
        case RunAction::Kind::Select:
            Q_EMIT selectRequested(a.start, a.length);
            continue;
        case RunAction::Kind::Frame:
            Q_EMIT frameRequested(a.card, a.servo, a.position);
            continue;
        case RunAction::Kind::Message:
            m_awaitingAcknowledgement = true;
            Q_EMIT messageRequested(a.text);
            if (!m_awaitingAcknowledgement)
                continue; // acknowledged at once, from the slot
            break;
        case RunAction::Kind::Pump:
            m_scheduler->startWait(
                common::Time(0)); // back here once the events pending now are processed
            break;
        case RunAction::Kind::Wait:
            m_scheduler->startWait(std::chrono::milliseconds(a.ms));
            break;
        case RunAction::Kind::Beep:
            m_scheduler->startBeep();
            break;
        case RunAction::Kind::Ended:
            finish();
            break;
        }
        break;
    }
    m_advancing = false;
}

void RunDriver::finish()
{
    m_awaitingAcknowledgement = false;
    m_interpreter.reset();
    setLamp(false);
    Q_EMIT runningChanged(false);
}

void RunDriver::setLamp(bool green)
{
    m_lampGreen = green;
    Q_EMIT lampChanged(green);
}

} // namespace movaldo::runner
