// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and closing the windows' message boxes.
#include "testing/messageboxes.h"

#include <algorithm>
#include <QAbstractButton>
#include <QApplication>

namespace movaldo::testing {

// Goes through the application's top-level widgets, notes what each visible message box says and
// clicks its OK button. The notes pile up in one list until they are cleared. The reading methods
// go through boxes(), which closes what is shown first, so their answers include boxes still open
// at the call.
qsizetype MessageBoxes::closeShown()
{
    qsizetype closed = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (!box || !box->isVisible() || box->property("closedByTest").toBool())
            continue;
        // The mark stays on the box, so one still visible at a later look is not noted twice.
        box->setProperty("closedByTest", true);
        m_boxes.append({box->windowTitle(), box->text(), box->buttons().size(), box->icon()});
        box->button(QMessageBox::Ok)->click();
        ++closed;
    }
    return closed;
}

const QList<MessageBoxes::Box>& MessageBoxes::boxes()
{
    closeShown();
    return m_boxes;
}

QStringList MessageBoxes::texts()
{
    QStringList texts;
    for (const Box& box : boxes())
        texts << box.text;
    return texts;
}

QStringList MessageBoxes::titles()
{
    QStringList titles;
    for (const Box& box : boxes())
        titles << box.title;
    return titles;
}

bool MessageBoxes::saw(const QString& part)
{
    // A case-sensitive search for part of a text, over earlier boxes too.
    const QStringList all = texts();
    return std::any_of(all.begin(), all.end(), [&](const QString& t) { return t.contains(part); });
}

} // namespace movaldo::testing
