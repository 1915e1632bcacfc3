// SPDX-License-Identifier: GPL-3.0-or-later
// The system's message box: modal for its window, one OK button, no icon, opened without a
// nested event loop.
#pragma once

#include <QString>

class QMessageBox;
class QWidget;

namespace movaldo::app {

// Opens the box and returns at once; it deletes itself once closed (connect to its
// `finished` signal to go on then). `objectName` lets tests find it.
QMessageBox* openMessageBox(QWidget* parent, const QString& title, const QString& text,
                            const QString& objectName);

// The same box, but the window stays usable while it shows (a run goes on, STOP answers).
QMessageBox* openNoticeBox(QWidget* parent, const QString& title, const QString& text,
                           const QString& objectName);

} // namespace movaldo::app
