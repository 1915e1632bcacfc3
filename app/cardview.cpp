// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cardview.h"

#include "card/cardbank.h"
#include "card/cardlayout.h"
#include "common/colours.h"

#include <QPainter>

namespace movaldo::app {

namespace {

QColor fromBgr(std::uint32_t bgr)
{
    return QColor::fromRgb(common::rgbFromBgr(bgr));
}

const QColor kCardFill(0xF4, 0xF4, 0xF0);
const QColor kHighlightFill(0xFF, 0xF6, 0xD0);
const QColor kOffBody(0xC8, 0xC8, 0xC8);
const QColor kOffEdge(0x9A, 0x9A, 0x9A);
const QColor kOnBody(0xFF, 0xFF, 0xFF);
const QColor kOnEdge(0x30, 0x30, 0x30);
const QColor kHorn(0x20, 0x40, 0xA0);

} // namespace

CardView::CardView(const card::CardBank& cards, QWidget* parent) : QWidget(parent), m_cards(cards)
{
    setObjectName(QStringLiteral("cardView"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CardView::setHighlightedCard(int card)
{
    if (card == m_highlighted)
        return;
    m_highlighted = card;
    update();
}

void CardView::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    ++m_paints;
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.setRenderHint(QPainter::Antialiasing);
    const card::CardLayout layout = card::cardLayout(size());
    QFont titleFont = font();
    titleFont.setPixelSize(std::max(8, int(layout.titles[0].height() * 0.7)));
    painter.setFont(titleFont);
    const qreal hornLength = layout.radius * 0.95;
    const qreal hornWidth = std::max<qreal>(2, layout.radius * 0.28);
    for (int c = 0; c < card::kCards; ++c) {
        const bool highlighted = c == m_highlighted;
        painter.setPen(highlighted ? QPen(fromBgr(common::kOrange), 2) : QPen(kOffEdge, 1));
        painter.setBrush(highlighted ? kHighlightFill : kCardFill);
        painter.drawRoundedRect(layout.cards[c].adjusted(1, 1, -1, -1), 4, 4);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(layout.titles[c], Qt::AlignCenter, QStringLiteral("Carte %1").arg(c));
        for (int s = 0; s < card::kServos; ++s) {
            const card::ServoState& servo = m_cards.servo(c, s);
            const QPointF centre = layout.centres[c][s];
            painter.setPen(QPen(servo.on ? kOnEdge : kOffEdge, 1));
            painter.setBrush(servo.on ? kOnBody : kOffBody);
            painter.drawEllipse(centre, layout.radius, layout.radius);
            if (!servo.on)
                continue;
            if (const auto tip = card::hornTip(centre, hornLength, servo.position)) {
                painter.setPen(QPen(kHorn, hornWidth, Qt::SolidLine, Qt::RoundCap));
                painter.drawLine(centre, *tip);
            }
        }
    }
}

} // namespace movaldo::app
