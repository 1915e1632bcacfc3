// SPDX-License-Identifier: GPL-3.0-or-later
// Edit fields of combo boxes that keep the typed text.
#include "panel/typedtext.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace movaldo::panel {

namespace {

// Qt's combo box chooses the item that the text names when Enter is pressed in its edit field,
// and adds the text as an item when none does: Enter is taken here before it gets there.
class EnterKeeper : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void keepTypedText(QComboBox* combo)
{
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr);
    if (QLineEdit* edit = combo->lineEdit())
        edit->installEventFilter(new EnterKeeper(combo));
}

} // namespace movaldo::panel
