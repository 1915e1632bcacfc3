// SPDX-License-Identifier: GPL-3.0-or-later
// The chip preview: both timelines worked out once, drawn lane by lane, played on request.
#include "app/chippreview.h"

#include "app/jawdialog.h"
#include "app/programsource.h"
#include "checks/pctimeline.h"
#include "checks/programchecks.h"
#include "common/servonames.h"
#include "compiler/firmware.h"
#include "link/line.h"
#include "runner/beeploader.h"
#include "runner/rundriver.h"
#include "storage/soundlatency.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace movaldo::app {

namespace {

// The lane's name ("carte 7" over "servo 7"), "PC" and "puce" beside their tracks, and the
// position scale, whole with the stand-in fonts.
constexpr int kNameWidth = 84;
constexpr int kTrackNameWidth = 36;
// The left column adds up: 84 pixels of name, 36 of track name, and the remaining 34 for the
// position scale. It is also the plot's left edge, so every conversion between time and x starts
// from it.
constexpr int kLabelWidth = 154;
constexpr int kAxisHeight = 22;
// Each half 40 pixels, so that a ramp's slope reads as one; more lanes scroll.
constexpr int kLaneHeight = 80;
// The shortest stretch of time the view can zoom to. setTracks() also raises a shorter show's
// length to it, so that the bounds setView() clamps with keep their order.
constexpr double kMinSpanMs = 20;
const QColor kPcColour(0x1f, 0x5f, 0xbf);
const QColor kChipColour(0xd0, 0x6a, 0x00);
const QColor kDifferenceColour(0xc0, 0x10, 0x10);
// French locale, hence a decimal comma: 117 ms reads "0,117 s".
QString pointerTime(double ms)
{
    return QLocale(QLocale::French).toString(ms / 1000, 'f', 3) + QStringLiteral(" s");
}

// "130 depuis 0,117 s": the position in force and when it was sent.
QString positionText(const checks::ServoTrack* track, double ms)
{
    // A lane may have a track on one side alone, so a null track is accepted and reads "rien",
    // like a time for which there is no point.
    const checks::TimedPosition* point = track ? checks::pointAt(*track, ms) : nullptr;
    return point ? QStringLiteral("%1 depuis %2").arg(point->position).arg(pointerTime(point->ms))
                 : QStringLiteral("rien");
}

// Shows `text` by the pointer at `global`, the tip wholly inside `widget`'s window: moved to
// the pointer's left or above it where it would cross the window's edge.
void showInside(QWidget* widget, const QPoint& global, const QString& text)
{
    // Empty text also takes away a tip left from the previous place, for example when the pointer
    // goes from the plot to the names.
    if (text.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    // The tip's label: its text, a frame and a margin on each side; placed by Qt at the pointer
    // + (2, 16).
    const QSize size =
        QFontMetrics(QToolTip::font()).boundingRect(QRect(0, 0, 4000, 4000), 0, text).size() +
        QSize(12, 10);
    const QRect area = widget->window()->geometry();
    QPoint at = global;
    // The 2 taken off cancels the offset Qt adds. With the window's right edge at 800, the pointer
    // at 700 and a tip 200 wide, 902 would cross; x becomes 490, Qt draws from 492 to 692, and the
    // tip ends 8 pixels left of the pointer.
    if (at.x() + 2 + size.width() > area.right())
        at.setX(std::max(area.left(), global.x() - 8 - size.width()) - 2);
    // The same for the foot of the window, with Qt's 16 pixels. The two tests are separate, so in
    // the bottom right corner the tip moves both left and up.
    if (at.y() + 16 + size.height() > area.bottom())
        at.setY(std::max(area.top(), global.y() - 8 - size.height()) - 16);
    QToolTip::showText(at, text, widget);
}

QString soundPreparingText()
{
    return QStringLiteral("Préparation du son : la lecture démarre dans 2 s au plus.");
}

QString soundNotReadyText()
{
    return QStringLiteral("Le son n'est pas prêt après 2 s : la lecture démarre sans lui.");
}

QString noSoundOutputText()
{
    return QStringLiteral("Pas de sortie audio : la lecture se fait sans son.");
}

double msOf(common::Time t)
{
    // A floating-point count keeps the fractions of a millisecond, which an integer conversion
    // would cut.
    return std::chrono::duration<double, std::milli>(t).count();
}

QString axisText(double ms, double step)
{
    // The unit follows the tick step, not the time, so all the labels of one axis read alike: a
    // step of 2000 gives "2,0 s", one of 10000 gives "10 s", and one of 500 gives "500 ms" then
    // "1500 ms".
    if (step >= 1000)
        return QLocale(QLocale::French).toString(ms / 1000, 'f', step >= 10000 ? 0 : 1) +
               QStringLiteral(" s");
    return QString::number(qRound64(ms)) + QStringLiteral(" ms");
}

} // namespace

ChipChart::ChipChart(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("chipChart"));
    setMinimumSize(480, kAxisHeight + kLaneHeight);
    // The value and time under the pointer, told as it moves.
    setMouseTracking(true);
    // The widget's own actions make up the menu. event() sees the right click first and may use it
    // to edit an input instead.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* copy = new QAction(QStringLiteral("Copier les repères"), this);
    copy->setObjectName(QStringLiteral("copyMarkers"));
    connect(copy, &QAction::triggered, this, &ChipChart::copyMarkers);
    auto* clear = new QAction(QStringLiteral("Effacer les repères"), this);
    clear->setObjectName(QStringLiteral("clearMarkers"));
    connect(clear, &QAction::triggered, this, [this] {
        m_markers.clear();
        update();
    });
    addActions({copy, clear});
}

void ChipChart::copyMarkers() const
{
    QGuiApplication::clipboard()->setText(m_markers.text());
}

// The spans are worked out after the move because they read m_sounds. A sound lane that comes or
// goes changes the height of every row, so the cached labels are dropped and the minimum height is
// set again.
void ChipChart::setSounds(SoundLaneData sounds)
{
    m_sounds = std::move(sounds);
    m_pcSpans = soundSpans(m_sounds.pc, m_sounds.pcEndMs, m_sounds.files);
    m_chipSpans = soundSpans(m_sounds.chip, m_sounds.chipEndMs, m_sounds.files);
    m_labels = QPixmap();
    fitHeight();
    update();
}

// Rows run from the top in a fixed order: the servo lanes, the sound lane if there is one, then
// the pins. pinArea(), soundArea() and pointerText() count on that order, so a new kind of row
// must be added to all of them.
int ChipChart::rowCount() const
{
    return int(m_lanes.size()) + (hasSoundLane() ? 1 : 0) + int(m_pinRows.size());
}

// m_pinRows caches the list of rows, since painting and pointer handling go through it often. It
// must be renewed with m_pins, before fitHeight() counts the rows.
void ChipChart::setPins(PinLaneData pins)
{
    m_pins = std::move(pins);
    m_pinRows = m_pins.rows();
    m_labels = QPixmap();
    fitHeight();
    update();
}

// A pin without a row gives an empty rectangle, which contains no point, so callers can test a
// position without asking first whether the row exists.
QRectF ChipChart::pinArea(int pin) const
{
    const auto it = std::find(m_pinRows.begin(), m_pinRows.end(), pin);
    if (it == m_pinRows.end())
        return {};
    const int row = int(m_lanes.size()) + (hasSoundLane() ? 1 : 0) + int(it - m_pinRows.begin());
    return QRectF(kLabelWidth, row * laneHeight(), width() - kLabelWidth, laneHeight());
}

// An empty chart still keeps the room of one lane. Three servo lanes and a sound lane need 22 + 4
// × 80 = 342 pixels.
void ChipChart::fitHeight()
{
    setMinimumHeight(kAxisHeight + kLaneHeight * std::max(1, rowCount()));
}

// An empty overlay takes the drawing away. It is painted over the PC half of the sound lane, so it
// shows nothing while there is no such lane.
void ChipChart::setJawOverlay(std::optional<JawOverlay> overlay)
{
    m_jaw = std::move(overlay);
    update();
}

QRectF ChipChart::soundArea(bool chip) const
{
    const double laneHeight = this->laneHeight();
    const double top = double(m_lanes.size()) * laneHeight + (chip ? laneHeight / 2 : 0);
    return QRectF(kLabelWidth, top, width() - kLabelWidth, laneHeight / 2);
}

// One peak per pixel of the plot, for the view as it stands: the result depends on the width and
// the zoom, and is therefore worked out at each paint rather than kept.
std::vector<sound::Peak> ChipChart::soundColumns(bool chip) const
{
    const int columns = std::max(1, width() - kLabelWidth);
    return waveColumns(chip ? m_chipSpans : m_pcSpans, m_from, (m_to - m_from) / columns, columns);
}

// The lanes hold pointers into m_pc and m_chip, so these vectors must not be changed without
// building the lanes again. Both lists must come sorted by card, then servo. The view goes back to
// the whole show; a caller that wants to keep the zoom saves it first, as setData() does.
void ChipChart::setTracks(std::vector<checks::ServoTrack> pc, std::vector<checks::ServoTrack> chip,
                          double lengthMs)
{
    m_pc = std::move(pc);
    m_chip = std::move(chip);
    m_length = std::max(lengthMs, kMinSpanMs);
    m_lanes.clear();
    m_labels = QPixmap();
    std::size_t i = 0;
    std::size_t j = 0;
    // Both lists are ordered by card, then servo: merge them into lanes.
    while (i < m_pc.size() || j < m_chip.size()) {
        Lane lane;
        const auto key = [](const checks::ServoTrack& t) { return std::pair{t.card, t.servo}; };
        // With 1/1 and 1/3 on the PC and 1/1 and 1/2 on the chip, the first lane takes both
        // tracks, the second the chip's 1/2 alone, and the third the PC's 1/3 alone. Once one list
        // is used up, the rest of the other follows without a comparison.
        if (j >= m_chip.size() || (i < m_pc.size() && key(m_pc[i]) < key(m_chip[j]))) {
            lane.pc = &m_pc[i++];
        } else if (i >= m_pc.size() || key(m_chip[j]) < key(m_pc[i])) {
            lane.chip = &m_chip[j++];
        } else {
            lane.pc = &m_pc[i++];
            lane.chip = &m_chip[j++];
        }
        // Each pass sets at least one of the two pointers, so this one is not null.
        const checks::ServoTrack* any = lane.pc ? lane.pc : lane.chip;
        lane.card = any->card;
        lane.servo = any->servo;
        m_lanes.push_back(lane);
    }
    fitHeight();
    setView(0, m_length);
}

// Every change of view comes through here, and this is where 0 <= m_from < m_to <= m_length is
// kept. The span is settled first, then the start, so a view pushed past an end slides back
// without shrinking: 900 to 1100 in a show of 1000 ms becomes 800 to 1000.
void ChipChart::setView(double fromMs, double toMs)
{
    const double span = std::clamp(toMs - fromMs, kMinSpanMs, m_length);
    m_from = std::clamp(fromMs, 0.0, m_length - span);
    m_to = m_from + span;
    update();
}

// The view starts at 0 or later, so a negative time, which stop() passes, hides the playhead.
void ChipChart::setPlayhead(double ms)
{
    m_playhead = ms;
    update();
}

// The inverse of xAt(). The result is not held within the show: left of the plot it falls before
// m_from, so callers that need a time in the show clamp it themselves.
double ChipChart::msAt(double x) const
{
    const double width = std::max(1, this->width() - kLabelWidth);
    return m_from + (x - kLabelWidth) * (m_to - m_from) / width;
}

// Builds a single polyline from at most one span per pixel column, so the cost follows the width
// of the plot rather than the number of frames in the show.
void ChipChart::drawTrack(QPainter& painter, const checks::ServoTrack& track, const QRectF& area,
                          const QColor& colour) const
{
    const int columns = int(area.width());
    const double msPerColumn = (m_to - m_from) / std::max(1, columns);
    // Two pixels stay free above and below. In a half 40 pixels high, 255 lies 2 pixels under the
    // top and 0 lies 2 above the foot; positions outside 0 to 255 are held at these ends.
    const auto y = [&](int position) {
        return area.bottom() - 2 - (area.height() - 4) * std::clamp(position, 0, 255) / 255.0;
    };
    QPolygonF line;
    // The position in force as the view opens, which may come from a frame sent long before it. A
    // negative level means there is none yet, and the line then begins at the first span.
    int level = checks::positionAt(track, m_from);
    double x = area.left();
    if (level >= 0)
        line << QPointF(x, y(level));
    for (const checks::ColumnSpan& span :
         checks::columnSpans(track, m_from, msPerColumn, columns)) {
        const double at = area.left() + span.column;
        // A ramp's steps join in a slope; any other frame is a jump at its time.
        if (level >= 0 && !span.slope)
            line << QPointF(at, y(level));
        else if (level < 0 && !line.isEmpty())
            line.clear();
        // Several positions fell within one pixel column: a vertical stroke from lowest to highest
        // keeps a short peak visible at a wide zoom. The line then goes on from the last of them.
        if (span.low != span.high) {
            line << QPointF(at, y(span.low)) << QPointF(at, y(span.high));
        }
        line << QPointF(at, y(span.last));
        level = span.last;
        x = at;
    }
    if (level >= 0) {
        // The last position stays in force after its frame, so the line is carried on to the right
        // of the view rather than ending at the last change.
        const double endMs = track.points.empty() ? m_from : m_length;
        line << QPointF(std::min(area.right(), area.left() + (endMs - m_from) / msPerColumn),
                        y(level));
    }
    // A one-pixel cosmetic pen: the raster engine's fast path, a 10-minute show stays fluid.
    QPen pen(colour, 0);
    pen.setCosmetic(true);
    painter.setPen(pen);
    painter.drawPolyline(line);
}

// The rows share the height above the axis equally, so they grow past their minimum in a tall
// window. The value is fractional: row edges must be computed from the row's index times it, as
// adding up rounded heights would drift.
double ChipChart::laneHeight() const
{
    const int rows = rowCount();
    return rows == 0 ? height() - kAxisHeight : double(height() - kAxisHeight) / rows;
}

QString ChipChart::laneTitle(int card, int servo) const
{
    const QString plain = QStringLiteral("carte %1\nservo %2").arg(card).arg(servo);
    const QString name = m_names.name(card, servo);
    if (name.isEmpty())
        return plain;
    // The name first, cut to the title's width.
    const QString cut = QFontMetrics(font()).elidedText(name, Qt::ElideRight, kNameWidth - 4);
    return cut + QLatin1Char('\n') + plain;
}

// Empty over the names or in an empty chart. Otherwise the row is found from y, in the order
// rowCount() sets, and the text gives what is in force on each side at that time.
QString ChipChart::pointerText(const QPointF& at) const
{
    if (at.x() < kLabelWidth || rowCount() == 0)
        return {};
    const double ms = std::clamp(msAt(at.x()), 0.0, m_length);
    // With rows of 80 pixels, y = 200 gives row 2, the third. Numbers past the servo lanes belong
    // to the sound lane, the pins or the axis, and are told apart below.
    const int index = int(at.y() / laneHeight());
    if (hasSoundLane() && index == int(m_lanes.size())) {
        // The sound playing on each side and since when.
        const auto playing = [ms](const std::vector<SoundSpan>& spans) {
            const SoundSpan* s = spanAt(spans, ms);
            return s ? QStringLiteral("%1 depuis %2").arg(s->file->name, pointerTime(s->fromMs))
                     : QStringLiteral("rien");
        };
        return QStringLiteral("%1 — son\nPC : %2\npuce : %3")
            .arg(pointerTime(ms), playing(m_pcSpans), playing(m_chipSpans));
    }
    for (const int pin : m_pinRows) {
        // Only the height matters here, as x was checked above; the row's own left edge stands in
        // for it.
        if (pinArea(pin).contains(QPointF(kLabelWidth, at.y())))
            return pointerTime(ms) + QStringLiteral(" — ") + pinRowText(m_pins, pin, ms);
    }
    if (index < 0 || index >= int(m_lanes.size()))
        return pointerTime(ms);
    const Lane& lane = m_lanes[std::size_t(index)];
    const QString servo =
        common::servoWithName(m_names, lane.card, lane.servo,
                              QStringLiteral("carte %1 servo %2").arg(lane.card).arg(lane.servo));
    return QStringLiteral("%1 — %2\nPC : %3\npuce : %4")
        .arg(pointerTime(ms), servo, positionText(lane.pc, ms), positionText(lane.chip, ms));
}

// Joins the row's text with the nearest frame's. Either one may be empty and then leaves no blank
// line.
QString ChipChart::hoverText(const QPointF& at) const
{
    const QString pointer = pointerText(at);
    const QString frame = comparisonAt(at.x());
    if (pointer.isEmpty() || frame.isEmpty())
        return pointer.isEmpty() ? frame : pointer;
    return pointer + u'\n' + frame;
}

// At most two times, the PC's first. A side that lacks the frame gives no mark, so the first
// element may be the chip's.
std::vector<double> ChipChart::differenceMarks() const
{
    std::vector<double> marks;
    if (!m_comparison.firstDifferent)
        return marks;
    const checks::FramePair& pair = m_comparison.pairs[std::size_t(*m_comparison.firstDifferent)];
    // Where the chart draws each frame: where it begins on the line, not where it arrives.
    if (pair.pc)
        marks.push_back(pair.pc->ms - checks::kFrameLineMs);
    // The frame's length on the chip is its bytes times the cycles of one byte, and 1000 cycles
    // make a millisecond, the same scale as in playDue().
    if (pair.chip)
        marks.push_back(pair.chip->ms -
                        double(compiler::kFrameBytes * compiler::kByteCycles) / 1000);
    return marks;
}

double ChipChart::xAt(double ms) const
{
    const double plotWidth = width() - kLabelWidth;
    return kLabelWidth + (ms - m_from) * plotWidth / (m_to - m_from);
}

// Draws the left column into a pixmap that paintEvent() reuses. Whatever changes its text or the
// number of rows must reset m_labels to a null pixmap; a new height or screen ratio is noticed by
// paintEvent() itself.
void ChipChart::prepareLabels()
{
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels and then given the ratio, so that the drawing below uses the widget's
    // coordinates and the text stays sharp on a dense screen.
    m_labels = QPixmap(QSize(kLabelWidth, height()) * ratio);
    m_labels.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined, so it must be filled before anything is drawn on it.
    m_labels.fill(palette().base().color());
    QPainter painter(&m_labels);
    const double laneHeight = this->laneHeight();
    for (std::size_t i = 0; i < m_lanes.size(); ++i) {
        const Lane& lane = m_lanes[i];
        const double top = double(i) * laneHeight;
        const double half = laneHeight / 2;
        painter.setPen(palette().text().color());
        painter.drawText(QRectF(4, top, kNameWidth - 4, laneHeight), Qt::AlignVCenter,
                         laneTitle(lane.card, lane.servo));
        // Each track's name beside it: the PC's on the upper half, the chip's on the lower.
        painter.setPen(kPcColour);
        painter.drawText(QRectF(kNameWidth, top, kTrackNameWidth, half), Qt::AlignVCenter,
                         QStringLiteral("PC"));
        painter.setPen(kChipColour);
        painter.drawText(QRectF(kNameWidth, top + half, kTrackNameWidth, half), Qt::AlignVCenter,
                         QStringLiteral("puce"));
        // The position scale of each half in its track's colour, so that the 0 of one and the
        // 255 of the other read apart: 255 at its top, 0 at its foot, in the window's font.
        const double scaleLeft = kNameWidth + kTrackNameWidth;
        const double scaleWidth = kLabelWidth - scaleLeft - 3;
        for (const double from : {top, top + half}) {
            // Comparing two doubles for equality holds here, since the first value of the loop is
            // a copy of top.
            painter.setPen(from == top ? kPcColour : kChipColour);
            painter.drawText(QRectF(scaleLeft, from, scaleWidth, half / 2),
                             Qt::AlignRight | Qt::AlignTop, QStringLiteral("255"));
            painter.drawText(QRectF(scaleLeft, from + half / 2, scaleWidth, half / 2),
                             Qt::AlignRight | Qt::AlignBottom, QStringLiteral("0"));
            // The same 2-pixel margins as in drawTrack(), so the ends of this line stand level
            // with 255 and 0 on the curve. Change both together.
            painter.drawLine(QPointF(kLabelWidth - 2, from + 2),
                             QPointF(kLabelWidth - 2, from + half - 2));
        }
    }
    if (hasSoundLane()) {
        const double top = double(m_lanes.size()) * laneHeight;
        const double half = laneHeight / 2;
        painter.setPen(palette().text().color());
        painter.drawText(QRectF(4, top, kNameWidth - 4, laneHeight), Qt::AlignVCenter,
                         QStringLiteral("son"));
        painter.setPen(kPcColour);
        painter.drawText(QRectF(kNameWidth, top, kTrackNameWidth, half), Qt::AlignVCenter,
                         QStringLiteral("PC"));
        painter.setPen(kChipColour);
        painter.drawText(QRectF(kNameWidth, top + half, kTrackNameWidth, half), Qt::AlignVCenter,
                         QStringLiteral("puce"));
    }
    for (const int pin : m_pinRows) {
        const QRectF row = pinArea(pin);
        drawPinLabel(painter, m_pins, pin, QRectF(0, row.top(), kLabelWidth, row.height()),
                     kNameWidth, kTrackNameWidth, palette().text().color(), kPcColour, kChipColour);
    }
}

// Paints from back to front: grid, labels, rows, difference marks, markers, playhead, then the
// axis over whatever lies at the foot. Rows outside the area to repaint are skipped, which matters
// while a play moves the playhead many times a second.
void ChipChart::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    const double plotWidth = width() - kLabelWidth;
    const double laneHeight = this->laneHeight();
    const QColor grid = palette().mid().color();
    // About one tick per 90 pixels, at 1, 2 or 5 times a power of 10.
    const double rough = (m_to - m_from) * 90 / std::max(1.0, plotWidth);
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    // The step comes out larger than rough, so ticks stand more than 90 pixels apart. For 3000 ms
    // over 900 pixels, rough is 300 and power 100; the ratio 3 gives a step of 500 ms, or 150
    // pixels.
    const double step = rough / power < 2 ? 2 * power : rough / power < 5 ? 5 * power : 10 * power;
    std::vector<double> ticks;
    // Starts at the first multiple of the step inside the view: from 730 ms with a step of 500,
    // the first tick is 1000. Ticks thus stay on round times as the view slides.
    for (double t = std::ceil(m_from / step) * step; t <= m_to; t += step)
        ticks.push_back(t);
    const auto xOf = [&](double ms) {
        return kLabelWidth + (ms - m_from) * plotWidth / (m_to - m_from);
    };
    painter.setPen(grid);
    for (const double t : ticks)
        painter.drawLine(QPointF(xOf(t), 0), QPointF(xOf(t), height() - kAxisHeight));
    // The labels do not move with the view: drawn once per size.
    const qreal ratio = devicePixelRatioF();
    if (m_labels.isNull() || m_labels.size() != QSize(kLabelWidth, height()) * ratio)
        prepareLabels();
    painter.drawPixmap(0, 0, m_labels);
    const QRect due = event->rect();
    for (std::size_t i = 0; i < m_lanes.size(); ++i) {
        const Lane& lane = m_lanes[i];
        const double top = double(i) * laneHeight;
        const double half = laneHeight / 2;
        if (top > due.bottom() || top + laneHeight < due.top())
            continue;
        painter.setPen(grid);
        painter.drawLine(QPointF(0, top + laneHeight), QPointF(width(), top + laneHeight));
        const QRectF upper(kLabelWidth, top, plotWidth, half);
        const QRectF lower(kLabelWidth, top + half, plotWidth, half);
        // Keeps the curves inside their row and off the labels. The clipping is lifted after each
        // row, or the next row's grid line would be cut away.
        painter.setClipRect(QRectF(kLabelWidth, top, plotWidth, laneHeight));
        if (lane.pc)
            drawTrack(painter, *lane.pc, upper, kPcColour);
        if (lane.chip)
            drawTrack(painter, *lane.chip, lower, kChipColour);
        painter.setClipping(false);
    }
    if (hasSoundLane()) {
        const double top = double(m_lanes.size()) * laneHeight;
        if (top <= due.bottom() && top + laneHeight >= due.top()) {
            painter.setPen(grid);
            painter.drawLine(QPointF(0, top + laneHeight), QPointF(width(), top + laneHeight));
            painter.setClipRect(QRectF(kLabelWidth, top, plotWidth, laneHeight));
            drawWave(painter, soundColumns(false), soundArea(false), kPcColour);
            drawWave(painter, soundColumns(true), soundArea(true), kChipColour);
            painter.setClipping(false);
            // Drawn after the waves, since it lies over the PC's. It takes xOf so that its times
            // fall where the rest of the chart puts them.
            if (m_jaw)
                drawJawOverlay(painter, *m_jaw, soundArea(false), palette().base().color(), xOf);
        }
    }
    for (const int pin : m_pinRows) {
        const QRectF row = pinArea(pin);
        if (row.top() > due.bottom() || row.bottom() < due.top())
            continue;
        painter.setPen(grid);
        painter.drawLine(QPointF(0, row.bottom()), QPointF(width(), row.bottom()));
        painter.setClipRect(row);
        drawPinRow(painter, m_pins, pin, row, m_from, m_to, palette().text().color(), kPcColour,
                   kChipColour);
        painter.setClipping(false);
    }
    // The first frame whose bytes differ, as movaldo-compile --compare names it: a line where
    // each side sends it, and its number at the top of the part in view.
    const QRect inView =
        visibleRegion().boundingRect().isEmpty() ? rect() : visibleRegion().boundingRect();
    const std::vector<double> marks = differenceMarks();
    for (const double ms : marks) {
        if (ms < m_from || ms > m_to)
            continue;
        painter.setPen(QPen(kDifferenceColour, 1.5, Qt::DashLine));
        painter.drawLine(QPointF(xOf(ms), 0), QPointF(xOf(ms), height() - kAxisHeight));
    }
    // The number goes with the first mark alone, the PC's when it has the frame. Pairs are counted
    // from 0 and frames from 1, hence the + 1.
    if (!marks.empty() && marks.front() >= m_from && marks.front() <= m_to) {
        const QString text = QStringLiteral("≠ trame %1").arg(*m_comparison.firstDifferent + 1);
        const double textWidth = painter.fontMetrics().horizontalAdvance(text) + 8;
        // Normally 3 pixels right of the mark, but moved left near the edge so that the text stays
        // whole.
        const QRectF box(std::min(xOf(marks.front()) + 3, width() - textWidth), inView.top() + 2,
                         textWidth, painter.fontMetrics().height() + 2);
        painter.fillRect(box, palette().base());
        painter.setPen(kDifferenceColour);
        painter.drawText(box, Qt::AlignCenter, text);
    }
    m_markers.draw(painter, QRectF(kLabelWidth, inView.top(), plotWidth, inView.height()), m_from,
                   m_to, xOf);
    if (m_playhead >= m_from && m_playhead <= m_to) {
        painter.setPen(QPen(Qt::darkGreen, 1.5));
        painter.drawLine(QPointF(xOf(m_playhead), 0),
                         QPointF(xOf(m_playhead), height() - kAxisHeight));
    }
    // The time axis at the foot of the part in view, so that it shows however many lanes
    // there are; each label whole inside the chart, none over the one before.
    const QRect shown =
        visibleRegion().boundingRect().isEmpty() ? rect() : visibleRegion().boundingRect();
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. With rows 0 to 299 in
    // view, the axis begins at 300 - 22 = 278, even if the chart itself is 342 high.
    const double axisTop = std::min<double>(shown.bottom() + 1, height()) - kAxisHeight;
    painter.fillRect(QRectF(0, axisTop, width(), kAxisHeight), palette().base());
    painter.setPen(grid);
    painter.drawLine(QPointF(kLabelWidth, axisTop), QPointF(width(), axisTop));
    painter.setPen(palette().text().color());
    // The first label (0 when the view starts there) begins at its tick.
    double lastRight = kLabelWidth - 1;
    for (const double t : ticks) {
        const QString text = axisText(t, step);
        const double textWidth = painter.fontMetrics().horizontalAdvance(text) + 6;
        // A label is centred on its tick, then pushed inside the plot if it would stick out at
        // either end.
        const double left =
            std::clamp(xOf(t) - textWidth / 2, double(kLabelWidth), double(width()) - textWidth);
        // Labels that would overlap are dropped, but their grid lines stay. lastRight starts one
        // pixel before the plot so that a label pushed against the left edge passes this test.
        if (left < lastRight)
            continue;
        painter.drawText(QRectF(left, axisTop, textWidth, kAxisHeight), Qt::AlignCenter, text);
        lastRight = left + textWidth;
    }
}

// Zooms around the time under the pointer, which stays in place unless the view meets an end of
// the show.
void ChipChart::wheelEvent(QWheelEvent* event)
{
    const double at = msAt(event->position().x());
    // One notch of the wheel is 120, so a notch up leaves 80 % of the span. With 0 to 1000 in view
    // and the pointer at 250, the view becomes 50 to 850.
    const double factor = std::pow(0.8, event->angleDelta().y() / 120.0);
    setView(at - (at - m_from) * factor, at + (m_to - at) * factor);
    // An event left unaccepted would go on to the scroll area, which would scroll the lanes as
    // well.
    event->accept();
}

// The names are part of the label pixmap, so it has to be drawn again.
void ChipChart::setServoNames(const common::ServoTable& names)
{
    m_names = names;
    m_labels = QPixmap();
    update();
}

// Asks for no repaint itself; in setData() the calls that follow, setSounds() and setPins(), do.
void ChipChart::setComparison(checks::FrameComparison comparison)
{
    m_comparison = std::move(comparison);
}

// Empty when there is no pair to compare, and hoverText() then shows the row's text alone.
QString ChipChart::comparisonAt(double x) const
{
    const auto pair = checks::nearestPair(m_comparison, msAt(x));
    return pair ? checks::pairText(m_comparison, *pair) : QString();
}

bool ChipChart::event(QEvent* event)
{
    // The frame under the pointer, with the PC's and the chip's times and how far apart.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        showInside(this, help->globalPos(), hoverText(help->pos()));
        return true;
    }
    // In an input's row, the right button takes a change away instead of the menu.
    if (event->type() == QEvent::ContextMenu &&
        editInputs(static_cast<QContextMenuEvent*>(event)->pos(), true))
        return true;
    // A right click that edited nothing ends up here and opens the menu of marker actions.
    return QWidget::event(event);
}

// Keeps what the rest of the gesture needs: the point, which tells a click from a drag at release,
// and the start of the view, from which a drag is measured.
void ChipChart::mousePressEvent(QMouseEvent* event)
{
    m_pressAt = event->position();
    m_dragX = event->position().x();
    m_dragFrom = m_from;
}

void ChipChart::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() == Qt::NoButton) {
        showInside(this, event->globalPosition().toPoint(), hoverText(event->position()));
        return;
    }
    const double msPerPixel = (m_to - m_from) / std::max(1, width() - kLabelWidth);
    const double span = m_to - m_from;
    // Measured from the press, not from the previous move, so nothing adds up and a view held at
    // an end follows the pointer again when it comes back. With 1000 ms over 500 pixels, 50 pixels
    // to the right bring the view 100 ms earlier.
    const double from = m_dragFrom - (event->position().x() - m_dragX) * msPerPixel;
    setView(from, from + span);
}

void ChipChart::mouseReleaseEvent(QMouseEvent* event)
{
    // A drag moves the view; only a click edits.
    if (event->button() == Qt::LeftButton && (event->position() - m_pressAt).manhattanLength() <= 4)
        editInputs(event->position(), false);
}

// Returns true when the point lies in an input's row, which event() takes as a sign not to open
// the menu. The chart leaves its own pins alone: it emits the new list, and the window hands it
// back through setPins().
bool ChipChart::editInputs(const QPointF& at, bool remove)
{
    if (at.x() < kLabelWidth)
        return false;
    const double ms = std::clamp(msAt(at.x()), 0.0, m_length);
    // A handle's radius and a pixel more, in ms.
    const double nearMs = 5 * (m_to - m_from) / std::max(1, width() - kLabelWidth);
    for (const int pin : m_pinRows) {
        if (!m_pins.isInput(pin) || !pinArea(pin).contains(at))
            continue;
        // Removing reaches four times as far as toggling, 20 pixels instead of 5, both turned into
        // ms at the current zoom.
        Q_EMIT inputsEdited(remove ? removedInput(m_pins.inputs, pin, ms, nearMs * 4)
                                   : toggledInputs(m_pins.inputs, pin, ms, nearMs));
        return true;
    }
    return false;
}

// Builds the window without data; setData() fills it, now and again later. Playing runs through
// play(), prepareSounds(), startPlaying() and then playDue(), which sets its own timer until the
// last frame or stop().
ChipPreviewWindow::ChipPreviewWindow(ProgramSource& source, QWidget* parent)
    : QWidget(parent), m_source(source)
{
    setObjectName(QStringLiteral("chipPreview"));
    setWindowTitle(QStringLiteral("Aperçu de la puce"));
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("previewSummary"));
    m_summary->setWordWrap(true);
    m_soundProgress = new QLabel(this);
    m_soundProgress->setObjectName(QStringLiteral("soundProgress"));
    m_soundProgress->setTextFormat(Qt::PlainText);
    m_soundProgress->hide();
    m_soundNotice = new QLabel(this);
    m_soundNotice->setObjectName(QStringLiteral("soundNotice"));
    // Plain text, since the notice can carry a fault message from the sound output, which must be
    // shown as it is and not read as markup.
    m_soundNotice->setTextFormat(Qt::PlainText);
    m_soundNotice->setWordWrap(true);
    m_soundNotice->hide();

    m_chart = new ChipChart(this);
    m_chart->setServoNames(source.servoTable());
    connect(m_chart, &ChipChart::inputsEdited, this,
            [this](const std::vector<runner::PinChange>& inputs) {
                // Kept in the window because whoever answers inputsChanged() needs the list to
                // make the data again.
                m_inputs = inputs;
                // Drawn at once; the outputs follow once the data is made again.
                PinLaneData pins = m_chart->pins();
                pins.inputs = inputs;
                m_chart->setPins(std::move(pins));
                // Tells the next setData() to keep the zoom. It must be set before the signal,
                // because a slot connected directly calls setData() before the emit returns.
                m_keepView = true;
                Q_EMIT inputsChanged();
            });
    auto* scroll = new QScrollArea(this);
    // The chart fills the view when there is room; its minimum height, set by fitHeight(), is what
    // makes the lanes scroll.
    scroll->setWidgetResizable(true);
    // At the least one lane over the time axis; the others scroll.
    scroll->setMinimumHeight(kAxisHeight + kLaneHeight + 2 * scroll->frameWidth());
    scroll->setWidget(m_chart);
    // The time axis follows the foot of the part in view.
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, m_chart,
            [this] { m_chart->update(); });

    m_play = new QPushButton(QStringLiteral("Jouer comme la puce"), this);
    m_play->setObjectName(QStringLiteral("playAsChip"));
    m_stop = new QPushButton(QStringLiteral("Arrêter"), this);
    m_stop->setObjectName(QStringLiteral("stopPlaying"));
    m_stop->setEnabled(false);
    connect(m_play, &QPushButton::clicked, this, &ChipPreviewWindow::play);
    connect(m_stop, &QPushButton::clicked, this, &ChipPreviewWindow::stop);
    m_timer.setSingleShot(true);
    // Qt's default timer may be off by 5 %, too much for frames that have to go out at their time.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ChipPreviewWindow::playDue);
    m_readyWait.setSingleShot(true);
    connect(&m_readyWait, &QTimer::timeout, this, [this] {
        // The sounds were not ready in time: the chip plays without them.
        if (!m_preparing)
            return;
        // Cleared before starting, so that an answer that comes later does not start the play a
        // second time. The preparation number is left as it is: that late answer still makes the
        // output usable, and the sounds still to come are heard.
        m_preparing = false;
        tellSound(soundNotReadyText());
        startPlaying();
    });
    // RUN takes the line: playing stops at once, or both would drive the servos.
    if (runner::RunDriver* driver = m_source.runDriver()) {
        connect(driver, &runner::RunDriver::runningChanged, this, [this](bool running) {
            if (running && m_playing)
                stop();
        });
    }

    // A jaw from a SON line's sound, drawn here before it is inserted.
    m_jaw = new QPushButton(QStringLiteral("Mâchoire d'après le son…"), this);
    m_jaw->setObjectName(QStringLiteral("previewJaw"));
    connect(m_jaw, &QPushButton::clicked, this, [this] {
        const auto [card, servo] = likelyJawServo(m_source.servoTable());
        auto* dialog = new JawDialog(m_source, card, servo, this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
    });

    // A servo moved by hand against the sound the preview shows.
    auto* take = new QPushButton(QStringLiteral("Prise à la main…"), this);
    take->setObjectName(QStringLiteral("previewTake"));
    connect(take, &QPushButton::clicked, this, [this] { m_source.openTake(); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_play);
    buttons->addWidget(m_stop);
    buttons->addStretch();
    buttons->addWidget(m_jaw);
    buttons->addWidget(take);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_summary);
    layout->addWidget(m_soundProgress);
    layout->addWidget(m_soundNotice);
    layout->addWidget(scroll, 1);
    layout->addLayout(buttons);
}

// A preview that makes its own data. It works on the program text as given at opening, kept in the
// slot below, so later edits of the program do not show here.
ChipPreviewWindow::ChipPreviewWindow(const QString& programText,
                                     const compiler::HexChoices& choices, ProgramSource& source,
                                     QWidget* parent)
    : ChipPreviewWindow(source, parent)
{
    checks::CheckOptions options;
    options.choices = choices;
    options.servos = source.servoTable();
    options.programFile = source.programFileName();
    options.homeFolder = QDir::homePath();
    setData(makePreviewData(programText, choices, options.servos,
                            checks::checkProgram(programText, options)));
    // The slot owns its copy of the options and is mutable so that it can put the new inputs in
    // it. The program is checked again as a whole, because the inputs may change what the chip
    // does.
    connect(this, &ChipPreviewWindow::inputsChanged, this, [this, programText, options]() mutable {
        options.inputs = m_inputs;
        setData(makePreviewData(programText, options.choices, options.servos,
                                checks::checkProgram(programText, options), {}, m_inputs));
    });
    resize(820, 560);
}

ChipPreviewWindow::~ChipPreviewWindow()
{
    if (m_sound && m_soundUsable)
        m_sound->stop();
}

// Playing stops first: m_next and m_nextSound are indexes into the frames and sounds replaced
// here.
void ChipPreviewWindow::setData(PreviewData data)
{
    if (m_playing)
        stop();
    m_chip = std::move(data.chip);
    m_summary->setText(data.summary);
    m_chart->setServoNames(m_source.servoTable());
    // Read before setTracks(), which resets the view to the whole show.
    const double from = m_chart->viewFrom();
    const double to = m_chart->viewTo();
    m_chart->setTracks(std::move(data.pcTracks), std::move(data.chipTracks), data.horizonMs);
    // The request holds for one call: after an edited input the zoom is kept, while any other new
    // data shows the whole show. setView() fits the old view to the new length.
    if (std::exchange(m_keepView, false))
        m_chart->setView(from, to);
    m_chart->setComparison(std::move(data.comparison));
    m_chart->setSounds(std::move(data.sounds));
    m_chart->setPins(std::move(data.pins));
    setSoundProgress(QString());
}

void ChipPreviewWindow::setSoundProgress(const QString& text)
{
    m_soundProgress->setText(text);
    m_soundProgress->setVisible(!text.isEmpty());
}

QString ChipPreviewWindow::soundProgress() const
{
    return m_soundProgress->text();
}

QString ChipPreviewWindow::soundNotice() const
{
    return m_soundNotice->text();
}

// An empty text hides the label, so the notice takes no room while there is nothing to tell.
void ChipPreviewWindow::tellSound(const QString& text)
{
    m_soundNotice->setText(text);
    m_soundNotice->setVisible(!text.isEmpty());
}

// The time of the play. While the clock follows a sound, it is read from what the output has
// really played; otherwise the clock runs by itself. Reading it can change the clock's state, so
// it is more than a query.
common::Time ChipPreviewWindow::clockNow()
{
    if (!m_clock.onSound() || !m_sound)
        return m_clock.now();
    const runner::SoundPlayback playback = m_sound->playback();
    const common::Time now = m_clock.now(playback);
    // Tested after the reading above, which is what takes the clock off a failed sound.
    // m_faultTold limits the message to one per play, and play() resets it.
    if (!m_clock.onSound() && playback.state == runner::SoundPlayback::State::Failed &&
        !m_faultTold) {
        m_faultTold = true;
        tellSound(playback.fault + QStringLiteral(" La lecture continue sans son."));
    }
    return now;
}

// -1 when nothing plays, and also while the sounds are being prepared, as m_origin is not yet set
// for this play.
double ChipPreviewWindow::playTime()
{
    return m_playing && !m_preparing ? msOf(clockNow() - m_origin) : -1;
}

// M drops a marker at the time being played. Outside a play it goes to the base class like any
// other key.
void ChipPreviewWindow::keyPressEvent(QKeyEvent* event)
{
    const double at = event->key() == Qt::Key_M ? playTime() : -1;
    if (at >= 0) {
        m_chart->markers().add(at);
        m_chart->update();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

QString ChipPreviewWindow::summary() const
{
    return m_summary->text();
}

void ChipPreviewWindow::play()
{
    link::Line* line = m_source.cardLine();
    // Without a line to the cards or a single frame, the button does nothing and the state stays
    // as it was.
    if (!line || m_chip.frames.empty())
        return;
    // A run under way ends before its next frame: the line is the chip's now.
    if (runner::RunDriver* driver = m_source.runDriver())
        driver->end();
    // Set before the sounds are prepared, because startPlaying() gives up when it is false. That
    // is also how a stop during the preparation prevents the start.
    m_playing = true;
    m_next = 0;
    m_nextSound = 0;
    m_faultTold = false;
    m_play->setEnabled(false);
    m_stop->setEnabled(true);
    // Keys reach the preview, not the list beside it: M drops markers while it plays.
    m_stop->setFocus();
    // When this is false, the start comes later, from the output's answer or from the end of
    // m_readyWait, whichever is first.
    if (prepareSounds())
        startPlaying();
}

// Returns true when the play can start at once, with or without sound, and false when the start is
// left to the answer or to the timer. Raising m_preparation makes any answer to an earlier play
// out of date.
bool ChipPreviewWindow::prepareSounds()
{
    m_soundUsable = false;
    m_preparing = false;
    ++m_preparation;
    QStringList paths;
    // The chip's sounds, since its timeline is the one played. A file used several times is
    // prepared once.
    for (const PlacedSound& s : m_chart->sounds().chip) {
        if (!s.path.isEmpty() && !paths.contains(s.path))
            paths << s.path;
    }
    if (paths.isEmpty())
        return true;
    // Loaded at the first play that has a sound, so that opening the preview stays quick.
    if (!m_sound && !m_soundLoaded) {
        // Marks the attempt, not its success: an output that failed to load is not tried again at
        // each play.
        m_soundLoaded = true;
        m_sound = m_soundMaker ? m_soundMaker() : runner::loadSoundOutput();
    }
    // Told once for the life of the window, not at each play. The answer below holds its own copy,
    // since it may run after this method has returned.
    const auto noOutput = [this] {
        if (!m_noOutputTold) {
            m_noOutputTold = true;
            tellSound(noSoundOutputText());
        }
    };
    if (!m_sound) {
        noOutput();
        return true;
    }
    // Set before prepare(), which may answer before it returns; the answer clears it, and the test
    // after the call reads it.
    m_preparing = true;
    const int preparation = m_preparation;
    m_inPrepare = true;
    m_sound->prepare(paths, [this, preparation, noOutput](runner::SoundReadiness r) {
        // The answer belongs to a play that was stopped or replaced, and must change nothing in
        // the present one.
        if (preparation != m_preparation)
            return;
        m_soundUsable = r.output;
        if (!r.output)
            noOutput();
        if (!m_preparing)
            return; // play already started without the sounds; they play from now
        m_preparing = false;
        m_readyWait.stop();
        // An answer given inside prepare() does not start the play: this method then returns true
        // and play() does it. Without the test the play would start twice.
        if (!m_inPrepare)
            startPlaying();
    });
    m_inPrepare = false;
    if (!m_preparing)
        return true;
    tellSound(soundPreparingText());
    m_readyWait.start(kSoundReadyWait);
    return false;
}

void ChipPreviewWindow::startPlaying()
{
    if (!m_playing)
        return;
    // Takes away the waiting message alone. A notice that the sounds are late or the output is
    // missing stays to be read.
    if (m_soundNotice->text() == soundPreparingText())
        tellSound(QString());
    // The frames meet the sound at the ears with the latency RUN uses.
    m_clock.start(
        std::chrono::milliseconds(storage::readSoundLatency(m_source.settingsFileName())));
    // The zero of the play. Frame, sound and marker times are all counted from it, so it is read
    // once the clock has started and before the first playDue().
    m_origin = m_clock.now();
    playDue();
}

// Without a usable output the sound is passed over, and the frames go on by the clock alone.
void ChipPreviewWindow::playSound(const QString& path, double atMs)
{
    if (!m_soundUsable || !m_sound)
        return;
    clockNow(); // where the sound under way left the play
    runner::playPlannedSound(*m_sound, m_clock, path, m_origin, atMs);
}

// Ends a play in whichever phase it is, preparing or under way, and brings the buttons back. Both
// timers stop first so that neither fires into a play that has ended.
void ChipPreviewWindow::stop()
{
    m_timer.stop();
    m_readyWait.stop();
    ++m_preparation; // a late answer starts nothing
    m_preparing = false;
    if (m_soundNotice->text() == soundPreparingText())
        tellSound(QString());
    // Must come before m_soundUsable is cleared, or the sound would go on after the stop.
    if (m_sound && m_soundUsable)
        m_sound->stop();
    m_soundUsable = false;
    m_clock.leaveSound();
    m_playing = false;
    m_play->setEnabled(true);
    m_stop->setEnabled(false);
    m_chart->setPlayhead(-1);
}

// Every frame and sound whose time has come goes out as the chip sends it (positions 1 to 3
// as they are), a sound before a frame of the same time; then a timer for the next one.
void ChipPreviewWindow::playDue()
{
    // Asked for again at each call, as the line may go away during a play; the play then stops
    // instead of writing to it.
    link::Line* line = m_source.cardLine();
    if (!m_playing || !line)
        return stop();
    const std::vector<PlacedSound>& sounds = m_chart->sounds().chip;
    // 1000 cycles to the millisecond: a frame that starts at cycle 1 500 000 is due at 1500 ms.
    const auto frameMs = [this](std::size_t i) {
        return double(m_chip.frames[i].startCycle) / 1000;
    };
    double now = msOf(clockNow() - m_origin);
    for (;;) {
        // A sound goes first when it is due no later than the next frame, or when no frame is
        // left. If the timer was late, the loop catches up on everything due, in order of time.
        const bool soundDue =
            m_nextSound < sounds.size() && sounds[m_nextSound].ms <= now &&
            (m_next >= m_chip.frames.size() || sounds[m_nextSound].ms <= frameMs(m_next));
        if (soundDue) {
            const PlacedSound& due = sounds[m_nextSound++];
            playSound(due.path, due.ms);
            // playSound() hands the clock over to the new sound, so the time read before it may no
            // longer hold for the next comparison.
            now = msOf(clockNow() - m_origin);
            continue;
        }
        if (m_next >= m_chip.frames.size() || frameMs(m_next) > now)
            break;
        const compiler::ChipFrame& f = m_chip.frames[m_next++];
        QByteArray bytes;
        for (const std::uint8_t b : f.bytes)
            bytes.append(char(b));
        line->write(bytes);
    }
    m_chart->setPlayhead(now);
    if (m_next >= m_chip.frames.size())
        return stop();
    // The earlier of the next frame and the next sound; a frame is left at this point, as the test
    // above has returned otherwise.
    double due = frameMs(m_next);
    if (m_nextSound < sounds.size())
        due = std::min(due, sounds[m_nextSound].ms);
    // On a sound, its played time may run slower or faster than the timer's: looked at often.
    const double most = m_clock.onSound() ? kSoundLookMs : 100.0;
    // Rounded up so as not to wake before the time: from 1450.3 to 1480 the timer waits 30 ms. The
    // upper limit keeps the playhead moving through long gaps, and a time already past gives 0,
    // that is, at once.
    m_timer.start(int(std::clamp(std::ceil(due - now), 0.0, most)));
}

} // namespace movaldo::app
