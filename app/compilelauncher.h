// SPDX-License-Identifier: GPL-3.0-or-later
// Opens the Compile window from the main window's "Compile" button and gives it the program
// text and file name, nothing more of the main window.
#pragma once

#include "app/programsource.h"
#include "simplifier/simplifier.h"

#include <QObject>
#include <QPointer>

class QLineEdit;
class QPushButton;
class QWidget;

namespace movaldo::link {
class Line;
}

namespace movaldo::app {

class CompileWindow;
class ProgramView;

class CompileLauncher : public QObject, public ProgramSource {
    Q_OBJECT
public:
    // The Compile window is a child of `window`, so that it never outlives this source.
    // `line`: where the chip preview plays its frames (none: it cannot play).
    CompileLauncher(QPushButton* Command14, ProgramView& view, const QLineEdit* Text4,
                    QWidget* window, link::Line* line = nullptr);
    ~CompileLauncher() override;

    QString programText() const override;
    QString programFileName() const override;
    void selectLine(int line) override;
    void fixLine(int line, const QString& from, const QString& to) override;
    void insertAfterLine(int line, const QString& from, const QStringList& lines) override;
    void openTake() override { Q_EMIT takeAsked(); }
    void madeLinesInserted(int firstLine, const simplifier::Track& track,
                           const QStringList& lines) override
    {
        Q_EMIT madeLinesKept(firstLine, track, lines);
    }
    link::Line* cardLine() override { return m_line; }
    runner::RunDriver* runDriver() override { return m_runDriver; }
    void setRunDriver(runner::RunDriver* driver) { m_runDriver = driver; }
    common::ServoTable servoTable() const override { return m_servoTable; }
    void setServoTable(const common::ServoTable& table) { m_servoTable = table; }
    QString settingsFileName() const override { return m_settingsFile; }
    void setSettingsFileName(const QString& file) { m_settingsFile = file; }
    ProgramFindings* findings() override { return m_findings; }
    void setFindings(ProgramFindings* findings) { m_findings = findings; }

    // Command14: loads the window if it is not loaded, then shows it and gives it the focus.
    void Command14_Click();
    // The open window, or null once its close box has discarded it.
    CompileWindow* window() const;

Q_SIGNALS:
    // Asked by a list of the Compile window or the preview; the editor does it.
    void lineFixAsked(int line, const QString& from, const QString& to);
    // Asked by the jaw window; the editor does it.
    void linesInsertAsked(int line, const QString& from, const QStringList& lines);
    // Asked by the preview; the take window does it.
    void takeAsked();
    // Lines made of a track went in; the take window keeps them to merge with.
    void madeLinesKept(int firstLine, const simplifier::Track& track, const QStringList& lines);

private:
    ProgramView& m_view;
    const QLineEdit* m_Text4 = nullptr;
    QWidget* m_window = nullptr;
    link::Line* m_line = nullptr;
    runner::RunDriver* m_runDriver = nullptr;
    common::ServoTable m_servoTable;
    QString m_settingsFile;
    ProgramFindings* m_findings = nullptr;
    QPointer<CompileWindow> m_compileWindow;
};

} // namespace movaldo::app
