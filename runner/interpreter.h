// SPDX-License-Identifier: GPL-3.0-or-later
// The run loop as a deterministic step function over the run tables: each call of next()
// says what the run must do now. It never waits and never touches a widget.
#pragma once

#include "common/servoprofile.h"
#include "runner/runaction.h"
#include "runner/runsettings.h"
#include "runner/runtables.h"

#include <array>
#include <functional>
#include <optional>
#include <QLocale>
#include <vector>

namespace movaldo::runner {

// The state of one run besides its tables.
struct RunState {
    std::vector<qsizetype> RunCallStack; // line to return to, per pending CALL, latest last
    qsizetype RunCurrent = 0;            // the line being run
    bool StopRun = false;                // asks the run to end before its next line
    // Per card x 8 + servo: the position last sent since RUN, as it went out (1 to 3 as 4);
    // 0 when never sent or off. A RAMP starts from it.
    std::array<int, 64> RunLastSent{};

    qsizetype RunStackDepth() const { return qsizetype(RunCallStack.size()); }
};

// Card, servo and position of a servo line as RUN reads them; nullopt when one is missing or
// outside 0-255, or the line is too short to hold a servo number.
struct ServoLineFields {
    int card = 0;
    int servo = 0;
    int position = 0;
    friend bool operator==(const ServoLineFields&, const ServoLineFields&) = default;
};
std::optional<ServoLineFields> servoLineFields(const QString& line);

class Interpreter {
public:
    // Pending CALLs beyond this stop the run: a program that calls without returning
    // must not eat memory.
    static constexpr qsizetype kMaxPendingCalls = 101;

    // `locale` gives the decimal separator of DELAYMS and DELAYSEC operands.
    explicit Interpreter(RunTables tables, QLocale locale = QLocale::system());

    // The next action. A pass of the run loop is the actions from one Select to the next;
    // the settings are read here, at the moment each is used, so a setting changed while
    // an earlier action was carried out counts. After Ended, always Ended.
    RunAction next(const RunSettings& settings);

    // STOP: the current line is finished (its waits and its pause included) and the run
    // ends before the next line starts.
    void stop() { m_state.StopRun = true; }
    bool ended() const { return m_phase == Phase::Ended; }
    // The pause after the line is still to come on this pass (its turn has not come yet).
    bool pauseFollows() const
    {
        return m_phase == Phase::PumpAfterLine || m_phase == Phase::Pause ||
               m_phase == Phase::Ramp || m_phase == Phase::Pulse;
    }
    // Within a RAMP group: when it ends, in thirds of a ms after its start (its first frame).
    std::optional<qint64> groupEndThirds() const;
    // The servos' limits this run holds to: a servo line or a RAMP target outside them sends
    // the nearest limit. None by default.
    void setServoTable(common::ServoTable servos) { m_servos = std::move(servos); }
    // How SI reads an input pin (1-5) at the moment the line runs: 0 or 1. Unset, every
    // input reads editor::kInputRestLevel.
    void setPinReader(std::function<int(int pin)> read) { m_readPin = std::move(read); }
    // A frame that went out besides the run's own (the panel's): a later RAMP starts from it.
    void noteSent(int card, int servo, int position);

    const RunTables& tables() const { return m_tables; }
    // The SON line being run, or null.
    const RunSound* currentSound() const { return m_tables.sound(m_state.RunCurrent); }
    const RunState& state() const { return m_state; }

private:
    enum class Phase {
        NextLine,      // stop test, wrap, selection of the line
        Pump,          // the pump before the line
        Test,          // the tests of the line
        Ramp,          // the frames and waits of a RAMP group
        Pulse,         // an IMPULSION's wait, then its pin's other level
        PumpAfterLine, // the pump after an ordinary line
        Pause,         // the pause after the line
        Ending,        // a message was shown: the run ends
        Ended,
    };

    std::optional<RunAction> testLine(const RunSettings& settings);
    RunAction servoLine(const QString& line);
    RunAction delayLine(QStringView operand, double factor);
    RunAction rampAction();
    std::optional<RunAction> pinLine(const editor::PinLine& pin);
    // A jump that was taken: the pause follows.
    void jumpTo(qsizetype line);
    RunAction fail(const QString& text);
    QString lineQuote() const;

    RunTables m_tables;
    QLocale m_locale;
    RunState m_state;
    common::ServoTable m_servos;
    Phase m_phase = Phase::NextLine;
    // The group under way: its members' starts, the step (1-based) and the next member.
    const RampGroup* m_group = nullptr;
    std::vector<int> m_groupStarts;
    std::int64_t m_step = 0;
    int m_member = 0;
    std::function<int(int)> m_readPin;
    int m_restPin = 0;          // the outputs are put at rest, from GP0 up, before the first line
    bool m_pulseWaited = false; // the IMPULSION under way has had its wait
};

} // namespace movaldo::runner
