// SPDX-License-Identifier: GPL-3.0-or-later
// The window side of files and settings: save, Load and recent with the file lamp, the recent
// list Combo2, the start-up settings loader, and the Com1-Com4 buttons that choose the port.
#pragma once

#include <array>
#include <QObject>
#include <QString>

class QAction;
class QButtonGroup;

namespace movaldo::app {

class MainWindow;

// The main-window state that files and settings own.
struct FileState {
    std::array<QString, 4> StrRecent; // slot 0 newest
    int ComChoice = 0;                // 0: no port chosen; 1..4: Com1..Com4
};

class FileWiring : public QObject {
    Q_OBJECT
public:
    explicit FileWiring(MainWindow& window, QObject* parent = nullptr);

    // The device that Com1 stands for, opened at start-up before the settings are loaded.
    static QString startUpDevice();

    QString settingsFile() const { return m_settingsFile; }
    const FileState& state() const { return m_state; }
    // The device that Com button `number` (1..4) opens.
    QString deviceFor(int number) const;
    // False once a write of the settings file has failed or it was found unwritable.
    bool settingsKept() const { return !m_settingsWarned; }

    // Start-up step 9: the recent names into StrRecent and Combo2, the port into SetCom, and
    // the link on the chosen port (Com1 when none).
    void LoadSettings();
    void SetStrRecent(int Index, const QString& str);
    void SetCom(const QString& str);

    // The handlers, public so that tests can call them as a click would.
    void Option1_Click(int Index);
    void Command10_Click(); // save
    void Command11_Click(); // Load
    void Command13_Click(); // recent
    // What picking a device in a Com button's right-click menu does.
    void choosePortDevice(int number, const QString& device);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void selectOption(int index);
    void storeChoice();
    void followChoice(bool reopen);
    void updateComTips();
    void showPortMenu(int number, const QPoint& globalPos);
    void onPortPicked(QAction* action);
    void askOtherDevice(int number);
    void onOtherDevice(const QString& device);
    void updateRecentList(const QString& name);
    void showError(const QString& text, bool greenAfter);
    void onErrorClosed();
    void noteSettingsNotKept();

    MainWindow& m_window;
    QString m_settingsFile;
    FileState m_state;
    QButtonGroup* m_option1 = nullptr;
    int m_otherDeviceFor = 0;
    bool m_settingsWarned = false;
};

} // namespace movaldo::app
