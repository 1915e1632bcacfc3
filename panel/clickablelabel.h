// SPDX-License-Identifier: GPL-3.0-or-later
// A label that reports a click, as the panel's status labels and the presets need: by the
// mouse, or by Entrée or Espace once the Tab key has brought the focus to it (a dotted frame
// then shows which label has it).
#pragma once

#include <QLabel>

namespace movaldo::panel {

class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickableLabel(QWidget* parent = nullptr);

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace movaldo::panel
