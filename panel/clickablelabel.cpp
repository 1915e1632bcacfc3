// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/clickablelabel.h"

#include <QMouseEvent>

namespace movaldo::panel {

ClickableLabel::ClickableLabel(QWidget* parent) : QLabel(parent) {}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

} // namespace movaldo::panel
