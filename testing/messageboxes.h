// SPDX-License-Identifier: GPL-3.0-or-later
// The message boxes the windows show without a nested event loop, read and closed with OK
// whenever the test looks at them.
#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>

namespace movaldo::testing {

class MessageBoxes {
public:
    struct Box {
        QString title;
        QString text;
        qsizetype buttons = 0;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
    };

    // Notes and closes every box shown now; returns how many there were.
    qsizetype closeShown();

    // What the boxes shown so far said, those shown now included.
    const QList<Box>& boxes();
    QStringList texts();
    QStringList titles();
    bool saw(const QString& part);
    void clear() { m_boxes.clear(); }

private:
    QList<Box> m_boxes;
};

} // namespace movaldo::testing
