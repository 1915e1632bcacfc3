// SPDX-License-Identifier: GPL-3.0-or-later
// Recording a take.
#include "takes/takerecorder.h"

#include <algorithm>

namespace movaldo::takes {

void TakeRecorder::start(int card, int servo, double ms, int position)
{
    m_track = {};
    m_track.card = card;
    m_track.servo = servo;
    m_origin = ms;
    m_track.points.push_back({0, std::clamp(position, 0, 255)});
    m_recording = true;
}

void TakeRecorder::record(double ms, int position)
{
    if (!m_recording)
        return;
    const double at = std::max(ms - m_origin, m_track.points.back().ms);
    position = std::clamp(position, 0, 255);
    const simplifier::TrackPoint last = m_track.points.back();
    if (position == last.position)
        return;
    // Between two samples the track goes in a straight line, as a hand moves; but a slider
    // that gave nothing for a while stood still, and only began to move just before this.
    if (at - last.ms > kMoveGapMs)
        m_track.points.push_back({at - kMoveGapMs, last.position});
    m_track.points.push_back({at, position});
}

void TakeRecorder::finish(double ms)
{
    if (!m_recording)
        return;
    m_recording = false;
    const double at = std::max(ms - m_origin, m_track.points.back().ms);
    if (at > m_track.points.back().ms)
        m_track.points.push_back({at, m_track.points.back().position});
}

bool TakeRecorder::moved() const
{
    return std::any_of(m_track.points.begin(), m_track.points.end(),
                       [this](const simplifier::TrackPoint& p) {
                           return p.position != m_track.points.front().position;
                       });
}

double TakeRecorder::lengthMs() const
{
    return m_track.points.empty() ? 0 : m_track.points.back().ms;
}

simplifier::Track TakeRecorder::track(std::optional<int> min, std::optional<int> max) const
{
    simplifier::Track t = m_track;
    t.min = min;
    t.max = max;
    return t;
}

} // namespace movaldo::takes
