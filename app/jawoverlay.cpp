// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing a jaw over its sound.
#include "app/jawoverlay.h"

#include <algorithm>
#include <QColor>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRectF>

namespace movaldo::app {

// Paints a jaw's movement over what a chart area already shows. drawJawOverlay() washes the area
// with the base colour, draws the analysed track as sloped lines and the sent frames as steps,
// then adds a legend in the same two colours. Both curves take their heights from jawY() and their
// places from the caller's xAt, so they share one scale and can be compared.
const QColor& jawTrackColour()
{
    static const QColor colour(0x1a, 0x9e,
                               0x3a); // green: apart from the PC's blue and the chip's orange
    return colour;
}

const QColor& jawFramesColour()
{
    static const QColor colour(0xc0, 0x1c, 0x8c);
    return colour;
}

double jawY(const JawOverlay& overlay, const QRectF& area, int position)
{
    const double span = overlay.open - overlay.closed;
    // Works whichever end is the larger number: with closed 160 and open 100, position 130 gives
    // -30 / -60 = 0.5, half-way up. Equal ends give the foot instead of a division by zero.
    const double share = span == 0 ? 0 : (position - overlay.closed) / span;
    const double margin = 3;
    return area.bottom() - margin - std::clamp(share, -0.1, 1.1) * (area.height() - 2 * margin);
}

void drawJawOverlay(QPainter& painter, const JawOverlay& overlay, const QRectF& area,
                    const QColor& base, const std::function<double(double)>& xAt)
{
    painter.save();
    painter.setClipRect(area, Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const double left = area.left();
    const double right = area.right();
    // Points far outside the view are left out, but the one just outside each side is kept so
    // that the line reaches the edge.
    const auto path = [&](const std::vector<JawOverlay::Point>& points, bool stepped) {
        QPainterPath p;
        bool started = false;
        double lastY = 0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const double x = xAt(overlay.fromMs + points[i].ms);
            // The last point has no next one and counts as lasting past the right edge, so a last
            // frame sent before the view still shows as held.
            const double nextX =
                i + 1 < points.size() ? xAt(overlay.fromMs + points[i + 1].ms) : right + 1;
            if (nextX < left)
                continue;
            const double y = jawY(overlay, area, points[i].position);
            if (!started) {
                p.moveTo(std::max(x, left - 1), y);
                started = true;
            } else {
                // Along at the old height first, then straight up or down: a position holds until
                // the next frame.
                if (stepped)
                    p.lineTo(x, lastY);
                p.lineTo(x, y);
            }
            lastY = y;
            if (x > right)
                break;
        }
        // Carries the last frame on to the edge; the sloped track ends at its own last point.
        if (started && stepped && !points.empty() &&
            xAt(overlay.fromMs + points.back().ms) <= right)
            p.lineTo(right + 1, lastY);
        return p;
    };
    // The waveform stays, paler, so that the jaw reads over it.
    QColor wash = base;
    wash.setAlpha(150);
    painter.fillRect(area, wash);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(jawTrackColour(), 2.5));
    painter.drawPath(path(overlay.track, false));
    painter.setPen(QPen(jawFramesColour(), 1.2));
    painter.drawPath(path(overlay.frames, true));
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QString legend = QStringLiteral("mâchoire : analyse");
    const QString frames = QStringLiteral("trames du PC");
    const QFontMetricsF metrics(painter.font());
    // The box ends 4 short of the area's right edge; its 36 of spare width leave 4 on each side
    // and 28 between the two texts.
    const QRectF box(area.right() - metrics.horizontalAdvance(legend + frames) - 40, area.top() + 2,
                     metrics.horizontalAdvance(legend + frames) + 36, metrics.height() + 2);
    painter.fillRect(box, base);
    painter.setPen(jawTrackColour());
    painter.drawText(box.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, legend);
    painter.setPen(jawFramesColour());
    painter.drawText(box.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, frames);
    painter.restore();
}

} // namespace movaldo::app
