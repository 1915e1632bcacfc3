// SPDX-License-Identifier: GPL-3.0-or-later
#include "card/cardlayout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace movaldo::card {

namespace {

// Eight cards, and eight servos on a card, thus make two rows; the divisions by 2 and the three
// vertical gaps below rely on it.
constexpr int kColumns = 4; // cards in a row, and servos in a row of a card
constexpr qreal kGap = 4;   // between cards and around them

} // namespace

// For an area of 420 by 212, cards are 100 by 100, titles 18 high, cells 25 by 41 and the radius
// 10.
CardLayout cardLayout(const QSizeF& area)
{
    CardLayout layout;
    // The floor of 1 keeps sizes positive in a tiny area, where the cards then overflow it.
    const qreal cardWidth = std::max<qreal>((area.width() - kGap * (kColumns + 1)) / kColumns, 1);
    const qreal cardHeight = std::max<qreal>((area.height() - kGap * 3) / 2, 1);
    const qreal titleHeight = std::clamp<qreal>(cardHeight * 0.2, 1, 18);
    const qreal cellWidth = cardWidth / kColumns;
    const qreal cellHeight = (cardHeight - titleHeight) / 2;
    layout.radius = std::max<qreal>(0.4 * std::min(cellWidth, cellHeight), 0);
    // Card 5 falls in column 1, row 1.
    for (int c = 0; c < kCards; ++c) {
        const QRectF card(kGap + (c % kColumns) * (cardWidth + kGap),
                          kGap + (c / kColumns) * (cardHeight + kGap), cardWidth, cardHeight);
        layout.cards[c] = card;
        layout.titles[c] = QRectF(card.topLeft(), QSizeF(cardWidth, titleHeight));
        for (int s = 0; s < kServos; ++s)
            layout.centres[c][s] =
                QPointF(card.left() + ((s % kColumns) + 0.5) * cellWidth,
                        card.top() + titleHeight + ((s / kColumns) + 0.5) * cellHeight);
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
