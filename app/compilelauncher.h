// SPDX-License-Identifier: GPL-3.0-or-later
// Opens the Compile window from the main window's "Compile" button and gives it the program
// text and file name, nothing more of the main window.
#pragma once

#include "app/programsource.h"

#include <QObject>
#include <QPointer>

namespace movaldo::app {

class CompileWindow;
class MainWindow;

class CompileLauncher : public QObject, public ProgramSource {
    Q_OBJECT
public:
    explicit CompileLauncher(MainWindow& window, QObject* parent = nullptr);
    ~CompileLauncher() override;

    QString programText() const override;
    QString programFileName() const override;
    void selectLine(int line) override;
    link::Line* cardLine() override;

    // Command14: loads the window if it is not loaded, then shows it and gives it the focus.
    void Command14_Click();
    // The open window, or null once its close box has discarded it.
    CompileWindow* window() const;

private:
    MainWindow& m_window;
    QPointer<CompileWindow> m_compileWindow;
};

} // namespace movaldo::app
