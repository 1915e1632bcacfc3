// SPDX-License-Identifier: GPL-3.0-or-later
// movaldo's command line as a value: a program to open in the window and the line to use
// until the window closes.
#pragma once

#include "cli/commandline.h"

#include <QString>
#include <QStringList>
#include <variant>

namespace movaldo::cli {

inline const QString kWindowProgram = QStringLiteral("movaldo");

struct WindowOptions {
    Request request = Request::Run;
    QString program; // a program file to load as Load does; "": the window's own start
    QString port;    // the device for this session; "": the Com button the settings choose
    friend bool operator==(const WindowOptions&, const WindowOptions&) = default;
};

// `arguments` without the program's own name, and without the toolkit's own options.
std::variant<WindowOptions, UsageError> parseWindowOptions(const QStringList& arguments);

// True when an argument may be an option of the toolkit ("-style", "-platform"), which only
// the toolkit can take off the command line before it is parsed.
bool mayHoldToolkitOptions(const QStringList& arguments);

QString windowHelpText();

} // namespace movaldo::cli
