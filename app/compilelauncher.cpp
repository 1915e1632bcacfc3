// SPDX-License-Identifier: GPL-3.0-or-later
// Opening the Compile window.
#include "app/compilelauncher.h"

#include "app/compilewindow.h"
#include "app/programview.h"
#include "runner/runtables.h"

#include <QLineEdit>
#include <QPushButton>

namespace movaldo::app {

CompileLauncher::CompileLauncher(QPushButton* Command14, ProgramView& view, const QLineEdit* Text4,
                                 QWidget* window, link::Line* line)
    : QObject(window), m_view(view), m_Text4(Text4), m_window(window), m_line(line)
{
    connect(Command14, &QPushButton::clicked, this, &CompileLauncher::Command14_Click);
}

CompileLauncher::~CompileLauncher() = default;

CompileWindow* CompileLauncher::window() const
{
    return m_compileWindow;
}

QString CompileLauncher::programText() const
{
    return m_view.text();
}

QString CompileLauncher::programFileName() const
{
    return m_Text4->text();
}

void CompileLauncher::selectLine(int line)
{
    const runner::RunTables tables = runner::buildRunTables(m_view.text());
    if (line < 1 || line > tables.RunLineCount)
        return;
    m_view.setSelection(tables.selectionStart(line - 1), tables.selectionLength(line - 1));
    m_window->activateWindow();
}

void CompileLauncher::fixLine(int line, const QString& from, const QString& to)
{
    Q_EMIT lineFixAsked(line, from, to);
}

void CompileLauncher::insertAfterLine(int line, const QString& from, const QStringList& lines)
{
    Q_EMIT linesInsertAsked(line, from, lines);
}

void CompileLauncher::Command14_Click()
{
    if (!m_compileWindow) {
        // A window of its own, owned by the main window so that it never outlives this source;
        // its close box discards it and the next click loads it afresh.
        m_compileWindow = new CompileWindow(*this, m_window);
        m_compileWindow->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_compileWindow->show();
    m_compileWindow->raise();
    m_compileWindow->activateWindow();
}

} // namespace movaldo::app
