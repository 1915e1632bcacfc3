// SPDX-License-Identifier: GPL-3.0-or-later
// Where the simulated card's window draws things: the cards in use drawn whole, each with its
// title band and its eight servos in two rows of four (a servo's position beside its body, its
// name under it); the others as small tiles along the foot; and the angle of a servo's horn
// for a position. Pixels in the drawing area's own coordinates.
#pragma once

#include "card/cardbank.h"

#include <array>
#include <optional>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace movaldo::card {

// Which cards are drawn whole; the others only as a tile with their title.
using CardsInUse = std::array<bool, kCards>;
inline constexpr CardsInUse kAllCardsInUse{true, true, true, true, true, true, true, true};

// The room the texts of a servo take, in pixels of the text's font: the widest position
// ("255") beside the body, a line of text under it for the name. Zero: no room kept.
struct ServoTextRoom {
    qreal valueWidth = 0;
    qreal lineHeight = 0;
};

struct CardLayout {
    std::array<QRectF, kCards> cards;  // the frame of each card, title band included
    std::array<QRectF, kCards> titles; // the title band at the top of each card
    CardsInUse whole{};                // drawn whole; a tile's servos are not drawn
    std::array<std::array<QPointF, kServos>, kCards> centres; // the centre of each servo
    std::array<std::array<QRectF, kServos>, kCards> values;   // its position, right of the body
    std::array<std::array<QRectF, kServos>, kCards> names;    // its name, under the body
    qreal radius = 0;                                         // of each servo's body
    bool showsValues = false; // the room beside the bodies was kept for their positions
};

// `named` tells the cards with a named servo: only they keep a line for the names.
CardLayout cardLayout(const QSizeF& area, const CardsInUse& inUse = kAllCardsInUse,
                      const ServoTextRoom& room = {}, const CardsInUse& named = {});

// The horn's angle in degrees, clockwise from straight up: position 128 points up, 255 a
// quarter turn right, 1 a quarter turn left (linear in between). nullopt for 0 (off).
std::optional<qreal> hornAngle(int position);

// The tip of a horn of length `length` from `centre` for `position`; nullopt when off.
std::optional<QPointF> hornTip(const QPointF& centre, qreal length, int position);

} // namespace movaldo::card
