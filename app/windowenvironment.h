// SPDX-License-Identifier: GPL-3.0-or-later
// What the main window is handed from outside: the line to the cards, the settings file and
// a device chosen on the command line.
#pragma once

#include <QString>

namespace movaldo::link {
class Line;
}

namespace movaldo::app {

struct WindowEnvironment {
    link::Line& line;     // must outlive the window
    QString settingsFile; // "" when no settings folder can be named
    // The device the line uses until the window closes, whatever the Com buttons say;
    // "": the Com button the settings choose.
    QString device = {};
    // Where the USB-serial adapters' device nodes are looked for (<root>/dev): "/", or a
    // folder of a test's own.
    QString systemRoot = QStringLiteral("/");
};

} // namespace movaldo::app
