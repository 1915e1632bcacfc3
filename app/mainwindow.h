// SPDX-License-Identifier: GPL-3.0-or-later
// The main window Form1: its controls, start-up, Quit and the public operations that the
// subsystems call. Each subsystem's handling lives in its own wiring class.
#pragma once

#include "app/form1controls.h"
#include "app/framesender.h"
#include "app/windowenvironment.h"
#include "common/servonames.h"
#include "editor/editorstate.h"
#include "link/line.h"
#include "storage/atomicfile.h"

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
class MidiWiring;
class PortWiring;
class ProgramFindings;
class ProgramView;
class RecoveryWiring;
class RunWiring;
class ServoProfiles;
class SettingsFile;

class MainWindow : public QWidget, public FrameSender {
    Q_OBJECT
public:
    explicit MainWindow(const WindowEnvironment& environment, QWidget* parent = nullptr);
    ~MainWindow() override;

    Ui::Form1& ui() { return *m_ui; }
    const Form1Controls& controls() const { return m_controls; }
    link::Line& line() { return m_line; }
    SettingsFile& settingsFile() { return *m_settings; }
    panel::ServoPanel& servoPanel() { return *m_panel; }
    ProgramView& programView() { return *m_programView; }
    editor::EditorState& editorState() { return m_editorState; }
    FileWiring& fileWiring() { return *m_files; }
    PortWiring& portWiring() { return *m_ports; }
    EditorWiring& editorWiring() { return *m_editor; }
    RunWiring& runWiring() { return *m_run; }
    CompileLauncher& compileLauncher() { return *m_compile; }
    ProgramFindings& findings() { return *m_findings; }
    RecoveryWiring& recovery() { return *m_recovery; }
    CardWindowLauncher& cardWindows() { return *m_cardWindows; }
    ServoProfiles& servoProfiles() { return *m_servoProfiles; }
    MidiWiring& midiWiring() { return *m_midi; }

    // The public operations of the main window.
    bool PutPositionServo(int AdrCarte, int NumServo, int Position) override;
    void SetStrRecent(int Index, const QString& str);
    void SetCom(const QString& str);
    // Returns at once; `then` runs after at least tm ms, the window live all the while.
    void Delay(int tm, std::function<void()> then = {});

    // The program named on the command line: put into Text4 and loaded as Load does.
    void openProgram(const QString& name);
    // A signal asks the program to end: the unsaved work is kept as Quit keeps it, then the
    // event loop ends with 128 + the signal. Says why when the work could not be kept.
    storage::WriteOutcome endOnSignal(int signal);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setUpControls();
    void applyFonts();
    void LoadSettings();
    // The servos' names shown wherever the window tells a servo, as the settings now give them.
    void showServoNames();
    void Command1_Click();
    // « Nom et limites… » for servo i of the current card, offered by a right-click on
    // its number.
    void offerServoProfile(int i, const QPoint& at);
    void openServoProfile(int i);

    std::unique_ptr<Ui::Form1> m_ui;
    Form1Controls m_controls;
    link::Line& m_line;
    std::unique_ptr<SettingsFile> m_settings;
    // Goes before the box it watches.
    std::unique_ptr<ProgramView> m_programView;
    editor::EditorState m_editorState;
    // Children of the window, each wiring one subsystem.
    panel::ServoPanel* m_panel = nullptr;
    PortWiring* m_ports = nullptr;
    FileWiring* m_files = nullptr;
    EditorWiring* m_editor = nullptr;
    RunWiring* m_run = nullptr;
    CompileLauncher* m_compile = nullptr;
    ProgramFindings* m_findings = nullptr;
    RecoveryWiring* m_recovery = nullptr;
    CardWindowLauncher* m_cardWindows = nullptr;
    ServoProfiles* m_servoProfiles = nullptr;
    MidiWiring* m_midi = nullptr;
};

} // namespace movaldo::app
