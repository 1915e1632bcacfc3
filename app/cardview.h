// SPDX-License-Identifier: GPL-3.0-or-later
// The drawing of the eight simulated cards: the cards in use (a frame reached them, a servo
// has a name, the panel drives them, or a click asked for them) drawn whole, each servo a body
// with its horn at the angle of its position and that position beside it (an off servo
// greyed, without horn), its number and its name; the others as small tiles. The card the
// panel drives is highlighted; the pointer on a servo tells its position.
#pragma once

#include "card/cardlayout.h"
#include "common/servonames.h"

#include <array>
#include <optional>
#include <QPixmap>
#include <QStaticText>
#include <QWidget>
#include <utility>

namespace movaldo::app {

class CardView : public QWidget {
    Q_OBJECT
public:
    explicit CardView(const card::CardBank& cards, QWidget* parent = nullptr);

    void setHighlightedCard(int card);
    // The names drawn under the servos and told by the pointer.
    void setServoNames(const common::ServoTable& names);
    int highlightedCard() const { return m_highlighted; }
    // Paints done so far (for the benchmark and the tests).
    qint64 paints() const { return m_paints; }

    // The card and servo drawn at `at`, if any; what the pointer there is told.
    std::optional<std::pair<int, int>> servoAt(const QPointF& at) const;
    QString servoText(int card, int servo) const;
    // servoText() and how to name the servo and set its limits.
    QString toolTipText(int card, int servo) const;
    // The cards drawn whole at the last paint.
    const card::CardsInUse& cardsInUse() const { return m_inUse; }
    const card::CardLayout& layout() const { return m_layout; }
    // Brings the text shown for the servo under the pointer up to date.
    void refreshToolTip();

    QSize sizeHint() const override { return {560, 200}; }
    QSize minimumSizeHint() const override { return {280, 110}; }

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void prepare();
    card::CardsInUse cardsToDraw() const;

    const card::CardBank& m_cards;
    int m_highlighted = 0;
    common::ServoTable m_names;
    qint64 m_paints = 0;
    card::CardLayout m_layout;
    QPixmap m_background; // null when the size or the highlight changed
    QPixmap m_onBody;
    QPixmap m_offBody;
    QPixmap m_numbers;                            // the servo numbers, transparent elsewhere
    card::CardsInUse m_inUse{};                   // what m_layout was made for
    card::CardsInUse m_asked{};                   // tiles a click asked to see whole
    card::CardsInUse m_named{};                   // cards with a named servo
    std::array<QStaticText, 256> m_valueTexts;    // a position's text, laid out once
    std::optional<std::pair<int, int>> m_pointed; // the servo whose position is told
};

} // namespace movaldo::app
