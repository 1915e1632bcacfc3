// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's keys: Ctrl+S save, Ctrl+O Load, F5 RUN, Échap STOP, F9 Compile. Each
// presses its button as a click would, wherever the focus stands in the window.
#pragma once

#include "app/form1controls.h"

class QWidget;

namespace movaldo::app {

void addShortcuts(const Form1Controls& controls, QWidget* window);

} // namespace movaldo::app
