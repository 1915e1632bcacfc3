// SPDX-License-Identifier: GPL-3.0-or-later
#include "runner/interpreter.h"

#include "common/leadingnumber.h"
#include "editor/programtext.h"
#include "runner/delaytext.h"
#include "runner/runmessages.h"

#include <optional>

namespace movaldo::runner {

namespace {

// Turns the run tables into a stream of actions, one per call of next(), with m_phase remembering
// where the pass stands. A pass selects a line, pumps, tests the line, then pumps and pauses
// before the next selection. Testing may return an action, move RunCurrent or set another phase,
// and RAMP groups and pulses stay in phases of their own over several calls. Failures go through
// fail(), whose message is followed by Ended. Waits are only returned as actions, so the caller
// must carry out each one before asking for the next.
RunAction action(RunAction::Kind kind)
{
    RunAction a;
    a.kind = kind;
    return a;
}

RunAction waitAction(qint64 ms)
{
    RunAction a = action(RunAction::Kind::Wait);
    a.ms = ms;
    return a;
}

// Goes through a 16-bit read, so 256 or -1 is seen as such and refused rather than wrapped into a
// byte.
std::optional<int> byteField(QStringView text)
{
    const auto value = common::leadingInt16(text);
    if (!value || *value < 0 || *value > 255)
        return std::nullopt;
    return int(*value);
}

// The position as the card receives it.
int sentPosition(int position)
{
    // 0 stays 0, which RunLastSent also uses for a servo never sent; 2 becomes 4, and 4 and above
    // pass unchanged.
    return position >= 1 && position <= 3 ? 4 : position;
}

} // namespace

std::optional<ServoLineFields> servoLineFields(const QString& line)
{
    // Card from columns 1-2, servo from 4-5, position from 6 on. Shorter than 5 characters,
    // the servo number itself is cut: such a line is refused rather than read as zeros.
    if (line.size() < 5)
        return std::nullopt;
    // Column 3 is not read, so whatever separates card and servo has no effect.
    const auto card = byteField(editor::columns(line, 1, 2));
    const auto servo = byteField(editor::columns(line, 4, 5));
    const auto position = byteField(editor::fromColumn(line, 6));
    if (!card || !servo || !position)
        return std::nullopt;
    return ServoLineFields{*card, *servo, *position};
}

Interpreter::Interpreter(RunTables tables, QLocale locale)
    : m_tables(std::move(tables)), m_locale(std::move(locale))
{
}

// Phases that return nothing fall through to the next turn of the loop. It cannot spin: every path
// reaches a phase that returns, NextLine at the latest.
RunAction Interpreter::next(const RunSettings& settings)
{
    // From RUN's start each output rests at its level, before the first line.
    while (m_restPin < editor::kPinCount) {
        // Advanced before the test, so each pin is looked at once over successive calls, and one
        // that is not an output is skipped without using up a call.
        const int pin = m_restPin++;
        if (!m_tables.RunPins.isOutput(pin))
            continue;
        RunAction a = action(RunAction::Kind::Output);
        a.pin = pin;
        a.level = m_tables.RunPins.restLevel[std::size_t(pin)];
        return a;
    }
    for (;;) {
        switch (m_phase) {
        case Phase::NextLine: {
            if (m_tables.RunLineCount == 0)
                return fail(kNoLineMessage);
            // Tested before the wrap and the selection, so a STOP received during a line lets its
            // pump and pause finish but no further line gets selected.
            if (m_state.StopRun) {
                m_phase = Phase::Ended;
                return action(RunAction::Kind::Ended);
            }
            if (m_state.RunCurrent >= m_tables.RunLineCount)
                m_state.RunCurrent = 0;
            RunAction a = action(RunAction::Kind::Select);
            a.start = m_tables.selectionStart(m_state.RunCurrent);
            // A group shows whole before its first frame.
            const RampGroup* group = m_tables.rampGroup(m_state.RunCurrent);
            a.length = group ? m_tables.selectionLength(m_state.RunCurrent, group->lastLine())
                             : m_tables.selectionLength(m_state.RunCurrent);
            m_phase = Phase::Pump;
            return a;
        }
        case Phase::Pump:
            m_phase = Phase::Test;
            return action(RunAction::Kind::Pump);
        case Phase::Test:
            if (auto a = testLine(settings))
                return *a;
            break; // nothing to do for this line here: on to the phase it set
        case Phase::Ramp:
            return rampAction();
        // Entered twice for one line, after its first level went out: the first call returns the
        // wait, the second the opposite level (1 - 1 = 0, 1 - 0 = 1).
        case Phase::Pulse: {
            const editor::PinLine& pin = *m_tables.pinLine(m_state.RunCurrent);
            if (!m_pulseWaited) {
                m_pulseWaited = true;
                return waitAction(pin.ms);
            }
            m_phase = Phase::PumpAfterLine;
            RunAction a = action(RunAction::Kind::Output);
            a.pin = pin.pin;
            a.level = 1 - pin.level;
            return a;
        }
        case Phase::PumpAfterLine:
            // RunCurrent moves on before the pause, so during the pause it already names the
            // following line and may equal RunLineCount.
            ++m_state.RunCurrent;
            m_phase = Phase::Pause;
            return action(RunAction::Kind::Pump);
        case Phase::Pause:
            // Set before the setting is read: with the pause off, the loop goes straight on to the
            // next selection.
            m_phase = Phase::NextLine;
            if (settings.delayExec()) {
                const QString text = settings.pauseText();
                const auto ms = waitMs(common::LeadingNumber(text));
                if (!ms)
                    return fail(pauseTooLongMessage(text));
                return waitAction(*ms);
            }
            break;
        case Phase::Ending:
            m_state.StopRun = true;
            m_phase = Phase::Ended;
            return action(RunAction::Kind::Ended);
        case Phase::Ended:
            return action(RunAction::Kind::Ended);
        }
    }
}

// nullopt when the line asks for nothing at this point (the phase it set goes on). The
// order of the tests matters: label first.
std::optional<RunAction> Interpreter::testLine(const RunSettings& settings)
{
    using editor::fromColumn;
    using editor::startsWithKeyword;
    constexpr std::nullopt_t nothing = std::nullopt;
    const QString& line = m_tables.RunLines[m_state.RunCurrent];

    if (editor::isLabel(line)) {
        // A label line is passed over without the pause after it.
        ++m_state.RunCurrent;
        m_phase = Phase::NextLine;
        if (settings.startBeep() && line.contains(u"START:"))
            return action(RunAction::Kind::Beep);
        return nothing;
    }
    // The default for an ordinary line. Branches below override it by jumping, failing, or
    // entering the Ramp or Pulse phase; a jump not taken keeps it and runs on to the following
    // line.
    m_phase = Phase::PumpAfterLine;
    if (line.startsWith(u' '))
        return servoLine(line); // none of the keyword tests can match such a line
    if (startsWithKeyword(line, u"GOTO")) {
        const qsizetype target = m_tables.findLabel(fromColumn(line, 6));
        if (target >= 0)
            jumpTo(target);
        return nothing; // not found: an ordinary line
    }
    if (startsWithKeyword(line, u"CALL")) {
        const QString name = fromColumn(line, 6).toString();
        const qsizetype target = m_tables.findLabel(name);
        // Checked before the push, so the stack holds at most 101 entries: the 101st pending CALL
        // is accepted and the next one stops the run.
        if (m_state.RunStackDepth() >= kMaxPendingCalls) {
            return fail(callCapMessage(lineQuote(), kMaxPendingCalls,
                                       target >= 0 ? std::nullopt : std::optional(name)));
        }
        // Pushed before the search; a CALL to no label leaves its entry on the stack.
        m_state.RunCallStack.push_back(m_state.RunCurrent + 1);
        if (target >= 0)
            jumpTo(target);
        return nothing;
    }
    if (startsWithKeyword(line, u"RETURN")) {
        if (m_state.RunCallStack.empty())
            return fail(kStackCrash);
        const qsizetype back = m_state.RunCallStack.back();
        m_state.RunCallStack.pop_back();
        jumpTo(back);
        return nothing;
    }
    if (const RampGroup* group = m_tables.rampGroup(m_state.RunCurrent)) {
        // Every member starts from what was sent to its servo before the group.
        m_group = group;
        // A snapshot is needed because noteSent() overwrites RunLastSent from the first step on,
        // while every step is computed from the original start.
        m_groupStarts.clear();
        for (const editor::RampLine& member : group->members)
            m_groupStarts.push_back(
                m_state.RunLastSent[std::size_t(member.card * 8 + member.servo)]);
        m_step = 1;
        m_member = 0;
        m_phase = Phase::Ramp;
        return nothing;
    }
    // RunCurrent stays on this line until the pump after it, which lets currentSound() find the
    // sound while the action is carried out.
    if (const RunSound* sound = m_tables.sound(m_state.RunCurrent)) {
        RunAction a = action(RunAction::Kind::Sound);
        a.text = sound->path;
        return a;
    }
    if (const editor::PinLine* pin = m_tables.pinLine(m_state.RunCurrent))
        return pinLine(*pin);
    if (startsWithKeyword(line, u"DELAYMS"))
        return delayLine(fromColumn(line, 9), 1);
    // Seconds become milliseconds through the factor: an operand of 2.5 gives 2500.
    if (startsWithKeyword(line, u"DELAYSEC"))
        return delayLine(fromColumn(line, 10), 1000);
    return nothing;
}

RunAction Interpreter::servoLine(const QString& line)
{
    if (line.size() < 5)
        return fail(shortServoLineMessage(lineQuote()));
    const auto fields = servoLineFields(line);
    // The length was tested above, so a refusal here means a field that is missing or outside
    // 0-255.
    if (!fields)
        return fail(servoRangeMessage(lineQuote()));
    RunAction a = action(RunAction::Kind::Frame);
    a.card = fields->card;
    a.servo = fields->servo;
    a.position = m_servos.limited(fields->card, fields->servo, fields->position);
    noteSent(a.card, a.servo, a.position);
    return a;
}

std::optional<RunAction> Interpreter::pinLine(const editor::PinLine& pin)
{
    RunAction a = action(RunAction::Kind::Output);
    a.pin = pin.pin;
    a.level = pin.level;
    switch (pin.kind) {
    case editor::PinKind::Wait:
        a.kind = RunAction::Kind::AwaitPin;
        a.ms = editor::kDebounceMs;
        return a;
    case editor::PinKind::If: {
        // The pin is read once, when the line is tested; a level that differs falls through to the
        // next line without waiting.
        const int read = m_readPin ? m_readPin(pin.pin) : editor::kInputRestLevel;
        if (read != pin.level)
            return std::nullopt;
        const qsizetype target = m_tables.findLabel(pin.label);
        if (target >= 0)
            jumpTo(target);
        return std::nullopt; // no such label: an ordinary line, as GOTO
    }
    case editor::PinKind::Output:
        return a;
    case editor::PinKind::Pulse:
        m_phase = Phase::Pulse;
        m_pulseWaited = false;
        return a;
    }
    return std::nullopt;
}

// Each step sends one frame per member, then one wait. With 2 members and 3 steps, that makes 2
// frames and a wait, three times over.
RunAction Interpreter::rampAction()
{
    const RampGroup& group = *m_group;
    if (m_member < group.size()) {
        const editor::RampLine& member = group.members[std::size_t(m_member)];
        const int start = m_groupStarts[std::size_t(m_member)];
        RunAction a = action(RunAction::Kind::Frame);
        a.card = member.card;
        a.servo = member.servo;
        // Limiting the target keeps every step within the limits too, the start being a
        // position already sent.
        a.position = editor::rampPosition(
            start == 0 ? std::nullopt : std::optional(start),
            m_servos.limited(member.card, member.servo, member.position), m_step, group.steps);
        a.groupStart = m_step == 1 && m_member == 0;
        // The first step and a servo with no known start are not marked as part of a slope.
        a.rampSlope = m_step > 1 && start != 0;
        m_state.RunCurrent = group.firstLine + m_member;
        noteSent(a.card, a.servo, a.position);
        ++m_member;
        return a;
    }
    m_member = 0;
    ++m_step;
    RunAction a = action(RunAction::Kind::Wait);
    a.groupThirds = group.stepThirds(m_step);
    // Rounds thirds to the nearest ms: a step of 20 thirds (6.67 ms) gives 21 / 3 = 7, one of 10
    // (3.33 ms) gives 11 / 3 = 3. groupThirds keeps the unrounded offset.
    a.ms = (group.stepThirds(m_step) - group.stepThirds(m_step - 1) + 1) / 3;
    // The wait after the last step is still returned. RunCurrent goes to the group's last line so
    // that the increment in PumpAfterLine lands just past the group.
    if (m_step > group.steps) {
        m_state.RunCurrent = group.lastLine();
        m_group = nullptr;
        m_phase = Phase::PumpAfterLine;
    }
    return a;
}

std::optional<qint64> Interpreter::groupEndThirds() const
{
    if (m_phase != Phase::Ramp || !m_group)
        return std::nullopt;
    // The same offset as the group's final wait carries, since m_step is then steps + 1.
    return m_group->stepThirds(m_group->steps + 1);
}

void Interpreter::noteSent(int card, int servo, int position)
{
    // The table covers 8 cards of 8 servos. Frames may carry numbers up to 255, and those outside
    // the table leave no trace in it.
    if (card >= 0 && card < 8 && servo >= 0 && servo < 8)
        m_state.RunLastSent[std::size_t(card * 8 + servo)] = sentPosition(position);
}

RunAction Interpreter::delayLine(QStringView operand, double factor)
{
    const auto value = delayOperand(operand, m_locale);
    if (!value)
        return fail(notANumberMessage(lineQuote()));
    // Scaled before rounding, so fractions of a second survive: 0.25 with factor 1000 gives 250
    // ms, not 0.
    const auto ms = waitMs(*value * factor);
    if (!ms)
        return fail(waitTooLongMessage(lineQuote()));
    return waitAction(*ms);
}

// Skips PumpAfterLine, whose increment would otherwise step over the target line.
void Interpreter::jumpTo(qsizetype line)
{
    m_state.RunCurrent = line;
    m_phase = Phase::Pause;
}

RunAction Interpreter::fail(const QString& text)
{
    // The message goes out first; the following call sets StopRun and returns Ended.
    m_phase = Phase::Ending;
    RunAction a = action(RunAction::Kind::Message);
    a.text = text;
    return a;
}

QString Interpreter::lineQuote() const
{
    // RunCurrent must index a real line here, which holds while a line is being tested but not in
    // the pause, where it may be one past the end.
    return quoteLine(m_state.RunCurrent, m_tables.RunLines[m_state.RunCurrent]);
}

} // namespace movaldo::runner
