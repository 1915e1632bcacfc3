// SPDX-License-Identifier: GPL-3.0-or-later
// Markers kept in time order, their text and their lines on the chart.
#include "app/playmarkers.h"

#include <algorithm>
#include <QColor>
#include <QFontMetrics>
#include <QPainter>
#include <QStringList>

namespace movaldo::app {

namespace {

const QColor kMarkerColour(0x7a, 0x1f, 0xa2);

QString markerText(double ms)
{
    return QString::number(qRound64(ms)) + QStringLiteral(" ms");
}

} // namespace

void PlayMarkers::add(double ms)
{
    // Inserting in place keeps the list sorted, which the search in draw() needs; equal times are
    // both kept.
    m_times.insert(std::upper_bound(m_times.begin(), m_times.end(), ms), ms);
}

QString PlayMarkers::text() const
{
    QStringList lines;
    for (const double ms : m_times)
        lines << QString::number(qRound64(ms));
    // The last line ends with a line break too, while no markers give an empty text.
    return lines.isEmpty() ? QString() : lines.join(u'\n') + u'\n';
}

void PlayMarkers::draw(QPainter& painter, const QRectF& area, double fromMs, double toMs,
                       const std::function<double(double)>& xOf) const
{
    const auto first = std::lower_bound(m_times.begin(), m_times.end(), fromMs);
    const QFontMetrics metrics = painter.fontMetrics();
    // Far enough left that the first label finds room.
    double lastRight = -1e9;
    for (auto it = first; it != m_times.end() && *it <= toMs; ++it) {
        const double x = xOf(*it);
        painter.setPen(QPen(kMarkerColour, 1));
        painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        // Each time beside its line, where the one before leaves room.
        const QString text = markerText(*it);
        const double width = metrics.horizontalAdvance(text) + 4;
        // Only the label is skipped, its line being already drawn, and `lastRight` stays with the
        // last label shown. After a label ending at 150, a marker at 140 gets none and one at 148
        // does.
        if (x + 2 < lastRight)
            continue;
        // Placed one text height plus 4 below the top of the chart.
        const QRectF box(x + 2, area.top() + metrics.height() + 4, width, metrics.height());
        painter.fillRect(box, QColor(255, 255, 255, 200));
        painter.drawText(box, Qt::AlignCenter, text);
        lastRight = box.right();
    }
}

} // namespace movaldo::app
