// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's keys, wherever the focus stands in it: Ctrl+O chooses a program and
// loads it, Ctrl+S saves under the name shown, Ctrl+Maj+S chooses the name then saves, F5 RUN,
// Échap STOP, F9 Compile.
#pragma once

#include "app/form1controls.h"

#include <functional>

class QWidget;

namespace movaldo::app {

// `browseLoad` and `browseSave` open the file dialogs of Load and save.
void addShortcuts(const Form1Controls& controls, QWidget* window,
                  const std::function<void()>& browseLoad, const std::function<void()>& browseSave);

} // namespace movaldo::app
