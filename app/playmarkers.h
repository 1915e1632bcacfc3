// SPDX-License-Identifier: GPL-3.0-or-later
// The markers dropped on the preview while it plays: times in ms, drawn across the chart and
// copied as text to place moves by them.
#pragma once

#include <functional>
#include <QString>
#include <vector>

class QPainter;
class QRectF;

namespace movaldo::app {

class PlayMarkers {
public:
    void add(double ms);
    void clear() { m_times.clear(); }
    // In time order.
    const std::vector<double>& times() const { return m_times; }
    // One time a line, in whole ms: what « Copier les repères » puts on the clipboard.
    QString text() const;
    // Each marker in view as a line across `area` with its time at the top; `xOf` maps a time
    // to the chart's x.
    void draw(QPainter& painter, const QRectF& area, double fromMs, double toMs,
              const std::function<double(double)>& xOf) const;

private:
    std::vector<double> m_times;
};

} // namespace movaldo::app
