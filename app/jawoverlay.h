// SPDX-License-Identifier: GPL-3.0-or-later
// A jaw not yet inserted, drawn over its sound in the preview's sound lane: the track the
// analysis made and the positions the lines send, in a colour of their own.
#pragma once

#include <functional>
#include <vector>

class QColor;
class QPainter;
class QRectF;

namespace movaldo::app {

struct JawOverlay {
    double fromMs = 0; // where the sound starts on the PC's time
    int closed = 100;  // drawn at the foot of the lane...
    int open = 160;    // ...and at its top
    struct Point {
        double ms = 0; // since the sound's start
        int position = 0;
    };
    std::vector<Point> track;  // the analysed jaw
    std::vector<Point> frames; // each frame the lines send, held until the next
};

// The track's colour and the frames' colour, apart from the PC's and the chip's.
const QColor& jawTrackColour();
const QColor& jawFramesColour();

// The height in `area` of a position: closed at the foot, open at the top.
double jawY(const JawOverlay& overlay, const QRectF& area, int position);

// Draws within `area`, over a wash of `base` that pales what is under it; `xAt` gives the
// chart's x of a PC time.
void drawJawOverlay(QPainter& painter, const JawOverlay& overlay, const QRectF& area,
                    const QColor& base, const std::function<double(double)>& xAt);

} // namespace movaldo::app
