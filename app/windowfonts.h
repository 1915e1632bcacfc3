// SPDX-License-Identifier: GPL-3.0-or-later
// The fonts of both windows, with stand-ins of the same proportions where the originals
// are missing.
#pragma once

#include <QFont>

namespace movaldo::app {

// "MS Sans Serif" at the given size, else Microsoft Sans Serif, Liberation Sans, Arial.
QFont sansSerif(qreal points, bool bold = false);

// "Courier New" at the given size, else another monospace font.
QFont monospace(qreal points);

} // namespace movaldo::app
