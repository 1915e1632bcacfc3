// SPDX-License-Identifier: GPL-3.0-or-later
// A run on the virtual clock: the same driver and interpreter as RUN, with no real waiting,
// so a long show yields its whole timeline at once. Each frame comes with the virtual time
// it was written and, when a line model is given, the time it reaches the card.
#pragma once

#include "runner/rundriver.h"
#include "runner/virtualscheduler.h"

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace movaldo::runner {

struct TimedFrame {
    int card = 0;
    int servo = 0;
    int position = 0;
    common::Time written{0};
    std::optional<common::Time> arrival; // at the card; unknown without a line model
    bool slope = false;                  // a RAMP step after the first

    friend bool operator==(const TimedFrame&, const TimedFrame&) = default;
};

// An output pin's change, at the virtual time it was set.
struct TimedOutput {
    int pin = 0;
    int level = 0;
    common::Time at{0};
    friend bool operator==(const TimedOutput&, const TimedOutput&) = default;
};

// An ATTENDRE that nothing satisfies: it waits on `pin` for `level`.
struct PinAwaited {
    int pin = 0;
    int level = 0;
    friend bool operator==(const PinAwaited&, const PinAwaited&) = default;
};

struct VirtualRunResult {
    enum class End {
        Limit,     // still running when the virtual time ran out
        Ended,     // the run ended by itself (a message, or STOP)
        Stalled,   // the program never lets time pass: it does not wait and sends nothing
        WorkLimit, // the events allowed were used up (see setEventLimit) before the limit
    };
    End end = End::Limit;
    common::Time time{0};  // the virtual time at which it stopped
    QStringList messages;  // the messages the run showed, acknowledged at once
    qint64 frameCount = 0; // frames written since RUN
    // Without a frame handler: the frames written since the last result was returned.
    std::vector<TimedFrame> frames;
    // Without an output handler: the outputs' changes since the last result, the rest levels
    // set as RUN starts not counted.
    std::vector<TimedOutput> outputs;
    // The run stopped on an ATTENDRE that the pins' script never satisfies.
    std::optional<PinAwaited> awaited;
};

class VirtualRun {
public:
    // Hands a frame written at `written` (the clock's now) to the line; returns when it
    // reaches the card, nullopt when nothing tells.
    using LineWriter = std::function<std::optional<common::Time>(int card, int servo, int position,
                                                                 common::Time written)>;

    // `settings` are read at each use and must outlive the run.
    explicit VirtualRun(const RunSettings& settings, QLocale locale = QLocale::system());

    // The virtual time; give it to a simulated line so that it drains on the same clock.
    const common::Clock& clock() const { return m_scheduler.clock(); }
    RunDriver& driver() { return m_driver; }

    // The run's events (waits ended, pumps) at most, in all; 0, the default: no bound.
    void setEventLimit(qint64 events) { m_scheduler.setEventLimit(events); }
    qint64 events() const { return m_scheduler.events(); }

    void setLine(LineWriter write) { m_write = std::move(write); }
    // Each frame as it is written; a long show then keeps nothing in memory.
    void setFrameHandler(std::function<void(const TimedFrame&)> handler)
    {
        m_handler = std::move(handler);
    }

    // Each output change as it happens; the result's outputs stay empty then.
    void setOutputHandler(std::function<void(const TimedOutput&)> handler)
    {
        m_outputHandler = std::move(handler);
    }
    // Where ATTENDRE and SI read the inputs (see RunDriver::setPinSource).
    void setPinSource(const PinSource* pins)
    {
        m_pins = pins;
        m_driver.setPinSource(pins);
    }

    // RUN at the clock's current time, then runs until `limit` (virtual time since the
    // clock's origin) or the end of the run. Messages are acknowledged at once.
    VirtualRunResult run(const QString& text, common::Time limit);
    // Goes on with the run under way until `limit` (STOP may be pressed in between).
    VirtualRunResult runUntil(common::Time limit);

private:
    VirtualScheduler m_scheduler;
    RunDriver m_driver;
    LineWriter m_write;
    std::function<void(const TimedFrame&)> m_handler;
    std::function<void(const TimedOutput&)> m_outputHandler;
    const PinSource* m_pins = nullptr;
    VirtualRunResult m_result;
    std::array<int, 6> m_outputLevels{}; // -1 until the run has set the output
};

} // namespace movaldo::runner
