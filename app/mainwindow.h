// SPDX-License-Identifier: GPL-3.0-or-later
// The main window Form1: its controls, start-up, Quit and the public operations that the
// subsystems call. Each subsystem's handling lives in its own wiring class.
#pragma once

#include "editor/editorstate.h"
#include "link/switchingline.h"

#include <functional>
#include <memory>
#include <QWidget>

namespace Ui {
class Form1;
}

namespace movaldo::panel {
class ServoPanel;
}

namespace movaldo::app {

class CardWindowLauncher;
class CompileLauncher;
class EditorWiring;
class FileWiring;
class ProgramView;
class RunWiring;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    Ui::Form1& ui() { return *m_ui; }
    link::SwitchingLine& serialLink() { return m_link; }
    panel::ServoPanel& servoPanel() { return *m_panel; }
    ProgramView& programView() { return *m_programView; }
    editor::EditorState& editorState() { return m_editorState; }
    FileWiring& fileWiring() { return *m_files; }
    EditorWiring& editorWiring() { return *m_editor; }
    RunWiring& runWiring() { return *m_run; }
    CompileLauncher& compileLauncher() { return *m_compile; }
    CardWindowLauncher& cardWindows() { return *m_cardWindows; }

    // The public operations of the main window.
    // Sends one command frame; false (and nothing sent) when a value lies outside 0..255.
    bool PutPositionServo(int AdrCarte, int NumServo, int Position);
    void Text1_Click();
    void SetStrRecent(int Index, const QString& str);
    void SetCom(const QString& str);
    // Returns at once; `then` runs after at least tm ms, the window live all the while.
    void Delay(int tm, std::function<void()> then = {});

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void applyFonts();
    void showLinkStatus();
    void Command1_Click();

    Ui::Form1* m_ui = nullptr;
    link::SwitchingLine m_link;
    panel::ServoPanel* m_panel = nullptr;
    ProgramView* m_programView = nullptr;
    editor::EditorState m_editorState;
    // wiring: editor, runner, files, compiler (each subsystem adds its member here)
    FileWiring* m_files = nullptr;
    EditorWiring* m_editor = nullptr;
    RunWiring* m_run = nullptr;
    CompileLauncher* m_compile = nullptr;
    CardWindowLauncher* m_cardWindows = nullptr;
};

} // namespace movaldo::app
