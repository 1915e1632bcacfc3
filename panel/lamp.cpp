// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/lamp.h"

#include "common/colours.h"

#include <QPalette>

namespace movaldo::panel {

void setBackground(QWidget* widget, std::uint32_t bgr)
{
    QPalette palette = widget->palette();
    const QColor colour = QColor::fromRgb(common::rgbFromBgr(bgr));
    // Widgets of different kinds take their background from different palette roles, so all three
    // get the colour; background() reads back Window alone.
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Base, colour);
    palette.setColor(QPalette::Button, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
    widget->repaint();
}

std::uint32_t background(const QWidget* widget)
{
    const QRgb rgb = widget->palette().color(QPalette::Window).rgb();
    // rgb() carries the alpha in its top byte; the mask drops it, so 0xFFFF0000 enters the swap as
    // 0xFF0000.
    return common::rgbFromBgr(rgb & 0xFFFFFF); // the swap is its own inverse
}

} // namespace movaldo::panel
