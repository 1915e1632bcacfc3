// SPDX-License-Identifier: GPL-3.0-or-later
// What the main window is handed from outside: the line to the cards and the settings file.
#pragma once

#include <QString>

namespace movaldo::link {
class Line;
}

namespace movaldo::app {

struct WindowEnvironment {
    link::Line& line;     // must outlive the window
    QString settingsFile; // "" when no settings folder can be named
};

} // namespace movaldo::app
