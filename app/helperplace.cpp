// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/helperplace.h"

#include <algorithm>
#include <optional>
#include <QApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <vector>

namespace movaldo::app {

namespace {

enum class Side { Right, Left, Below, Above };

// The screen the anchor stands on most; the first one when it stands on none.
QRect anchorScreen(const PlaceRequest& request)
{
    QRect best = request.screens.isEmpty() ? request.anchor : request.screens.front();
    qint64 bestArea = -1;
    for (const QRect& screen : request.screens) {
        const QRect shared = screen.intersected(request.anchor);
        const qint64 area = shared.isEmpty() ? 0 : qint64(shared.width()) * shared.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    return best;
}

// The part of the screen on one side of the anchor, the gap left out.
QRect strip(const QRect& screen, const QRect& anchor, Side side)
{
    switch (side) {
    case Side::Right:
        return QRect(QPoint(anchor.right() + 1 + kWindowGap, screen.top()), screen.bottomRight())
            .intersected(screen);
    case Side::Left:
        return QRect(screen.topLeft(), QPoint(anchor.left() - 1 - kWindowGap, screen.bottom()))
            .intersected(screen);
    case Side::Below:
        return QRect(QPoint(screen.left(), anchor.bottom() + 1 + kWindowGap), screen.bottomRight())
            .intersected(screen);
    case Side::Above:
        return QRect(screen.topLeft(), QPoint(screen.right(), anchor.top() - 1 - kWindowGap))
            .intersected(screen);
    }
    return {};
}

QPoint preferred(const QRect& area, const QRect& anchor, Side side, const QSize& size)
{
    switch (side) {
    case Side::Right:
        return {area.left(), anchor.top()};
    case Side::Left:
        return {area.right() + 1 - size.width(), anchor.top()};
    case Side::Below:
        return {anchor.left(), area.top()};
    case Side::Above:
        return {anchor.left(), area.bottom() + 1 - size.height()};
    }
    return area.topLeft();
}

// Covering the windows kept clear counts for more than any amount of the others.
constexpr qint64 kClearWeight = qint64(1) << 40;

qint64 overlap(const QRect& frame, const QList<QRect>& avoid)
{
    qint64 covered = 0;
    for (const QRect& other : avoid) {
        const QRect shared = frame.intersected(other);
        if (!shared.isEmpty())
            covered += qint64(shared.width()) * shared.height();
    }
    return covered;
}

struct Found {
    QRect frame;
    qint64 covered = 0;
};

// The place in `area` nearest to `wanted` that covers least: the candidates are the area's
// edges and the edges of the windows to avoid, a gap away.
std::optional<Found> bestIn(const QRect& area, const QSize& size, QPoint wanted,
                            const QList<QRect>& avoid, const QList<QRect>& keepClear)
{
    if (size.width() > area.width() || size.height() > area.height() || size.isEmpty())
        return std::nullopt;
    const int maxX = area.right() + 1 - size.width();
    const int maxY = area.bottom() + 1 - size.height();
    std::vector<int> xs{wanted.x(), area.left(), maxX};
    std::vector<int> ys{wanted.y(), area.top(), maxY};
    for (const QRect& other : avoid + keepClear) {
        xs.push_back(other.right() + 1 + kWindowGap);
        xs.push_back(other.left() - kWindowGap - size.width());
        ys.push_back(other.bottom() + 1 + kWindowGap);
        ys.push_back(other.top() - kWindowGap - size.height());
    }
    wanted = {std::clamp(wanted.x(), area.left(), maxX), std::clamp(wanted.y(), area.top(), maxY)};
    std::optional<Found> best;
    qint64 bestDistance = 0;
    for (int x : xs) {
        x = std::clamp(x, area.left(), maxX);
        for (int y : ys) {
            y = std::clamp(y, area.top(), maxY);
            const QRect frame(QPoint(x, y), size);
            const qint64 covered = overlap(frame, keepClear) * kClearWeight + overlap(frame, avoid);
            const qint64 distance =
                qint64(std::abs(x - wanted.x())) + qint64(std::abs(y - wanted.y()));
            if (!best || covered < best->covered ||
                (covered == best->covered && distance < bestDistance)) {
                best = Found{frame, covered};
                bestDistance = distance;
            }
        }
    }
    return best;
}

} // namespace

bool liesOnScreens(const QRect& frame, const QList<QRect>& screens)
{
    return std::any_of(screens.begin(), screens.end(),
                       [&](const QRect& screen) { return screen.contains(frame); });
}

QRect helperPlace(const PlaceRequest& request)
{
    const QRect screen = anchorScreen(request);
    const QList<QRect>& avoid = request.avoid;
    QList<QRect> keepClear = request.keepClear;
    keepClear.push_back(request.anchor);
    constexpr Side kSides[] = {Side::Right, Side::Left, Side::Below, Side::Above};

    // Whole, on one side.
    for (const Side side : kSides) {
        const QRect area = strip(screen, request.anchor, side);
        const std::optional<Found> found =
            bestIn(area, request.size, preferred(area, request.anchor, side, request.size), avoid,
                   keepClear);
        if (found && found->covered == 0)
            return found->frame;
    }
    // Reduced to one side, in width, in height or both: the largest place that covers nothing.
    std::optional<QRect> reduced;
    const auto area = [](const QSize& s) { return qint64(s.width()) * s.height(); };
    for (const Side side : kSides) {
        const QRect room = strip(screen, request.anchor, side);
        const QSize bounded = request.size.boundedTo(room.size());
        const QSize least = request.minimum.boundedTo(bounded);
        // Besides the sizes asked for, those that reach from another window's edge to the
        // strip's: the room left beside or under a window already there.
        std::vector<int> widths{bounded.width(), least.width()};
        std::vector<int> heights{bounded.height(), least.height()};
        for (const QRect& other : avoid + keepClear) {
            widths.push_back(room.right() - other.right() - kWindowGap);
            widths.push_back(other.left() - kWindowGap - room.left());
            heights.push_back(room.bottom() - other.bottom() - kWindowGap);
            heights.push_back(other.top() - kWindowGap - room.top());
        }
        std::vector<QSize> sizes;
        for (const int w : widths) {
            for (const int h : heights) {
                if (w >= least.width() && w <= bounded.width() && h >= least.height() &&
                    h <= bounded.height())
                    sizes.emplace_back(w, h);
            }
        }
        for (const QSize& size : sizes) {
            if (size.width() < request.minimum.width() ||
                size.height() < request.minimum.height() ||
                (reduced && area(size) <= area(reduced->size())))
                continue;
            const std::optional<Found> found =
                bestIn(room, size, preferred(room, request.anchor, side, size), avoid, keepClear);
            if (found && found->covered == 0)
                reduced = found->frame;
        }
    }
    if (reduced)
        return *reduced;
    // Anywhere on the screen, at its size or its minimum, over as little as can be, the
    // windows kept clear last of all.
    const QSize whole = request.size.boundedTo(screen.size());
    const QSize least = request.minimum.boundedTo(whole);
    const QPoint wanted(request.anchor.right() + 1 + kWindowGap, request.anchor.top());
    std::optional<Found> best;
    for (const QSize& size : {whole, least}) {
        const std::optional<Found> found = bestIn(screen, size, wanted, avoid, keepClear);
        if (found && (!best || found->covered < best->covered))
            best = found;
    }
    return best ? best->frame : QRect(screen.topLeft(), whole);
}

std::optional<QPoint> anchorWithRoom(const PlaceRequest& request, const QSize& later)
{
    const auto fits = [&](const QRect& anchor, bool withLater) {
        PlaceRequest moved = request;
        moved.anchor = anchor;
        const QRect frame = helperPlace(moved);
        QList<QRect> avoid = request.avoid + request.keepClear;
        avoid.push_back(anchor);
        if (frame.width() < request.minimum.width() || frame.height() < request.minimum.height() ||
            overlap(frame, avoid) != 0 || overlap(anchor, request.avoid + request.keepClear) != 0)
            return false;
        if (!withLater)
            return true;
        PlaceRequest next = moved;
        next.avoid.push_back(frame);
        next.size = next.minimum = later;
        const QRect room = helperPlace(next);
        avoid.push_back(frame);
        return room.size() == later && overlap(room, avoid) == 0;
    };
    const bool withLater = !later.isEmpty();
    if (fits(request.anchor, false) && (!withLater || fits(request.anchor, true)))
        return std::nullopt;
    const QRect screen = anchorScreen(request);
    const int top =
        std::clamp(request.anchor.top(), screen.top(),
                   std::max(screen.top(), screen.bottom() + 1 - request.anchor.height()));
    // The nearer edge of the screen first, at its top: what opens later (the findings) then
    // has the room below; then at the height it stands, then the top left corner.
    int nearX = screen.left();
    int farX = screen.right() + 1 - request.anchor.width();
    if (std::abs(request.anchor.left() - screen.left()) >
        std::abs(screen.right() - request.anchor.right()))
        std::swap(nearX, farX);
    const std::vector<QPoint> corners{
        {nearX, screen.top()}, {nearX, top}, {farX, screen.top()}, {farX, top}, screen.topLeft()};
    // Room for both where the screen has it; else for the helper alone, where it stands if it
    // can.
    for (const QPoint& corner : corners) {
        if (withLater && fits(QRect(corner, request.anchor.size()), true))
            return corner;
    }
    if (fits(request.anchor, false))
        return std::nullopt;
    for (const QPoint& corner : corners) {
        if (fits(QRect(corner, request.anchor.size()), false))
            return corner;
    }
    return std::nullopt;
}

QMargins frameMargins(const QWidget& window, const QWidget& anchor)
{
    const auto margins = [](const QWidget& w) {
        const QRect frame = w.frameGeometry();
        const QRect inner = w.geometry();
        return QMargins(inner.left() - frame.left(), inner.top() - frame.top(),
                        frame.right() - inner.right(), frame.bottom() - inner.bottom());
    };
    // While the window manager is still taking a window in, its frame can be anything.
    const auto plausible = [](const QMargins& m) {
        return std::min({m.left(), m.top(), m.right(), m.bottom()}) >= 0 &&
               std::max({m.left(), m.top(), m.right(), m.bottom()}) <= 64;
    };
    if (window.isVisible() && window.frameGeometry() != window.geometry() &&
        plausible(margins(window)))
        return margins(window);
    const QMargins guess = margins(anchor);
    return plausible(guess) ? guess : QMargins();
}

namespace {

PlaceRequest requestFor(const QWidget& helper, const QWidget& anchor, const QSize& minimum)
{
    PlaceRequest request;
    for (const QScreen* screen : QGuiApplication::screens())
        request.screens.push_back(screen->availableGeometry());
    request.anchor = anchor.frameGeometry();
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = other->windowType();
        if (other == &helper || other == &anchor || !other->isVisible() ||
            (type != Qt::Window && type != Qt::Tool && type != Qt::Dialog))
            continue;
        // The windows the anchor belongs to (the main window) are kept clear.
        bool owner = false;
        for (const QWidget* up = anchor.parentWidget(); up && !owner; up = up->parentWidget())
            owner = up == other;
        (owner ? request.keepClear : request.avoid).push_back(other->frameGeometry());
    }
    const QMargins margins = frameMargins(helper, anchor);
    request.size = helper.size().grownBy(margins);
    request.minimum = minimum.expandedTo(helper.minimumSizeHint()).grownBy(margins);
    return request;
}

} // namespace

void makeRoomBeside(QWidget& anchor, const QWidget& helper, const QSize& minimum,
                    const QSize& later)
{
    if (const std::optional<QPoint> corner =
            anchorWithRoom(requestFor(helper, anchor, minimum), later))
        anchor.move(*corner);
}

namespace {

void placeOnce(QWidget& helper, const QWidget& anchor, const QSize& minimum)
{
    const PlaceRequest request = requestFor(helper, anchor, minimum);
    const QMargins margins = frameMargins(helper, anchor);
    // The inside of the window: move() would take the corner of a frame not known yet for the
    // corner of the inside, and put the title bar off the screen. Created first, as a window
    // being shown is, so that the window manager takes the place for one the program chose.
    helper.createWinId();
    QRect inside = helperPlace(request).marginsRemoved(margins);
    inside.setSize(inside.size().expandedTo(helper.minimumSizeHint()));
    helper.setGeometry(inside);
}

} // namespace

void placeHelperWindow(QWidget& helper, const QWidget& anchor, const QSize& minimum)
{
    placeOnce(helper, anchor, minimum);
    // Its own frame may be larger than the anchor's (a resize handle): once the window manager
    // has drawn it, placed again if it does not lie whole on a screen.
    whenPlacedByWindowManager(
        helper, &helper,
        [helper = QPointer<QWidget>(&helper), anchor = QPointer<const QWidget>(&anchor), minimum] {
            if (!helper || !anchor || !helper->isVisible())
                return;
            QList<QRect> screens;
            for (const QScreen* screen : QGuiApplication::screens())
                screens.push_back(screen->availableGeometry());
            if (!liesOnScreens(helper->frameGeometry(), screens))
                placeOnce(*helper, *anchor, minimum);
        });
}

namespace {

// A window manager places and decorates a window after it is first shown, and says where in
// a few configure events: once they have stopped for a moment, the frame is known.
constexpr int kSettledMs = 300;
constexpr int kLongestWaitMs = 1500;

class PlacementWatch : public QObject {
public:
    PlacementWatch(QWindow* window, QObject* context, std::function<void()> then)
        : QObject(window), m_context(context), m_then(std::move(then))
    {
        m_quiet.setSingleShot(true);
        m_quiet.setInterval(kSettledMs);
        connect(&m_quiet, &QTimer::timeout, this, &PlacementWatch::done);
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Expose && !m_since.isValid() &&
            static_cast<QWindow*>(watched)->isExposed()) {
            m_since.start();
            m_quiet.start();
        } else if ((type == QEvent::Move || type == QEvent::Resize) && m_since.isValid() &&
                   m_since.elapsed() < kLongestWaitMs) {
            m_quiet.start();
        }
        return false;
    }

private:
    void done()
    {
        deleteLater();
        if (m_context)
            m_then();
    }

    QPointer<QObject> m_context;
    std::function<void()> m_then;
    QTimer m_quiet;
    QElapsedTimer m_since;
};

} // namespace

void whenPlacedByWindowManager(QWidget& anchor, QObject* context, std::function<void()> then)
{
    QWindow* window = anchor.windowHandle();
    if (!window || window->isExposed()) {
        then();
        return;
    }
    new PlacementWatch(window, context, std::move(then));
}

} // namespace movaldo::app
