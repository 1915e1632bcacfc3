// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/messagebox.h"

#include <QMessageBox>

namespace movaldo::app {

namespace {

// Shared by both openers, which then differ only in modality and in how they show the box.
QMessageBox* makeBox(QWidget* parent, const QString& title, const QString& text,
                     const QString& objectName)
{
    auto* box = new QMessageBox(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
    box->setObjectName(objectName);
    // Closing the box deletes it, so a caller must not use the returned pointer after that.
    box->setAttribute(Qt::WA_DeleteOnClose);
    return box;
}

} // namespace

QMessageBox* openMessageBox(QWidget* parent, const QString& title, const QString& text,
                            const QString& objectName)
{
    QMessageBox* box = makeBox(parent, title, text, objectName);
    box->setWindowModality(Qt::WindowModal);
    box->open();
    return box;
}

QMessageBox* openNoticeBox(QWidget* parent, const QString& title, const QString& text,
                           const QString& objectName)
{
    QMessageBox* box = makeBox(parent, title, text, objectName);
    // Set before show(), because a modality changed on a visible window has no effect until it is
    // hidden and shown again.
    box->setWindowModality(Qt::NonModal);
    box->show();
    return box;
}

} // namespace movaldo::app
