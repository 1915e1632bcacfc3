// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/keyboardshortcuts.h"

#include <QPushButton>
#include <QShortcut>

namespace movaldo::app {

// Gives the window one shortcut per key from two tables: the first presses existing buttons, the
// second calls the given functions. Call it once per window: a key bound twice becomes ambiguous
// and activates neither shortcut.
void addShortcuts(const Form1Controls& controls, QWidget* window,
                  const std::function<void()>& browseLoad, const std::function<void()>& browseSave)
{
    const std::pair<QKeySequence, QPushButton*> keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_S), controls.Command10}, // save
        {QKeySequence(Qt::Key_F5), controls.Command8},            // RUN
        {QKeySequence(Qt::Key_Escape), controls.Command9},        // STOP
        {QKeySequence(Qt::Key_F9), controls.Command14},           // Compile
    };
    for (const auto& [key, button] : keys) {
        // Not the button's own shortcut: that would take the focus from the editor.
        auto* shortcut = new QShortcut(key, window);
        // Going through click() keeps the button's state in charge: while it is disabled, its key
        // does nothing.
        QObject::connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
    }
    const std::pair<QKeySequence, std::function<void()>> dialogs[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_O), browseLoad},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), browseSave},
    };
    for (const auto& [key, browse] : dialogs) {
        auto* shortcut = new QShortcut(key, window);
        // The connection holds its own copy of the function, so the caller's may be destroyed
        // after this returns.
        QObject::connect(shortcut, &QShortcut::activated, window, browse);
    }
}

} // namespace movaldo::app
