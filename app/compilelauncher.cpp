// SPDX-License-Identifier: GPL-3.0-or-later
// Opening the Compile window.
#include "app/compilelauncher.h"

#include "app/compilewindow.h"
#include "app/mainwindow.h"
#include "app/programview.h"
#include "runner/runtables.h"
#include "ui_form1.h"

namespace movaldo::app {

CompileLauncher::CompileLauncher(MainWindow& window, QObject* parent)
    : QObject(parent), m_window(window)
{
    connect(m_window.ui().Command14, &QPushButton::clicked, this,
            &CompileLauncher::Command14_Click);
}

CompileLauncher::~CompileLauncher() = default;

CompileWindow* CompileLauncher::window() const
{
    return m_compileWindow;
}

QString CompileLauncher::programText() const
{
    return m_window.programView().text();
}

QString CompileLauncher::programFileName() const
{
    return m_window.ui().Text4->text();
}

void CompileLauncher::selectLine(int line)
{
    const runner::RunTables tables = runner::buildRunTables(programText());
    if (line < 1 || line > tables.RunLineCount)
        return;
    m_window.programView().setSelection(tables.selectionStart(line - 1),
                                        tables.selectionLength(line - 1));
    m_window.activateWindow();
}

link::Line* CompileLauncher::cardLine()
{
    return &m_window.serialLink();
}

void CompileLauncher::Command14_Click()
{
    if (!m_compileWindow) {
        // A window of its own, owned by the main window so that it never outlives this source;
        // its close box discards it and the next click loads it afresh.
        m_compileWindow = new CompileWindow(*this, &m_window);
        m_compileWindow->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_compileWindow->show();
    m_compileWindow->raise();
    m_compileWindow->activateWindow();
}

} // namespace movaldo::app
