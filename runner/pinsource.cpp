// SPDX-License-Identifier: GPL-3.0-or-later
// A script of input changes, and when an ATTENDRE on it goes on.
#include "runner/pinsource.h"

#include "editor/pinline.h"

#include <algorithm>

namespace movaldo::runner {

namespace {

common::Time msTime(qint64 ms)
{
    return std::chrono::milliseconds(ms);
}

} // namespace

PinScript::PinScript(std::vector<PinChange> changes) : m_changes(std::move(changes))
{
    // level() and nextChange() stop at the first change past their time, so both depend on this
    // order.
    std::stable_sort(m_changes.begin(), m_changes.end(),
                     [](const PinChange& a, const PinChange& b) { return a.ms < b.ms; });
}

int PinScript::level(int pin, common::Time sinceRun) const
{
    int level = editor::kInputRestLevel;
    for (const PinChange& change : m_changes) {
        // A change dated exactly `sinceRun` already counts.
        if (msTime(change.ms) > sinceRun)
            break;
        if (change.pin == pin)
            level = change.level;
    }
    return level;
}

std::optional<common::Time> PinScript::nextChange(common::Time after) const
{
    for (const PinChange& change : m_changes) {
        // Strictly later, so passing the returned time back in moves on. A change that repeats the
        // pin's level is returned too.
        if (msTime(change.ms) > after)
            return msTime(change.ms);
    }
    return std::nullopt;
}

std::optional<common::Time> PinScript::waitEnd(int pin, int wanted, common::Time from) const
{
    const common::Time debounce = std::chrono::milliseconds(editor::kDebounceMs);
    int current = level(pin, from);
    // Since when the pin has read `wanted`, no sooner than the start of the wait.
    std::optional<common::Time> since;
    if (current == wanted)
        since = from;
    for (const PinChange& change : m_changes) {
        const common::Time at = msTime(change.ms);
        // Changes up to `from` are already in `current`, and one that repeats the level must not
        // restart the debounce.
        if (at <= from || change.pin != pin || change.level == current)
            continue;
        // The level held long enough before this change, so the wait ended back then; a gap of
        // exactly kDebounceMs is enough.
        if (since && at - *since >= debounce)
            return *since + debounce;
        current = change.level;
        since = current == wanted ? std::optional(at) : std::nullopt;
    }
    // No later change breaks the level, so the debounce runs its full length.
    if (since)
        return *since + debounce;
    return std::nullopt;
}

} // namespace movaldo::runner
