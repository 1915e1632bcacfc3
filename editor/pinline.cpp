// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the pin statements and planning the program's pins.
#include "editor/pinline.h"

#include "editor/programtext.h"

#include <algorithm>

namespace movaldo::editor {

namespace {

// True when `line` is `keyword` alone or followed by a blank.
bool firstWordIs(QStringView line, QStringView keyword)
{
    // The size comparison comes first, so the character after the keyword is read only when there
    // is one. A longer word that merely begins with the keyword does not match.
    return line.startsWith(keyword) &&
           (line.size() == keyword.size() || line[keyword.size()] == u' ');
}

// Reads exactly `text` at `at`.
bool take(QStringView line, qsizetype& at, QStringView text)
{
    // `at` moves only on a match, so a caller can try one text after another from the same place,
    // as readPinLine does with " 0" and " 1". It must not exceed the line's size, which sliced()
    // requires.
    if (line.sliced(at).startsWith(text)) {
        at += text.size();
        return true;
    }
    return false;
}

// Reads " digits" at `at`; the value saturates so that a long run of digits stays out of range.
std::optional<int> blankThenNumber(QStringView line, qsizetype& at)
{
    if (at >= line.size() || line[at] != u' ')
        return std::nullopt;
    ++at;
    const qsizetype first = at;
    int value = 0;
    while (at < line.size() && line[at] >= u'0' && line[at] <= u'9') {
        // The cap is applied at each digit: the largest intermediate value is 10,000,009, which
        // fits an int however many digits follow.
        value = std::min(value * 10 + (line[at].unicode() - u'0'), 1'000'000);
        ++at;
    }
    if (at == first)
        return std::nullopt;
    return value;
}

} // namespace

bool canRead(int pin)
{
    return pin >= 1 && pin <= 5;
}

// The readable pins without 3, which is an input only.
bool canDrive(int pin)
{
    return pin == 1 || pin == 2 || pin == 4 || pin == 5;
}

// Moves one cursor from left to right and stops at the first fault. A line of another kind leaves
// isPin false; otherwise either pin or fault is set, not both. "IMPULSION GP2 1 500" takes the
// cursor from 9 to 13 after the pin, 15 after the level and 19, the line's size, after the
// duration.
PinReading readPinLine(QStringView line)
{
    PinReading reading;
    PinLine pin;
    QStringView keyword;
    for (const auto& [word, kind] :
         {std::pair{kWaitKeyword, PinKind::Wait}, std::pair{kIfKeyword, PinKind::If},
          std::pair{kOutputKeyword, PinKind::Output}, std::pair{kPulseKeyword, PinKind::Pulse}}) {
        if (firstWordIs(line, word)) {
            keyword = word;
            pin.kind = kind;
        }
    }
    reading.isPin = !keyword.isEmpty();
    if (!reading.isPin)
        return reading;
    const auto fail = [&reading](PinFault fault) {
        reading.fault = fault;
        return reading;
    };

    // " GPn": one digit, so that "GP12" is a malformed line rather than a pin that is missing.
    qsizetype at = keyword.size();
    if (!take(line, at, u" GP") || at >= line.size() || line[at] < u'0' || line[at] > u'9')
        return fail(PinFault::Form);
    pin.pin = line[at].unicode() - u'0';
    // Recorded before the remaining tests, so a fault found later can still name the pin.
    reading.namedPin = pin.pin;
    ++at;
    if (at < line.size() && line[at] != u' ')
        return fail(PinFault::Form);
    if (!take(line, at, u" 0") && !take(line, at, u" 1"))
        return fail(PinFault::Form);
    pin.level = line[at - 1] == u'1' ? 1 : 0;
    // Refuses a second digit, as in " 10", which would otherwise pass as level 1 with something
    // left over.
    if (at < line.size() && line[at] != u' ')
        return fail(PinFault::Form);

    std::optional<int> ms;
    switch (pin.kind) {
    case PinKind::Wait:
    case PinKind::Output:
        break;
    case PinKind::If:
        // The label is the rest of the line, as GOTO reads it.
        if (!take(line, at, u" GOTO ") || at == line.size())
            return fail(PinFault::Form);
        pin.label = line.sliced(at).toString();
        at = line.size();
        break;
    case PinKind::Pulse:
        ms = blankThenNumber(line, at);
        if (!ms)
            return fail(PinFault::Form);
        break;
    }
    // Anything left over is a fault of form, even one trailing blank. Form is settled before pin
    // and duration, so a line wrong in several ways reports its form.
    if (at != line.size())
        return fail(PinFault::Form);
    if (readsPin(pin.kind) ? !canRead(pin.pin) : !canDrive(pin.pin))
        return fail(PinFault::Pin);
    if (ms) {
        if (*ms < 1 || *ms > kPulseMaxMs)
            return fail(PinFault::Duration);
        pin.ms = *ms;
    }
    reading.pin = pin;
    return reading;
}

// Goes through the lines once, in order. The first accepted use of a pin fixes its direction; a
// later line that contradicts it gets a fault and changes nothing.
PinPlan planPins(std::span<const QString> lines, bool quartz)
{
    using Kind = PinPlanFault::Kind;
    PinPlan plan;
    std::array<bool, kPinCount> pulsed{};
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const QString& text = lines[k];
        if (isLabel(text))
            continue;
        const PinReading reading = readPinLine(text);
        if (!reading.isPin)
            continue;
        const auto line = qsizetype(k);
        if (reading.fault) {
            // Indexed by PinFault's value, so the order here must follow that enumeration.
            static constexpr Kind kinds[] = {Kind::Form, Kind::Pin, Kind::Duration};
            plan.faults.push_back(
                {line, kinds[int(*reading.fault)], std::max(0, reading.namedPin)});
            continue;
        }
        const PinLine& pin = *reading.pin;
        // Sized at the first well-formed statement, so `lines` stays empty for a program without
        // one. The statement is stored before the checks below and therefore remains even when its
        // line gets a fault.
        if (plan.lines.empty())
            plan.lines.resize(lines.size());
        plan.lines[k] = pin;
        const auto p = std::size_t(pin.pin);
        if (quartz && crystalPin(pin.pin)) {
            plan.faults.push_back({line, Kind::Quartz, pin.pin});
            continue;
        }
        const PinDirection wanted = readsPin(pin.kind) ? PinDirection::Input : PinDirection::Output;
        if (plan.direction[p] == PinDirection::Unused) {
            plan.direction[p] = wanted;
            plan.firstLine[p] = line;
        } else if (plan.direction[p] != wanted) {
            plan.faults.push_back(
                {line, wanted == PinDirection::Input ? Kind::ReadsOutput : Kind::BothWays, pin.pin,
                 plan.firstLine[p]});
            continue;
        }
        // Only the first pulse on a pin sets its resting level, the opposite of the pulse: a pulse
        // to 1 rests at 0. Later pulses of the other level leave it as it is.
        if (pin.kind == PinKind::Pulse && !pulsed[p]) {
            pulsed[p] = true;
            plan.restLevel[p] = 1 - pin.level;
        }
    }
    return plan;
}

QString pinFaultText(const PinPlanFault& fault)
{
    using Kind = PinPlanFault::Kind;
    const QString pin = QStringLiteral("GP%1").arg(fault.pin);
    switch (fault.kind) {
    case Kind::Form:
        return QStringLiteral("ligne de broche mal formée : ATTENDRE GPn v, SI GPn v GOTO nom, "
                              "SORTIE GPn v ou IMPULSION GPn v ms, un seul blanc entre chaque");
    case Kind::Pin:
        if (fault.pin == 0)
            return QStringLiteral("GP0 porte les trames : ni entrée ni sortie");
        if (fault.pin == 3)
            return QStringLiteral("GP3 est une entrée seulement");
        return QStringLiteral("%1 n'existe pas : broches GP1 à GP5").arg(pin);
    case Kind::Duration:
        return QStringLiteral("durée d'impulsion hors de 1 à %1 ms").arg(kPulseMaxMs);
    case Kind::Quartz:
        return QStringLiteral("%1 est une broche du quartz : libre seulement sans quartz").arg(pin);
    case Kind::ReadsOutput:
        return QStringLiteral("%1 est une sortie (ligne %2) : ni ATTENDRE ni SI dessus")
            .arg(pin)
            .arg(fault.firstLine + 1);
    case Kind::BothWays:
        return QStringLiteral("%1 est une entrée (ligne %2) : ni SORTIE ni IMPULSION dessus")
            .arg(pin)
            .arg(fault.firstLine + 1);
    }
    return QString();
}

} // namespace movaldo::editor
