// SPDX-License-Identifier: GPL-3.0-or-later
// The drawing of the eight simulated cards: each servo a body with its horn at the angle of
// its position (an off servo greyed, without horn), the card the panel drives highlighted.
#pragma once

#include "card/cardlayout.h"

#include <QPixmap>
#include <QWidget>

namespace movaldo::app {

class CardView : public QWidget {
    Q_OBJECT
public:
    explicit CardView(const card::CardBank& cards, QWidget* parent = nullptr);

    void setHighlightedCard(int card);
    int highlightedCard() const { return m_highlighted; }
    // Paints done so far (for the benchmark and the tests).
    qint64 paints() const { return m_paints; }

    QSize sizeHint() const override { return {560, 200}; }
    QSize minimumSizeHint() const override { return {280, 110}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void prepare();

    const card::CardBank& m_cards;
    int m_highlighted = 0;
    qint64 m_paints = 0;
    card::CardLayout m_layout;
    QPixmap m_background; // null when the size or the highlight changed
    QPixmap m_onBody;
    QPixmap m_offBody;
};

} // namespace movaldo::app
