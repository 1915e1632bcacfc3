// SPDX-License-Identifier: GPL-3.0-or-later
// The standard file dialog for a name box, and the "Parcourir…" entry of a control's right-click
// menu that opens it. The dialog opens without a nested event loop.
#pragma once

#include <functional>
#include <QString>

class QFileDialog;
class QWidget;

namespace movaldo::app {

enum class FileKind { Program, Hex };
enum class FileUse { Open, Save };

// The dialog in the folder of `currentName` (the user's home folder when it names none), with
// the filter "Programmes (*.aut)" or "Fichiers HEX (*.hex *.HEX)"; `chosen` gets the name picked.
// objectName "fileChooser", so that tests find it.
QFileDialog* openFileChooser(QWidget* parent, const QString& currentName, FileKind kind,
                             FileUse use, std::function<void(const QString&)> chosen);

// A right click on `control` shows a menu with "Parcourir…" (for a text box, on top of its own
// editing menu), which runs `browse`.
// Qt's own file dialog sized for its French texts: every column title and place name whole.
void fitForFrench(QFileDialog* dialog);

void addBrowseEntry(QWidget* control, std::function<void()> browse);

} // namespace movaldo::app
