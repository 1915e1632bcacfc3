// SPDX-License-Identifier: GPL-3.0-or-later
#include "card/cardlayout.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace movaldo::card {

namespace {

constexpr int kColumns = 4;       // servos in a row of a card
constexpr qreal kGap = 4;         // between cards and around them
constexpr qreal kMaxRadius = 44;  // a single card in a large window stays a card
constexpr qreal kMinRadius = 9;   // below this a position beside the body is dropped
constexpr qreal kTileWidth = 110; // the most a card not in use takes

struct Servos {
    qreal title = 0;
    qreal cellWidth = 0;
    qreal cellHeight = 0;
    qreal nameHeight = 0;
    qreal radius = 0;
    bool values = false;
};

// How a card of this size holds its servos, a name kept to `nameLines` lines.
Servos servosOn(const QSizeF& card, const ServoTextRoom& room, bool names, int nameLines)
{
    Servos s;
    s.title = room.lineHeight > 0 ? std::min(room.lineHeight + 4, card.height() * 0.3)
                                  : std::clamp<qreal>(card.height() * 0.2, 1, 18);
    s.cellWidth = card.width() / kColumns;
    s.cellHeight = (card.height() - s.title) / 2;
    s.nameHeight = names ? std::min(nameLines * room.lineHeight, s.cellHeight / 2) : 0;
    const qreal room4Value = (s.cellWidth - room.valueWidth - 6) / 2;
    const qreal high = s.cellHeight - s.nameHeight;
    const qreal beside = std::min(room4Value, (high - 4) / 2);
    s.values = room.valueWidth > 0 && beside >= kMinRadius;
    s.radius = s.values ? beside : 0.4 * std::min(s.cellWidth, high);
    s.radius = std::clamp<qreal>(s.radius, 0, kMaxRadius);
    return s;
}

// A name on two lines where that costs the bodies little, so that it need not be cut.
Servos servosOn(const QSizeF& card, const ServoTextRoom& room, bool names)
{
    const Servos one = servosOn(card, room, names, 1);
    const Servos two = servosOn(card, room, names, 2);
    return names && two.values == one.values && two.radius >= 0.8 * one.radius ? two : one;
}

} // namespace

CardLayout cardLayout(const QSizeF& area, const CardsInUse& inUse, const ServoTextRoom& room,
                      const CardsInUse& named)
{
    CardLayout layout;
    std::vector<int> used;
    std::vector<int> tiles;
    for (int c = 0; c < kCards; ++c)
        (inUse[c] ? used : tiles).push_back(c);
    if (used.empty())
        std::swap(used, tiles);
    bool names = false;
    for (const int c : used)
        names = names || named[c];
    const qreal width = area.width();
    const qreal tileHeight = tiles.empty() ? 0 : std::max<qreal>(room.lineHeight + 6, 16);
    const qreal height = area.height() - (tiles.empty() ? 0 : tileHeight + kGap);
    // As many columns of cards as give the largest servos.
    const int n = int(used.size());
    int columns = 1;
    Servos servos;
    QSizeF card;
    for (int k = 1; k <= n; ++k) {
        const int rows = (n + k - 1) / k;
        const QSizeF size(std::max<qreal>((width - kGap * (k + 1)) / k, 1),
                          std::max<qreal>((height - kGap * (rows + 1)) / rows, 1));
        const Servos tried = servosOn(size, room, names);
        if (k == 1 || tried.radius > servos.radius) {
            columns = k;
            servos = tried;
            card = size;
        }
    }
    layout.radius = servos.radius;
    layout.showsValues = servos.values;
    const qreal r = servos.radius;
    const qreal group = 2 * r + (servos.values ? 4 + room.valueWidth : 0);
    for (int i = 0; i < n; ++i) {
        const int c = used[std::size_t(i)];
        const QRectF frame(kGap + (i % columns) * (card.width() + kGap),
                           kGap + (i / columns) * (card.height() + kGap), card.width(),
                           card.height());
        layout.cards[c] = frame;
        layout.titles[c] = QRectF(frame.topLeft(), QSizeF(frame.width(), servos.title));
        layout.whole[c] = true;
        for (int s = 0; s < kServos; ++s) {
            const QPointF cell(frame.left() + (s % kColumns) * servos.cellWidth,
                               frame.top() + servos.title + (s / kColumns) * servos.cellHeight);
            const QPointF centre(cell.x() + (servos.cellWidth - group) / 2 + r,
                                 cell.y() + (servos.cellHeight - servos.nameHeight - 2 * r) / 2 +
                                     r);
            layout.centres[c][s] = centre;
            layout.values[c][s] =
                servos.values ? QRectF(centre.x() + r + 3, centre.y() - r, room.valueWidth + 1, r)
                              : QRectF();
            layout.names[c][s] =
                QRectF(cell.x() + 1, centre.y() + r + 1, servos.cellWidth - 2, servos.nameHeight);
        }
    }
    // The cards not in use side by side along the foot, their titles only.
    const int m = int(tiles.size());
    const qreal tileWidth =
        m == 0 ? 0 : std::clamp<qreal>((width - kGap * (m + 1)) / m, 1, kTileWidth);
    for (int i = 0; i < m; ++i) {
        const int c = tiles[std::size_t(i)];
        const QRectF tile(kGap + i * (tileWidth + kGap), area.height() - kGap - tileHeight,
                          tileWidth, tileHeight);
        layout.cards[c] = tile;
        layout.titles[c] = tile;
        for (int s = 0; s < kServos; ++s)
            layout.centres[c][s] = tile.center();
    }
    return layout;
}

// Degrees clockwise from straight up: 128 gives 0, 255 gives 90 and 1 gives -90. Position 0 means
// off, so there is no angle.
std::optional<qreal> hornAngle(int position)
{
    if (position == 0)
        return std::nullopt;
    return (position - 128) * 90.0 / 127.0;
}

std::optional<QPointF> hornTip(const QPointF& centre, qreal length, int position)
{
    const std::optional<qreal> angle = hornAngle(position);
    if (!angle)
        return std::nullopt;
    // The angle starts from the vertical, hence sine for x and cosine for y.
    const qreal radians = *angle * std::numbers::pi / 180.0;
    // Screen y grows downwards: straight up is -y.
    return QPointF(centre.x() + length * std::sin(radians),
                   centre.y() - length * std::cos(radians));
}

} // namespace movaldo::card
