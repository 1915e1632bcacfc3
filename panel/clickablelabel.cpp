// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/clickablelabel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace movaldo::panel {

ClickableLabel::ClickableLabel(QWidget* parent) : QLabel(parent)
{
    // Tab only: a mouse click keeps the focus where it was (in the editor, most often).
    setFocusPolicy(Qt::TabFocus);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

void ClickableLabel::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
            event->accept();
            if (!event->isAutoRepeat())
                Q_EMIT clicked();
            return;
        }
        break;
    default:
        break;
    }
    QLabel::keyPressEvent(event);
}

void ClickableLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    // Drawn here rather than by the style: some styles draw no focus frame on a label, and
    // the frame must show on the red and green backgrounds alike.
    QPainter painter(this);
    QPen pen(palette().color(QPalette::WindowText));
    pen.setStyle(Qt::DotLine);
    painter.setPen(pen);
    painter.drawRect(rect().adjusted(1, 1, -2, -2));
}

} // namespace movaldo::panel
