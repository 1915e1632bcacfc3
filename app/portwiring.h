// SPDX-License-Identifier: GPL-3.0-or-later
// The Com1-Com4 buttons Option1 that choose the port, their right-click menu that maps a
// button to a device, and the line's state in LPort.
#pragma once

#include "app/form1controls.h"

#include <QObject>
#include <QString>

class QAction;
class QButtonGroup;
class QLabel;
class QWidget;

namespace movaldo::link {
class Line;
}

namespace movaldo::app {

class SettingsFile;

// What the file commands need of the port choice: they store it beside the recent names.
class PortChoice {
public:
    virtual ~PortChoice() = default;
    virtual int ComChoice() const = 0; // 0: no port chosen; 1..4: Com1..Com4
};

class PortWiring : public QObject, public PortChoice {
    Q_OBJECT
public:
    // `window` parents the menu and the device dialog; the adapters that Com1 may stand for
    // are looked for under `systemRoot` (see link::presentAdapters).
    PortWiring(const Form1Controls& controls, link::Line& line, SettingsFile& settings,
               const QString& systemRoot, QWidget* window);

    int ComChoice() const override { return m_ComChoice; }
    // The device that Com button `number` (1..4) opens.
    QString deviceFor(int number) const;

    // A device that the line keeps, whatever the stored choice, until a Com button is
    // clicked; "" for none. Nothing of it goes into the settings file.
    void setSessionDevice(const QString& device) { m_sessionDevice = device; }
    // Start-up opens the line first: on the device of Com1 (or on the session's device).
    void openAtStartUp();
    // Applies a stored port value: the buttons cleared, then the one it names selected.
    void SetCom(const QString& str);
    // After the settings loader: with no port chosen, the line stays on Com1's device.
    void followStoredChoice();

    // The handlers, public so that tests can call them as a click would.
    void Option1_Click(int Index);
    // What picking a device in a Com button's right-click menu does.
    void choosePortDevice(int number, const QString& device);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void selectOption(int index);
    void storeChoice();
    void followChoice(bool reopen);
    void showLineState();
    void showPortMenu(int number, const QPoint& globalPos);
    void onPortPicked(QAction* action);
    void askOtherDevice(int number);
    void onOtherDevice(const QString& device);

    std::array<QRadioButton*, 4> m_Option1{};
    QLabel* m_LPort = nullptr;
    link::Line& m_line;
    SettingsFile& m_settings;
    QWidget* m_window = nullptr;
    QButtonGroup* m_group = nullptr;
    int m_ComChoice = 0;
    int m_otherDeviceFor = 0;
    QString m_sessionDevice;
    QString m_systemRoot;
};

} // namespace movaldo::app
