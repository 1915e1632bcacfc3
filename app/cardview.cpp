// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cardview.h"

#include "card/cardbank.h"
#include "card/cardlayout.h"
#include "common/colours.h"

#include <QCursor>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace movaldo::app {

namespace {

// Draws the servos of a CardBank in two stages. prepare() computes the layout and renders what
// seldom changes into pixmaps; paintEvent copies these and strokes only the horns, from the
// positions the bank holds at that moment. A null m_background is the shared sign that the pixmaps
// are out of date: the setters and resizeEvent clear it, and the next paint rebuilds them. The
// tooltip code finds the servo through the same layout and also reads the bank afresh.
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

// The bank is held by reference and must outlive the view. The view is not told of its changes:
// the owner calls update() to show them.
CardView::CardView(const card::CardBank& cards, QWidget* parent) : QWidget(parent), m_cards(cards)
{
    setObjectName(QStringLiteral("cardView"));
    // Qt then does not erase the widget before a paint, so prepare() has to fill the whole
    // background.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CardView::setHighlightedCard(int card)
{
    // The same card again would cost a full rebuild of the pixmaps for an identical picture.
    if (card == m_highlighted)
        return;
    m_highlighted = card;
    m_background = QPixmap();
    update();
}

void CardView::setServoNames(const common::ServoTable& names)
{
    if (names == m_names)
        return;
    m_names = names;
    m_background = QPixmap();
    update();
}

void CardView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The centres and the radius follow from the size. No update() is needed, as Qt repaints after
    // a resize.
    m_background = QPixmap();
}

void CardView::prepare()
{
    // What does not move between paints is drawn once: the cards with their titles, and the
    // two looks of a servo's body. A paint then only places 64 bodies and their horns.
    const qreal ratio = devicePixelRatioF();
    // The layout is in logical pixels, the pixmaps in device pixels: at a ratio of 2, a view of
    // 560 by 200 gets pixmaps of 1120 by 400, still drawn with logical coordinates.
    m_layout = card::cardLayout(size());
    m_numbers = QPixmap(size() * ratio);
    m_numbers.setDevicePixelRatio(ratio);
    // A new pixmap has undefined content; without this fill the layer would cover the bodies with
    // it.
    m_numbers.fill(Qt::transparent);
    m_background = QPixmap(size() * ratio);
    m_background.setDevicePixelRatio(ratio);
    QPainter painter(&m_background);
    painter.fillRect(rect(), palette().window());
    painter.setRenderHint(QPainter::Antialiasing);
    QFont titleFont = font();
    // The floor keeps the text legible and the size valid in a small window: a title row 10 high
    // would give 7 and gets 8.
    titleFont.setPixelSize(std::max(8, int(m_layout.titles[0].height() * 0.7)));
    painter.setFont(titleFont);
    for (int c = 0; c < card::kCards; ++c) {
        const bool highlighted = c == m_highlighted;
        painter.setPen(highlighted ? QPen(fromBgr(common::kOrange), 2) : QPen(kOffEdge, 1));
        painter.setBrush(highlighted ? kHighlightFill : kCardFill);
        // Drawn one pixel inside the card, since a pen is centred on its outline and the
        // highlight's is 2 wide.
        painter.drawRoundedRect(m_layout.cards[c].adjusted(1, 1, -1, -1), 4, 4);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(m_layout.titles[c], Qt::AlignCenter, QStringLiteral("Carte %1").arg(c));
    }
    const qreal r = m_layout.radius;
    // Each servo's number in the lower half of its body, where the horn never turns; drawn
    // over the bodies from a layer of its own.
    {
        QPainter numbers(&m_numbers);
        QFont numberFont = font();
        numberFont.setPixelSize(std::max(7, int(r * 0.75)));
        numbers.setFont(numberFont);
        numbers.setPen(palette().color(QPalette::WindowText));
        for (int c = 0; c < card::kCards; ++c) {
            for (int s = 0; s < card::kServos; ++s) {
                const QPointF centre = m_layout.centres[c][s];
                // With a radius of 10 the number's box runs from 1 to 9.5 below the centre, so it
                // stays within the body.
                numbers.drawText(QRectF(centre.x() - r, centre.y() + r * 0.1, 2 * r, r * 0.85),
                                 Qt::AlignCenter, QString::number(s));
            }
        }
    }
    // A servo's name under its body, cut to the room between two servos.
    if (common::hasNames(m_names)) {
        QFont nameFont = font();
        nameFont.setPixelSize(std::max(7, int(r * 0.6)));
        painter.setFont(nameFont);
        painter.setPen(palette().color(QPalette::WindowText));
        const QFontMetricsF metrics(nameFont);
        for (int c = 0; c < card::kCards; ++c) {
            for (int s = 0; s < card::kServos; ++s) {
                const QString name = m_names.name(c, s);
                if (name.isEmpty())
                    continue;
                const QPointF centre = m_layout.centres[c][s];
                // With a radius of 10 the box is 30 wide and starts 10 below the centre. Lying
                // outside the body, a name can go into the background without being covered by its
                // own servo.
                const QRectF box(centre.x() - 1.5 * r, centre.y() + r, 3 * r, metrics.height());
                painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop,
                                 metrics.elidedText(name, Qt::ElideRight, box.width()));
            }
        }
    }
    // One pixel of margin on each side leaves room for the outline and its smoothing: a radius of
    // 10 gives a sprite of 22 by 22 with its centre at 11.
    const QSizeF sprite(2 * r + 2, 2 * r + 2);
    for (const bool on : {false, true}) {
        QPixmap& body = on ? m_onBody : m_offBody;
        body = QPixmap((sprite * ratio).toSize());
        body.setDevicePixelRatio(ratio);
        body.fill(Qt::transparent);
        QPainter bodyPainter(&body);
        bodyPainter.setRenderHint(QPainter::Antialiasing);
        bodyPainter.setPen(QPen(on ? kOnEdge : kOffEdge, 1));
        bodyPainter.setBrush(on ? kOnBody : kOffBody);
        bodyPainter.drawEllipse(QPointF(r + 1, r + 1), r, r);
        if (on) {
            // The hub the horn turns on; with it the horn needs no round cap, which is slow
            // to stroke.
            const qreal hub = std::max<qreal>(1, r * 0.14);
            bodyPainter.setPen(Qt::NoPen);
            bodyPainter.setBrush(kHorn);
            bodyPainter.drawEllipse(QPointF(r + 1, r + 1), hub, hub);
        }
    }
}

void CardView::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    ++m_paints;
    if (m_background.isNull())
        prepare();
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_background);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal r = m_layout.radius;
    const qreal hornLength = r * 0.95;
    painter.setPen(QPen(kHorn, std::max<qreal>(2, r * 0.28), Qt::SolidLine, Qt::FlatCap));
    for (int c = 0; c < card::kCards; ++c) {
        for (int s = 0; s < card::kServos; ++s) {
            const card::ServoState& servo = m_cards.servo(c, s);
            const QPointF centre = m_layout.centres[c][s];
            // The offset of r + 1 matches the margin prepare() leaves in the sprite; change both
            // together, or the bodies slip away from their horns.
            painter.drawPixmap(centre - QPointF(r + 1, r + 1), servo.on ? m_onBody : m_offBody);
            if (!servo.on)
                continue;
            // hornTip may give no point; the servo then shows its body and hub without a horn.
            if (const auto tip = card::hornTip(centre, hornLength, servo.position))
                painter.drawLine(centre, *tip);
        }
    }
    // Last, so that the bodies do not hide the numbers.
    painter.drawPixmap(0, 0, m_numbers);
}

// Relies on m_layout matching the present size. Squared distances avoid a root, and the edge
// counts as inside: at a radius of 10, an offset of (6, 8) gives 100 and is a hit.
std::optional<std::pair<int, int>> CardView::servoAt(const QPointF& at) const
{
    const qreal r = m_layout.radius;
    for (int c = 0; c < card::kCards; ++c) {
        for (int s = 0; s < card::kServos; ++s) {
            const QPointF d = at - m_layout.centres[c][s];
            if (QPointF::dotProduct(d, d) <= r * r)
                return std::pair{c, s};
        }
    }
    return std::nullopt;
}

QString CardView::servoText(int card, int servo) const
{
    const card::ServoState& state = m_cards.servo(card, servo);
    const QString which = common::servoWithName(
        m_names, card, servo, QStringLiteral("Carte %1, servo %2").arg(card).arg(servo));
    return state.on ? which + QStringLiteral(" : position %1").arg(state.position)
                    : which + QStringLiteral(" : éteint");
}

bool CardView::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    // No paint may have come since the size changed. Only the layout is computed here;
    // m_background stays null, so the next paint still runs prepare().
    if (m_background.isNull())
        m_layout = card::cardLayout(size());
    // Kept for refreshToolTip(), and emptied when the pointer is on no servo, which stops the
    // updates.
    m_pointed = servoAt(help->pos());
    if (m_pointed)
        QToolTip::showText(help->globalPos(), servoText(m_pointed->first, m_pointed->second), this);
    else
        QToolTip::hideText();
    // The event ends here; QWidget would otherwise handle the tooltip in its own way.
    return true;
}

void CardView::refreshToolTip()
{
    // The position told follows the frames while the pointer stays on the servo.
    if (!m_pointed || !QToolTip::isVisible())
        return;
    const QString text = servoText(m_pointed->first, m_pointed->second);
    // Showing it only when the text differs avoids needless work at each refresh. The tip moves to
    // where the pointer is now.
    if (QToolTip::text() != text)
        QToolTip::showText(QCursor::pos(), text, this);
}

} // namespace movaldo::app
