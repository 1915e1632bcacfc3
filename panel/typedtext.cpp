// SPDX-License-Identifier: GPL-3.0-or-later
// Edit fields of combo boxes that keep the typed text.
#include "panel/typedtext.h"

#include <QComboBox>
#include <QLineEdit>

namespace movaldo::panel {

void keepTypedText(QComboBox* combo)
{
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr);
    // When editing finishes (Enter, or the focus leaving the field for any other control),
    // Qt's combo box chooses the item that the text names, as if it had been picked from the
    // list, and adds the text as an item when none does. It no longer hears the field finish;
    // what the field shows as it is typed (editTextChanged) still comes.
    if (QLineEdit* edit = combo->lineEdit()) {
        QObject::disconnect(edit, &QLineEdit::returnPressed, combo, nullptr);
        QObject::disconnect(edit, &QLineEdit::editingFinished, combo, nullptr);
    }
}

} // namespace movaldo::panel
