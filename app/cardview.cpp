// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cardview.h"

#include "card/cardbank.h"
#include "card/cardlayout.h"
#include "common/colours.h"

#include <cmath>
#include <QCursor>
#include <QHelpEvent>
#include <QMouseEvent>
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

// The name on as many lines as the room holds (one or two): cut at the blank that lets the
// first part fit, the rest shortened if it must be.
QString nameLines(const QString& name, const QFontMetricsF& metrics, qreal width, int lines)
{
    if (lines < 2 || metrics.horizontalAdvance(name) <= width)
        return metrics.elidedText(name, Qt::ElideRight, width);
    for (qsizetype blank = name.lastIndexOf(u' '); blank > 0;
         blank = name.lastIndexOf(u' ', blank - 1)) {
        const QString first = name.first(blank);
        if (metrics.horizontalAdvance(first) <= width)
            return first + u'\n' +
                   metrics.elidedText(name.sliced(blank + 1), Qt::ElideRight, width);
    }
    return metrics.elidedText(name, Qt::ElideRight, width);
}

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
    for (int c = 0; c < card::kCards; ++c) {
        m_named[c] = false;
        for (int s = 0; s < card::kServos; ++s)
            m_named[c] = m_named[c] || !m_names.name(c, s).isEmpty();
    }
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

card::CardsInUse CardView::cardsToDraw() const
{
    card::CardsInUse inUse{};
    for (int c = 0; c < card::kCards; ++c)
        inUse[c] = c == m_highlighted || m_asked[c] || m_named[c] || m_cards.reached(c);
    return inUse;
}

void CardView::prepare()
{
    // What does not move between paints is drawn once: the cards with their titles and
    // names, the servo numbers, and the two looks of a servo's body. A paint then only places
    // the bodies, their horns and their positions.
    const qreal ratio = devicePixelRatioF();
    const QFontMetricsF metrics(font());
    m_inUse = cardsToDraw();
    m_layout = card::cardLayout(
        size(), m_inUse,
        {metrics.horizontalAdvance(QStringLiteral("255")) + 1, std::ceil(metrics.height())},
        m_named);
    m_numbers = QPixmap(size() * ratio);
    m_numbers.setDevicePixelRatio(ratio);
    m_numbers.fill(Qt::transparent);
    m_background = QPixmap(size() * ratio);
    m_background.setDevicePixelRatio(ratio);
    QPainter painter(&m_background);
    painter.fillRect(rect(), palette().window());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font());
    for (int c = 0; c < card::kCards; ++c) {
        const bool highlighted = c == m_highlighted;
        painter.setPen(highlighted ? QPen(fromBgr(common::kOrange), 2) : QPen(kOffEdge, 1));
        painter.setBrush(highlighted ? kHighlightFill : kCardFill);
        painter.drawRoundedRect(m_layout.cards[c].adjusted(1, 1, -1, -1), 4, 4);
        painter.setPen(palette().color(m_layout.whole[c] ? QPalette::Active : QPalette::Disabled,
                                       QPalette::WindowText));
        const QRectF title = m_layout.titles[c];
        painter.drawText(title, Qt::AlignCenter,
                         metrics.elidedText(QStringLiteral("Carte %1").arg(c), Qt::ElideRight,
                                            title.width() - 2));
    }
    const qreal r = m_layout.radius;
    // Each servo's number in the lower half of its body, where the horn never turns; drawn
    // over the bodies from a layer of its own.
    {
        QPainter numbers(&m_numbers);
        QFont numberFont = font();
        // Large enough to read, never larger than the window's texts call for.
        numberFont.setPixelSize(
            std::clamp(int(r * 0.75), 7, std::max(7, int(QFontMetricsF(font()).height() * 1.2))));
        numbers.setFont(numberFont);
        numbers.setPen(palette().color(QPalette::WindowText));
        for (int c = 0; c < card::kCards; ++c) {
            for (int s = 0; s < card::kServos && m_layout.whole[c]; ++s) {
                const QPointF centre = m_layout.centres[c][s];
                numbers.drawText(QRectF(centre.x() - r, centre.y() + r * 0.1, 2 * r, r * 0.85),
                                 Qt::AlignCenter, QString::number(s));
            }
        }
    }
    // A servo's name under its body, in the window's own font, cut to its room.
    painter.setPen(palette().color(QPalette::WindowText));
    for (int c = 0; c < card::kCards; ++c) {
        for (int s = 0; s < card::kServos && m_layout.whole[c]; ++s) {
            const QString name = m_names.name(c, s);
            const QRectF box = m_layout.names[c][s];
            if (name.isEmpty() || box.height() <= 0)
                continue;
            painter.drawText(
                box, Qt::AlignHCenter | Qt::AlignTop,
                nameLines(name, metrics, box.width(), int(box.height() / metrics.height() + 0.01)));
        }
    }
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
    // A card that a frame reaches for the first time is drawn whole from now on.
    if (m_background.isNull() || cardsToDraw() != m_inUse)
        prepare();
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_background);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal r = m_layout.radius;
    const qreal hornLength = r * 0.95;
    painter.setPen(QPen(kHorn, std::max<qreal>(2, r * 0.28), Qt::SolidLine, Qt::FlatCap));
    for (int c = 0; c < card::kCards; ++c) {
        for (int s = 0; s < card::kServos && m_layout.whole[c]; ++s) {
            const card::ServoState& servo = m_cards.servo(c, s);
            const QPointF centre = m_layout.centres[c][s];
            painter.drawPixmap(centre - QPointF(r + 1, r + 1), servo.on ? m_onBody : m_offBody);
            if (!servo.on)
                continue;
            if (const auto tip = card::hornTip(centre, hornLength, servo.position))
                painter.drawLine(centre, *tip);
        }
    }
    painter.drawPixmap(0, 0, m_numbers);
    // Each position on beside its servo, as text laid out once per value.
    if (!m_layout.showsValues)
        return;
    painter.setFont(font());
    painter.setPen(kHorn);
    for (int c = 0; c < card::kCards; ++c) {
        for (int s = 0; s < card::kServos && m_layout.whole[c]; ++s) {
            const card::ServoState& servo = m_cards.servo(c, s);
            if (!servo.on)
                continue;
            QStaticText& text = m_valueTexts[std::size_t(servo.position & 0xFF)];
            if (text.text().isEmpty()) {
                text.setText(QString::number(servo.position));
                text.setTextFormat(Qt::PlainText);
                text.prepare(QTransform(), font());
            }
            const QRectF box = m_layout.values[c][s];
            painter.drawStaticText(QPointF(box.left(), box.bottom() - text.size().height()), text);
        }
    }
}

std::optional<std::pair<int, int>> CardView::servoAt(const QPointF& at) const
{
    const qreal r = m_layout.radius;
    for (int c = 0; c < card::kCards; ++c) {
        for (int s = 0; s < card::kServos && m_layout.whole[c]; ++s) {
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

QString CardView::toolTipText(int card, int servo) const
{
    // The panel names the servos of the card it drives: which card, then where to click.
    return servoText(card, servo) +
           QStringLiteral("\nNom et limites : carte %1 dans « Adresse de la carte », puis clic "
                          "droit sur le numéro ou l'état du servo %2 dans la fenêtre principale")
               .arg(card)
               .arg(servo);
}

bool CardView::event(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    if (m_background.isNull() || cardsToDraw() != m_inUse)
        prepare();
    m_pointed = servoAt(help->pos());
    if (m_pointed) {
        QToolTip::showText(help->globalPos(), toolTipText(m_pointed->first, m_pointed->second),
                           this);
        return true;
    }
    for (int c = 0; c < card::kCards; ++c) {
        if (!m_layout.whole[c] && m_layout.cards[c].contains(help->pos())) {
            QToolTip::showText(help->globalPos(),
                               QStringLiteral("Carte %1 : aucune trame reçue ; un clic la "
                                              "montre en entier")
                                   .arg(c),
                               this);
            return true;
        }
    }
    QToolTip::hideText();
    return true;
}

void CardView::mousePressEvent(QMouseEvent* event)
{
    // A card not in use is shown whole on request.
    for (int c = 0; c < card::kCards; ++c) {
        if (!m_layout.whole[c] && m_layout.cards[c].contains(event->position())) {
            m_asked[c] = true;
            update();
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

void CardView::refreshToolTip()
{
    // The position told follows the frames while the pointer stays on the servo.
    if (!m_pointed || !QToolTip::isVisible())
        return;
    const QString text = toolTipText(m_pointed->first, m_pointed->second);
    if (QToolTip::text() != text)
        QToolTip::showText(QCursor::pos(), text, this);
}

} // namespace movaldo::app
