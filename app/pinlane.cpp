// SPDX-License-Identifier: GPL-3.0-or-later
// The preview's pin lane: the levels, the script's edits and their drawing.
#include "app/pinlane.h"

#include "checks/pctimeline.h"

#include <algorithm>
#include <cmath>
#include <QPainter>
#include <QPolygonF>

namespace movaldo::app {

namespace {

using Flips = std::array<std::vector<qint64>, editor::kPinCount>;

// Each input's changes as the times its level turns over, from the rest level on.
Flips flipsOf(const std::vector<runner::PinChange>& inputs)
{
    // Slot 0 stays empty: pins count from 1 and index the arrays directly.
    Flips flips;
    std::array<int, editor::kPinCount> level;
    // Each pin is taken to stand at the rest level before its first change, so a first change to
    // that same level counts as none.
    level.fill(editor::kInputRestLevel);
    std::vector<runner::PinChange> ordered = inputs;
    // The caller's order is not relied on. Being stable, the sort leaves changes at the same ms as
    // they were given, so the last one given for a pin decides its level.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.ms < b.ms; });
    for (const runner::PinChange& c : ordered) {
        // The range tests come first because the pin then indexes `level`. Dropping a change that
        // repeats the level leaves strictly alternating ones, which is why times alone can stand
        // for the whole script.
        if (c.pin < 1 || c.pin >= editor::kPinCount || c.level == level[std::size_t(c.pin)])
            continue;
        // The list stays strictly increasing. With turns at 100, 250 and 250, the second 250 takes
        // the first away and {100} is left: three turns end on the same level as one.
        std::vector<qint64>& times = flips[std::size_t(c.pin)];
        // Two turns at one ms cancel out.
        if (!times.empty() && times.back() == c.ms)
            times.pop_back();
        else
            times.push_back(c.ms);
        // Followed even when two turns have cancelled, as the next change is compared with the
        // level reached, not with the last time stored.
        level[std::size_t(c.pin)] = c.level;
    }
    return flips;
}

// The way back from flipsOf: levels are rebuilt by turning over from the rest level, so taking one
// time out or putting one in inverts that pin's later levels. From a rest level of 1, {100, 300}
// gives 0 at 100 and 1 at 300; with 200 added, it gives 0, 1, 0.
std::vector<runner::PinChange> scriptOf(const Flips& flips)
{
    std::vector<runner::PinChange> script;
    for (int pin = 1; pin < editor::kPinCount; ++pin) {
        int level = editor::kInputRestLevel;
        for (const qint64 ms : flips[std::size_t(pin)]) {
            // Holds only while the levels are 0 and 1.
            level = 1 - level;
            script.push_back({pin, level, ms});
        }
    }
    // The script was built pin by pin and is merged here into one time order; pins that change at
    // the same ms come out in pin order.
    std::stable_sort(script.begin(), script.end(),
                     [](const auto& a, const auto& b) { return a.ms < b.ms; });
    return script;
}

// The turn of `times` nearest `ms` within `nearMs`, or end.
std::vector<qint64>::iterator nearest(std::vector<qint64>& times, double ms, double nearMs)
{
    // Stays at end for an empty list or when no turn lies close enough.
    auto best = times.end();
    double bestDistance = nearMs;
    for (auto it = times.begin(); it != times.end(); ++it) {
        const double distance = std::abs(double(*it) - ms);
        // A turn exactly `nearMs` away still counts, and on a tie the later one wins: for 150
        // between turns at 100 and 200, the 200 is returned.
        if (distance <= bestDistance) {
            best = it;
            bestDistance = distance;
        }
    }
    return best;
}

// A level over time as a line: high near the top of `area`, low near its foot.
void drawLevels(QPainter& painter, int first, const std::vector<std::pair<double, int>>& changes,
                const QRectF& area, double fromMs, double toMs, const QColor& colour)
{
    // Clear of the rows' lines, so that a level at 0 or 1 shows beside them.
    const double top = area.top() + 6;
    const double bottom = area.bottom() - 6;
    const auto y = [&](int level) { return level ? top : bottom; };
    const auto x = [&](double ms) {
        // Divides by the span, so `toMs` must be greater than `fromMs`; drawPinRow returns early
        // otherwise. With `area` from x 50, 400 wide, showing 0 to 1000 ms, 250 ms falls at x 150.
        return area.left() + (ms - fromMs) * area.width() / (toMs - fromMs);
    };
    int level = first;
    auto it = changes.begin();
    // Changes up to the left edge draw nothing but set the level the line comes in at. Both loops
    // need `changes` in time order.
    for (; it != changes.end() && it->first <= fromMs; ++it)
        level = it->second;
    QPolygonF line;
    line << QPointF(area.left(), y(level));
    // Three points a pixel column at most, however many changes fall in it: where the line
    // comes in, the other level, where it goes on.
    double column = -1;
    // Index in `line` of the current column's first point. The -1 above matches no column, since
    // every column's x ends in .5.
    qsizetype columnStart = 0;
    for (; it != changes.end() && it->first <= toMs; ++it) {
        if (it->second == level)
            continue;
        // Snapped to the middle of its pixel, so changes in one column get exactly the same x and
        // can be compared with ==: 103.2 and 103.9 both become 103.5.
        const double at = std::floor(x(it->first)) + 0.5;
        if (at != column) {
            column = at;
            columnStart = line.size();
            line << QPointF(at, y(level)) << QPointF(at, y(it->second));
        } else if (line.size() - columnStart == 2) {
            // Second change in this column: the line is back at the level it came in with.
            line << QPointF(at, y(it->second));
        } else {
            // From the third change on only the last point moves. Coming in at 1 with changes to
            // 0, 1, 0, the points are 1, 0, 1 and then 1, 0, 0: the full height stays drawn and
            // the line leaves at the right level.
            line.back() = QPointF(at, y(it->second));
        }
        level = it->second;
    }
    line << QPointF(area.right(), y(level));
    // Two one-pixel cosmetic lines, one under the other: as thick as a 2-pixel pen, at the
    // raster engine's fast path (a wide pen costs some 80 ms over a 10-minute show in the
    // test build).
    QPen pen(colour, 0);
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.drawPolyline(line);
    line.translate(0, 1);
    painter.drawPolyline(line);
}

// Keeps the order of `outputs`, which drawLevels needs to be by time.
std::vector<std::pair<double, int>> outputChanges(const std::vector<PinLevelAt>& outputs, int pin)
{
    std::vector<std::pair<double, int>> changes;
    for (const PinLevelAt& o : outputs) {
        if (o.pin == pin)
            changes.emplace_back(o.ms, o.level);
    }
    return changes;
}

void drawWait(QPainter& painter, const std::optional<PinLevelAt>& wait, int pin, const QRectF& half,
              double fromMs, double toMs, const QColor& colour)
{
    if (!wait || wait->pin != pin || wait->ms > toMs)
        return;
    // A wait that began before the view would fall left of the row, so it is held at the left edge
    // and the whole half is shaded.
    const double x =
        std::max(half.left(), half.left() + (wait->ms - fromMs) * half.width() / (toMs - fromMs));
    const QString text = checks::pinWaitNote(wait->pin, wait->level);
    const double textWidth = painter.fontMetrics().horizontalAdvance(text) + 8;
    // Past the wait nothing happens on this side: shaded, the note at its start.
    QColor shade = colour;
    shade.setAlpha(28);
    painter.fillRect(QRectF(x, half.top(), half.right() - x, half.height()), shade);
    painter.setPen(QPen(colour, 1.5, Qt::DashLine));
    painter.drawLine(QPointF(x, half.top()), QPointF(x, half.bottom()));
    painter.setPen(colour);
    // Near the right edge the note moves left to stay whole: with the edge at 500, a width of 120
    // and x at 450, it starts at 380 instead of 454.
    painter.drawText(
        QRectF(std::min(x + 4, half.right() - textWidth), half.top(), textWidth, half.height()),
        Qt::AlignVCenter | Qt::AlignLeft, text);
}

} // namespace

std::vector<int> PinLaneData::rows() const
{
    std::vector<int> pins;
    for (int pin = 1; pin < editor::kPinCount; ++pin) {
        if (direction[std::size_t(pin)] != editor::PinDirection::Unused)
            pins.push_back(pin);
    }
    return pins;
}

// The fractional ms are rounded to the nearest tick of common::Time, not cut off, before the
// script is asked.
int inputLevelAt(const std::vector<runner::PinChange>& inputs, int pin, double ms)
{
    return runner::PinScript(inputs).level(
        pin, std::chrono::round<common::Time>(std::chrono::duration<double, std::milli>(ms)));
}

int outputLevelAt(const PinLaneData& data, const std::vector<PinLevelAt>& outputs, int pin,
                  double ms)
{
    // A pin out of range starts from 0 instead of reading outside the array.
    int level = pin > 0 && pin < editor::kPinCount ? data.restLevel[std::size_t(pin)] : 0;
    for (const PinLevelAt& o : outputs) {
        // Stopping here relies on `outputs` being in time order. A change exactly at `ms` already
        // counts.
        if (o.ms > ms)
            break;
        if (o.pin == pin)
            level = o.level;
    }
    return level;
}

std::vector<runner::PinChange> toggledInputs(const std::vector<runner::PinChange>& inputs, int pin,
                                             double ms, double nearMs)
{
    if (pin < 1 || pin >= editor::kPinCount)
        return inputs;
    // The whole script goes through the turn lists, so the other pins also come back without
    // repeated or cancelled changes; their levels over time stay the same.
    Flips flips = flipsOf(inputs);
    std::vector<qint64>& times = flips[std::size_t(pin)];
    const auto near = nearest(times, ms, nearMs);
    if (near != times.end()) {
        // One turn less inverts what follows. From a rest level of 1 with turns at 100 and 300,
        // removing 100 leaves 1 until 300 and 0 after it.
        times.erase(near);
    } else {
        // A click left of the start counts as 0 ms.
        const qint64 at = std::max<qint64>(0, qint64(std::llround(ms)));
        // Rounding can still land on a turn that was not near enough: with `nearMs` 0.2, a click
        // at 99.6 misses the turn at 100 but rounds to it. Two turns at one ms cancel, so that one
        // is erased; otherwise `place` is where the list stays sorted.
        const auto place = std::lower_bound(times.begin(), times.end(), at);
        if (place != times.end() && *place == at)
            times.erase(place);
        else
            times.insert(place, at);
    }
    return scriptOf(flips);
}

std::vector<runner::PinChange> removedInput(const std::vector<runner::PinChange>& inputs, int pin,
                                            double ms, double nearMs)
{
    if (pin < 1 || pin >= editor::kPinCount)
        return inputs;
    Flips flips = flipsOf(inputs);
    std::vector<qint64>& times = flips[std::size_t(pin)];
    const auto near = nearest(times, ms, nearMs);
    if (near == times.end())
        return inputs;
    // Only here is the script rebuilt; with nothing near, the caller gets its own list back as it
    // was, repeats included.
    times.erase(near);
    return scriptOf(flips);
}

QString pinRowText(const PinLaneData& data, int pin, double ms)
{
    // The note shows only from the moment the wait begins, and gives an empty text before that or
    // for another pin.
    const auto waiting = [&](const std::optional<PinLevelAt>& wait) {
        return wait && wait->pin == pin && ms >= wait->ms
                   ? QStringLiteral(" (") + checks::pinWaitNote(wait->pin, wait->level) +
                         QStringLiteral(")")
                   : QString();
    };
    if (data.isInput(pin)) {
        return QStringLiteral("GP%1, entrée : %2%3%4\nclic : change le niveau à partir d'ici ; "
                              "clic droit : enlève le changement proche")
            .arg(pin)
            .arg(inputLevelAt(data.inputs, pin, ms))
            .arg(waiting(data.pcWait), waiting(data.chipWait));
    }
    return QStringLiteral("GP%1, sortie\nPC : %2%3\npuce : %4%5")
        .arg(pin)
        .arg(outputLevelAt(data, data.pcOutputs, pin, ms))
        .arg(waiting(data.pcWait))
        .arg(outputLevelAt(data, data.chipOutputs, pin, ms))
        .arg(waiting(data.chipWait));
}

void drawPinLabel(QPainter& painter, const PinLaneData& data, int pin, const QRectF& row,
                  double nameWidth, double trackWidth, const QColor& text, const QColor& pc,
                  const QColor& chip)
{
    const bool input = data.isInput(pin);
    painter.setPen(text);
    painter.drawText(QRectF(row.left() + 4, row.top(), nameWidth - 4, row.height()),
                     Qt::AlignVCenter,
                     QStringLiteral("GP%1\n%2")
                         .arg(pin)
                         .arg(input ? QStringLiteral("entrée") : QStringLiteral("sortie")));
    const double half = row.height() / 2;
    const QRectF upper(row.left() + nameWidth, row.top(), trackWidth, half);
    const QRectF lower(row.left() + nameWidth, row.top() + half, trackWidth, half);
    painter.setPen(pc);
    painter.drawText(upper, Qt::AlignVCenter, QStringLiteral("PC"));
    painter.setPen(chip);
    painter.drawText(lower, Qt::AlignVCenter, QStringLiteral("puce"));
    // The levels' scale, as the servo lanes give theirs.
    const double scaleLeft = row.left() + nameWidth + trackWidth;
    // What the title and track columns leave, less a margin of 3: in a row 100 wide with columns
    // of 50 and 30, the scale gets 17.
    const double scaleWidth = row.right() - scaleLeft - 3;
    // An input is one line over the full height, so it gets one scale; an output gets one for each
    // half.
    if (input) {
        painter.setPen(text);
        painter.drawText(QRectF(scaleLeft, row.top(), scaleWidth, half),
                         Qt::AlignRight | Qt::AlignTop, QStringLiteral("1"));
        painter.drawText(QRectF(scaleLeft, row.top() + half, scaleWidth, half),
                         Qt::AlignRight | Qt::AlignBottom, QStringLiteral("0"));
        return;
    }
    for (const double from : {row.top(), row.top() + half}) {
        painter.setPen(from == row.top() ? pc : chip);
        painter.drawText(QRectF(scaleLeft, from, scaleWidth, half / 2),
                         Qt::AlignRight | Qt::AlignTop, QStringLiteral("1"));
        painter.drawText(QRectF(scaleLeft, from + half / 2, scaleWidth, half / 2),
                         Qt::AlignRight | Qt::AlignBottom, QStringLiteral("0"));
    }
}

void drawPinRow(QPainter& painter, const PinLaneData& data, int pin, const QRectF& plot,
                double fromMs, double toMs, const QColor& input, const QColor& pc,
                const QColor& chip)
{
    if (toMs <= fromMs)
        return;
    const double half = plot.height() / 2;
    const QRectF upper(plot.left(), plot.top(), plot.width(), half);
    const QRectF lower(plot.left(), plot.top() + half, plot.width(), half);
    if (data.isInput(pin)) {
        std::vector<std::pair<double, int>> changes;
        for (const runner::PinChange& c : data.inputs) {
            if (c.pin == pin)
                changes.emplace_back(double(c.ms), c.level);
        }
        drawLevels(painter, editor::kInputRestLevel, changes, plot, fromMs, toMs, input);
        // Each change a handle: a click on it takes it away; drawn while they stand apart.
        const auto first = std::lower_bound(changes.begin(), changes.end(), std::pair{fromMs, -1});
        // The levels -1 and 2 in the search pairs lie outside 0 and 1, so changes exactly at
        // `fromMs` and at `toMs` are both kept.
        const auto last = std::upper_bound(first, changes.end(), std::pair{toMs, 2});
        // Handles are 7 pixels wide and are allowed 8 each on average: a plot 400 wide shows 49 of
        // them, but none at all from 50 on.
        const bool apart = (last - first) * 8 < plot.width();
        painter.setBrush(input);
        for (auto c = first; apart && c != last; ++c) {
            const double ms = c->first;
            const double x = plot.left() + (ms - fromMs) * plot.width() / (toMs - fromMs);
            painter.drawEllipse(QPointF(x, plot.center().y()), 3.5, 3.5);
        }
        // The painter is the caller's, so the fill must not carry over to later shapes.
        painter.setBrush(Qt::NoBrush);
    } else {
        drawLevels(painter, data.restLevel[std::size_t(pin)], outputChanges(data.pcOutputs, pin),
                   upper, fromMs, toMs, pc);
        drawLevels(painter, data.restLevel[std::size_t(pin)], outputChanges(data.chipOutputs, pin),
                   lower, fromMs, toMs, chip);
    }
    // After the levels, so that the shade lies over them. An input's row has one line, yet its
    // waits still take the PC's upper half and the chip's lower half.
    drawWait(painter, data.pcWait, pin, upper, fromMs, toMs, pc);
    drawWait(painter, data.chipWait, pin, lower, fromMs, toMs, chip);
}

} // namespace movaldo::app
