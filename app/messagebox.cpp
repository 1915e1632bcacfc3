// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/messagebox.h"

#include <QMessageBox>

namespace movaldo::app {

// Configures a heap-allocated box, then shows it and hands it back while it is still open.
QMessageBox* openMessageBox(QWidget* parent, const QString& title, const QString& text,
                            const QString& objectName)
{
    auto* box = new QMessageBox(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
    box->setObjectName(objectName);
    // Closing frees the box, so a caller must not use the returned pointer after that.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
    return box;
}

} // namespace movaldo::app
