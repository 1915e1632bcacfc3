// SPDX-License-Identifier: GPL-3.0-or-later
#include "runner/runclock.h"

#include <algorithm>

namespace movaldo::runner {

void RunClock::start(common::Time latency)
{
    m_latency = latency;
    m_onSound = false;
    m_offset = common::Time(0);
    m_last = systemNow();
}

common::Time RunClock::soundStarted(std::optional<common::Time> planned)
{
    const common::Time at = planned ? *planned : m_onSound ? m_last : now();
    m_onSound = true;
    m_atSon = true;
    m_soundOrigin = at;
    // With a SON at 1000 ms and a latency of 80, the run stands at 920 and is back at 1000 once 80
    // ms have played. A negative latency takes no step back here; it acts in now(playback).
    m_last = at - std::max(m_latency, common::Time(0));
    m_played = common::Time(0);
    m_playedSince = systemNow();
    return at;
}

void RunClock::leaveSound()
{
    if (!m_onSound)
        return;
    m_onSound = false;
    // With the run at 5000 ms and the system clock at 5200, the offset is -200, so now() carries
    // on from 5000.
    m_offset = m_last - systemNow();
}

common::Time RunClock::now() const
{
    if (m_onSound)
        return m_last;
    return std::max(m_last, systemNow() + m_offset);
}

common::Time RunClock::now(const SoundPlayback& playback)
{
    if (!m_onSound) {
        m_last = now();
        return m_last;
    }
    const common::Time system = systemNow();
    switch (playback.state) {
    case SoundPlayback::State::Playing: {
        common::Time played = playback.played;
        if (played != m_played) {
            m_played = played;
            m_playedSince = system;
        } else if (system - m_playedSince > kStandstill) {
            // The whole standstill is added, not just the part over kStandstill: a reading stuck
            // at 1000 ms for 70 ms counts as 1070.
            played += system - m_playedSince;
        }
        // Tested after the standstill tracking, which stays current while the run's time is held.
        if (m_atSon)
            return m_last;
        m_last = std::max(m_last, m_soundOrigin + played - m_latency);
        return m_last;
    }
    case SoundPlayback::State::Ended:
        // The final played time counts even when no wait has begun since the SON.
        m_last = std::max(m_last, m_soundOrigin + playback.played - m_latency);
        break;
    case SoundPlayback::State::Idle:
    case SoundPlayback::State::Failed:
        break; // from where it was
    }
    m_atSon = false;
    leaveSound();
    return m_last;
}

void playPlannedSound(SoundOutput& output, RunClock& clock, const QString& path,
                      common::Time origin, double atMs)
{
    if (path.isEmpty()) {
        output.stop();
        clock.leaveSound();
        return;
    }
    output.play(path);
    clock.soundStarted(origin + std::chrono::duration_cast<common::Time>(
                                    std::chrono::duration<double, std::milli>(atMs)));
    // The frames after the SON follow its played time at once.
    clock.waitBegins();
}

} // namespace movaldo::runner
