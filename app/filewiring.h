// SPDX-License-Identifier: GPL-3.0-or-later
// The window side of program files: save, Load and recent with the file lamp Label9, and the
// recent list Combo2 with the names it keeps in the settings file.
#pragma once

#include "app/form1controls.h"

#include <array>
#include <QObject>
#include <QString>

class QLineEdit;
class QWidget;

namespace movaldo::editor {
struct EditorState;
}

namespace movaldo::app {

class PortChoice;
class ProgramView;
class SettingsFile;

// The main-window state that the file commands own.
struct FileState {
    std::array<QString, 4> StrRecent; // slot 0 newest
};

class FileWiring : public QObject {
    Q_OBJECT
public:
    // `window` parents the message boxes.
    FileWiring(const Form1Controls& controls, ProgramView& view, editor::EditorState& editor,
               const PortChoice& ports, SettingsFile& settings, QWidget* window);

    const FileState& state() const { return m_state; }

    // The settings loader's part: the values of "recent1".."recent4" into StrRecent and Combo2.
    void showRecentNames(const std::array<QString, 4>& recent);
    void SetStrRecent(int Index, const QString& str);

    // The handlers, public so that tests can call them as a click would.
    void Command10_Click(); // save
    void Command11_Click(); // Load
    void Command13_Click(); // recent

    // "Parcourir…": the file dialog, then the name in Text4 (or Combo2) and the command run as
    // if the name had been typed. Ctrl+O and Ctrl+Maj+S open the first two.
    void browseLoad();
    void browseSave();
    void browseName();   // Text4: the name only
    void browseRecent(); // Combo2: the name, then "recent"

Q_SIGNALS:
    // The editor's text is now what the named file holds (saved, loaded or recent).
    void stored();

private:
    void updateRecentList(const QString& name);
    void showError(const QString& text, bool greenAfter);
    void onErrorClosed();

    QLabel* m_Label9 = nullptr;
    QLineEdit* m_Text4 = nullptr;
    QComboBox* m_Combo2 = nullptr;
    ProgramView& m_view;
    editor::EditorState& m_editor;
    const PortChoice& m_ports;
    SettingsFile& m_settings;
    QWidget* m_window = nullptr;
    FileState m_state;
};

} // namespace movaldo::app
