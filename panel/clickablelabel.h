// SPDX-License-Identifier: GPL-3.0-or-later
// A label that reports a mouse click, as the panel's status labels and the presets need.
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
};

} // namespace movaldo::panel
