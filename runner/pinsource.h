// SPDX-License-Identifier: GPL-3.0-or-later
// Where a run reads the chip's input pins: the pins' window (the user moves them) or a script
// of changes given to the tools (--entree GP3=1@2000). Times are counted from RUN.
#pragma once

#include "common/clock.h"

#include <optional>
#include <vector>

namespace movaldo::runner {

class PinSource {
public:
    virtual ~PinSource() = default;
    // The level (0 or 1) of input `pin` (1-5) at `sinceRun`.
    virtual int level(int pin, common::Time sinceRun) const = 0;
    // True when the source knows its changes ahead (a script): waitEnd() then answers. A
    // source the user moves does not, and the run samples it instead.
    virtual bool knowsAhead() const = 0;
    // When an ATTENDRE on `pin` for `level` begun at `from` goes on: once the pin has read
    // `level` without a change for kDebounceMs, counted from `from` at the soonest. nullopt:
    // nothing ever satisfies it.
    virtual std::optional<common::Time> waitEnd(int pin, int level, common::Time from) const = 0;
    // The first change of any input after `after`, for a source that knows ahead; nullopt
    // when none is to come, or the source cannot tell.
    virtual std::optional<common::Time> nextChange(common::Time) const { return std::nullopt; }
};

// One change of a script: `pin` goes to `level` at `ms` after RUN.
struct PinChange {
    int pin = 0;
    int level = 0;
    qint64 ms = 0;
    friend bool operator==(const PinChange&, const PinChange&) = default;
};

// A script of input changes. Every input reads editor::kInputRestLevel until its first change.
class PinScript final : public PinSource {
public:
    PinScript() = default;
    // In any order; changes at the same time keep the order given, the last one counting.
    explicit PinScript(std::vector<PinChange> changes);

    int level(int pin, common::Time sinceRun) const override;
    bool knowsAhead() const override { return true; }
    std::optional<common::Time> waitEnd(int pin, int level, common::Time from) const override;
    std::optional<common::Time> nextChange(common::Time after) const override;

    const std::vector<PinChange>& changes() const { return m_changes; }
    // The last change's time; 0 without any. After it the inputs stay as they are.
    qint64 lastChangeMs() const { return m_changes.empty() ? 0 : m_changes.back().ms; }

private:
    std::vector<PinChange> m_changes; // in time order
};

} // namespace movaldo::runner
