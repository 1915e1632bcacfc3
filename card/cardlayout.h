// SPDX-License-Identifier: GPL-3.0-or-later
// Where the simulated card's window draws things: the eight cards in two rows of four, each
// with its title band and its eight servos in two rows of four, and the angle of a servo's
// horn for a position. Pixels in the drawing area's own coordinates.
#pragma once

#include "card/cardbank.h"

#include <array>
#include <optional>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace movaldo::card {

struct CardLayout {
    std::array<QRectF, kCards> cards;  // the frame of each card, title band included
    std::array<QRectF, kCards> titles; // the title band at the top of each card
    std::array<std::array<QPointF, kServos>, kCards> centres; // the centre of each servo
    qreal radius = 0;                                         // of each servo's body
};

CardLayout cardLayout(const QSizeF& area);

// The horn's angle in degrees, clockwise from straight up: position 128 points up, 255 a
// quarter turn right, 1 a quarter turn left (linear in between). nullopt for 0 (off).
std::optional<qreal> hornAngle(int position);

// The tip of a horn of length `length` from `centre` for `position`; nullopt when off.
std::optional<QPointF> hornTip(const QPointF& centre, qreal length, int position);

} // namespace movaldo::card
