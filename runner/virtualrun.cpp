// SPDX-License-Identifier: GPL-3.0-or-later
#include "runner/virtualrun.h"

#include <algorithm>

namespace movaldo::runner {

// Plays a program on virtual time and gathers what it does into one result. The constructor wires
// the driver's signals to handlers that stamp frames and output changes with the scheduler's
// clock, then hand them on or store them. run() starts the program and passes to runUntil(), which
// lets the scheduler jump from wait to wait and reports why it stopped. Later runUntil() calls go
// on adding to the same result.
VirtualRun::VirtualRun(const RunSettings& settings, QLocale locale)
    : m_driver(settings, m_scheduler)
{
    m_driver.setLocale(locale);
    QObject::connect(&m_driver, &RunDriver::frameRequested, &m_driver,
                     [this](int card, int servo, int position) {
                         TimedFrame frame{card,          servo,        position,
                                          clock().now(), std::nullopt, m_driver.frameIsRampSlope()};
                         if (m_write)
                             frame.arrival = m_write(card, servo, position, frame.written);
                         ++m_result.frameCount;
                         if (m_handler)
                             m_handler(frame);
                         else
                             m_result.frames.push_back(frame);
                     });
    QObject::connect(&m_driver, &RunDriver::outputRequested, &m_driver, [this](int pin, int level) {
        int& known = m_outputLevels[std::size_t(pin)];
        // -1 marks an output this run has not set yet, so its first level is remembered without
        // being reported. Levels 1, 1, 0 thus give one change, the 0.
        const bool change = known >= 0 && known != level;
        known = level;
        if (!change)
            return;
        const TimedOutput output{pin, level, clock().now()};
        if (m_outputHandler)
            m_outputHandler(output);
        else
            m_result.outputs.push_back(output);
    });
    QObject::connect(&m_driver, &RunDriver::pinWaitEndless, &m_driver, [this](int pin, int level) {
        m_result.awaited = PinAwaited{pin, level};
    });
    QObject::connect(&m_driver, &RunDriver::messageRequested, &m_driver,
                     [this](const QString& text) {
                         m_result.messages << text;
                         m_driver.acknowledgeMessage();
                     });
}

VirtualRunResult VirtualRun::run(const QString& text, common::Time limit)
{
    m_result = {};
    // With a run under way the known levels are kept, or its next real change would pass for a
    // first setting.
    if (!m_driver.isRunning())
        m_outputLevels.fill(-1);
    m_driver.run(text); // false: one is under way already, and it goes on
    return runUntil(limit);
}

VirtualRunResult VirtualRun::runUntil(common::Time limit)
{
    using End = VirtualRunResult::End;
    VirtualScheduler::Outcome outcome = m_scheduler.runUntil(limit);
    // A loop that polls its inputs with SI lets no virtual time pass, where the PC's passes
    // go on until an input changes: on to the script's next change, as long as one is to come.
    while (outcome == VirtualScheduler::Outcome::Stalled && m_pins) {
        const std::optional<common::Time> next = m_pins->nextChange(clock().now());
        if (!next)
            break;
        m_scheduler.skipTo(std::min(*next, limit));
        // With a limit of 1000 ms, a change at 1200 leaves the clock at 1000 and ends there; one
        // at 400 resumes the run from 400 with a fresh stall count.
        outcome = *next > limit ? VirtualScheduler::Outcome::Limit : m_scheduler.runUntil(limit);
    }
    switch (outcome) {
    case VirtualScheduler::Outcome::Limit:
        m_result.end = End::Limit;
        break;
    case VirtualScheduler::Outcome::Idle:
        m_result.end = End::Ended;
        break;
    case VirtualScheduler::Outcome::Stalled:
        m_result.end = End::Stalled;
        break;
    case VirtualScheduler::Outcome::WorkLimit:
        m_result.end = End::WorkLimit;
        break;
    }
    m_result.time = clock().now();
    VirtualRunResult result = m_result;
    // Frames and outputs are handed over once, while messages, frame count and awaited pin stay
    // for the next runUntil() to return again.
    m_result.frames.clear();
    m_result.outputs.clear();
    return result;
}

} // namespace movaldo::runner
