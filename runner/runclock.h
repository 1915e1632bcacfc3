// SPDX-License-Identifier: GPL-3.0-or-later
// The run's own time: the system clock, and from a SON line until its sound ends, the time the
// audio output says it has played, so that a show never drifts from its sound. It passes from
// one to the other without a jump, and goes back only at a SON line: by the latency, so that
// what follows waits until the sound is heard.
#pragma once

#include "common/clock.h"
#include "runner/soundoutput.h"

#include <optional>

namespace movaldo::runner {

class RunClock {
public:
    // A played time that stands still this long while the sound plays is not believed: the
    // system clock carries it on from its last change.
    static constexpr common::Time kStandstill = std::chrono::milliseconds(50);

    explicit RunClock(const common::Clock& system) : m_system(&system) {}

    // At RUN: the run's time is the system's from now. A positive `latency` (ms) holds the
    // run back that much behind what the output has played, a negative one puts it ahead.
    void start(common::Time latency);
    // A sound starts now: the run follows its played time from here. With a positive latency
    // the run steps back by it, so that what follows the SON line waits until the sound is
    // heard; returns the SON's time, which the run reaches again then. `at`, when given, is
    // the SON's time as planned, which a late timer may have passed: what follows keeps to
    // the sound rather than to the plan.
    common::Time soundStarted(std::optional<common::Time> at = std::nullopt);
    // Back on the system clock, from where the run stands.
    void leaveSound();
    bool onSound() const { return m_onSound; }
    // The run waits: until then the lines after a SON line run at the SON's time, so that a
    // latency, either way, moves the end of the first wait after it.
    void waitBegins() { m_atSon = false; }

    // Where the run stands, from `playback` while a sound times it. A sound that no longer
    // plays (ended, stopped or failed) hands the run back to the system clock.
    common::Time now(const SoundPlayback& playback);
    // The same on the system clock alone: no sound times the run.
    common::Time now() const;

private:
    common::Time systemNow() const { return m_system->now(); }

    const common::Clock* m_system;
    common::Time m_latency{0};
    common::Time m_offset{0};      // off the sound: run time = system time + offset
    common::Time m_soundOrigin{0}; // the run's time at the SON line
    common::Time m_last{0};        // the latest time given: the run never goes back
    bool m_onSound = false;
    bool m_atSon = false;          // no wait yet since the SON line
    common::Time m_played{0};      // the last played time read
    common::Time m_playedSince{0}; // system time at which it was first read
};

// A SON of a plan laid out ahead (the preview's play, a take's), due `atMs` after the plan's
// `origin` on `clock`: its sound plays (an empty path stops it), and the frames after it keep
// to the sound from that time, even when a late timer has passed it.
void playPlannedSound(SoundOutput& output, RunClock& clock, const QString& path,
                      common::Time origin, double atMs);

} // namespace movaldo::runner
