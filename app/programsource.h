// SPDX-License-Identifier: GPL-3.0-or-later
// What the Compile window may read of the main window: the program text and its file name.
#pragma once

#include <QString>

namespace movaldo::app {

class ProgramSource {
public:
    virtual ~ProgramSource() = default;
    virtual QString programText() const = 0;     // the editor's text, lines ended by CR LF
    virtual QString programFileName() const = 0; // the file name box of the main window
};

} // namespace movaldo::app
