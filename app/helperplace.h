// SPDX-License-Identifier: GPL-3.0-or-later
// Where a helper window of the main window goes ("Carte simulée", "Vérification du programme",
// "Messages de la compilation", "Aperçu de la puce"): beside the window it belongs to, whole on
// a screen, covering none of our other windows. Frames include the title bar.
#pragma once

#include <functional>
#include <optional>
#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>

class QObject;
class QWidget;

namespace movaldo::app {

struct PlaceRequest {
    QList<QRect> screens; // the screens' available areas
    QRect anchor;         // the frame of the window the helper belongs to
    QList<QRect> avoid;   // frames it must not cover; the anchor is never covered either
    QSize size;           // the frame size it asks for
    QSize minimum;        // the smallest frame still worth showing
    // Frames covered only where nothing else can be: the main window's controls.
    QList<QRect> keepClear = {};
};

// Gap left between two windows, in pixels.
inline constexpr int kWindowGap = 8;
// The frame the findings window asks for with the chip preview (a few lanes to read over a
// few rows of findings): at start-up the main window makes room for it too where it can.
inline constexpr QSize kFindingsRoom{820, 500};

// The helper's frame: at full size to the right of the anchor, else to its left, else below
// or above it; then reduced to fit one of these sides (the largest such place); then, on a
// screen too small for anything else, over as little of the other windows as it can.
QRect helperPlace(const PlaceRequest& request);

// Where the anchor's frame could go, on its screen, for the helper to fit beside it uncovered
// at its minimum size or more, and then a window of `later` beside them both when the screen
// has room for that; nullopt when they fit where the anchor is, or fit nowhere.
std::optional<QPoint> anchorWithRoom(const PlaceRequest& request, const QSize& later = {});

// True when the frame lies whole on one of the screens.
bool liesOnScreens(const QRect& frame, const QList<QRect>& screens);

// The same rule for a real window: frames of the anchor and of our other visible windows,
// the screens present; the title bar and borders are taken to be the anchor's. Moves (and
// where needed shrinks) `helper`, which is not shown yet or is about to be.
void placeHelperWindow(QWidget& helper, const QWidget& anchor, const QSize& minimum);

// Moves the anchor, just placed by the window manager and not yet touched, to the nearest
// place where `helper` fits beside it (a centred main window on a small screen), with room
// for a window of `later` besides where the screen has it.
void makeRoomBeside(QWidget& anchor, const QWidget& helper, const QSize& minimum,
                    const QSize& later = {});

// The title bar and borders a window manager gives `window`; the anchor's when `window` is
// not mapped yet.
QMargins frameMargins(const QWidget& window, const QWidget& anchor);

// Runs `then` once `anchor` is on the screen where the window manager put it (at once when it
// is already), so that what is placed beside it goes beside its final frame.
void whenPlacedByWindowManager(QWidget& anchor, QObject* context, std::function<void()> then);

} // namespace movaldo::app
