// SPDX-License-Identifier: GPL-3.0-or-later
// Opens the Compile window from the main window's "Compile" button and gives it the program
// text and file name, nothing more of the main window.
#pragma once

#include "app/programsource.h"

#include <QObject>
#include <QPointer>

class QLineEdit;
class QPushButton;
class QWidget;

namespace movaldo::app {

class CompileWindow;
class ProgramView;

class CompileLauncher : public QObject, public ProgramSource {
    Q_OBJECT
public:
    // The Compile window is a child of `window`, so that it never outlives this source.
    CompileLauncher(QPushButton* Command14, const ProgramView& view, const QLineEdit* Text4,
                    QWidget* window);
    ~CompileLauncher() override;

    QString programText() const override;
    QString programFileName() const override;

    // Command14: loads the window if it is not loaded, then shows it and gives it the focus.
    void Command14_Click();
    // The open window, or null once its close box has discarded it.
    CompileWindow* window() const;

private:
    const ProgramView& m_view;
    const QLineEdit* m_Text4 = nullptr;
    QWidget* m_window = nullptr;
    QPointer<CompileWindow> m_compileWindow;
};

} // namespace movaldo::app
