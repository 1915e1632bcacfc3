// SPDX-License-Identifier: GPL-3.0-or-later
// The Com buttons and the line's state.
#include "app/portwiring.h"

#include "app/settingsfile.h"
#include "common/colours.h"
#include "link/line.h"
#include "link/portnames.h"
#include "link/portstatus.h"
#include "panel/lamp.h"
#include "storage/moduleini.h"
#include "storage/portmap.h"
#include "storage/settings.h"

#include <algorithm>
#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QSerialPortInfo>

namespace movaldo::app {

namespace {

#ifdef Q_OS_WIN
// Windows names its ports itself: no mapping to other devices.
constexpr bool kMappable = false;
#else
constexpr bool kMappable = true;
#endif

} // namespace

PortWiring::PortWiring(const Form1Controls& controls, link::Line& line, SettingsFile& settings,
                       const QString& systemRoot, QWidget* window)
    : QObject(window), m_Option1(controls.Option1), m_LPort(controls.LPort), m_line(line),
      m_settings(settings), m_window(window), m_group(new QButtonGroup(this)),
      m_systemRoot(systemRoot)
{
    for (int i = 0; i < 4; ++i) {
        m_group->addButton(m_Option1[i], i);
        // A right click maps the button to a device (on Windows: to the simulated card or
        // back to its own port).
        m_Option1[i]->installEventFilter(this);
    }
    connect(m_group, &QButtonGroup::idClicked, this, &PortWiring::Option1_Click);
    connect(&m_line, &link::Line::statusChanged, this, &PortWiring::showLineState);
    showLineState();
}

QString PortWiring::deviceFor(int number) const
{
    return storage::portDevice(m_settings.path(), number,
                               link::defaultDeviceNow(number, m_systemRoot));
}

void PortWiring::openAtStartUp()
{
    m_line.open(m_sessionDevice.isEmpty() ? deviceFor(1) : m_sessionDevice);
    showLineState();
}

void PortWiring::SetCom(const QString& str)
{
    // Exclusive buttons cannot all be cleared; lift the rule while clearing.
    m_group->setExclusive(false);
    for (QAbstractButton* button : m_group->buttons())
        button->setChecked(false);
    m_group->setExclusive(true);
    if (const std::optional<int> number = storage::comNumber(str))
        selectOption(*number - 1);
}

void PortWiring::followStoredChoice()
{
    if (m_ComChoice == 0)
        followChoice(false);
}

void PortWiring::selectOption(int index)
{
    m_group->button(index)->setChecked(true);
    // Selecting from code runs the click handling, as a click would, but keeps a port that is
    // already open on the right device.
    storeChoice();
    followChoice(false);
}

void PortWiring::Option1_Click(int Index)
{
    Q_UNUSED(Index); // the selected button is looked up instead
    // The user's choice now: the line follows the buttons again.
    m_sessionDevice.clear();
    storeChoice();
    // Every click opens the port anew: also the way to get a port back once it is plugged in.
    followChoice(true);
}

void PortWiring::storeChoice()
{
    for (int i = 0; i < 4; ++i) {
        if (m_group->button(i)->isChecked())
            m_ComChoice = i + 1;
    }
    m_settings.check(storage::WriteIniKey(m_settings.path(), storage::kComSection.toString(),
                                          storage::kComKey.toString(),
                                          storage::comValue(m_ComChoice)));
}

void PortWiring::followChoice(bool reopen)
{
    // Only a click takes the line off the command line's device.
    if (!reopen && !m_sessionDevice.isEmpty()) {
        showLineState();
        return;
    }
    const QString device = deviceFor(std::max(m_ComChoice, 1));
    // Without a click, a device already tried stays as it is: opening it again would only
    // repeat the same failure.
    if (reopen || m_line.deviceName() != device)
        m_line.open(device);
    showLineState();
}

void PortWiring::showLineState()
{
    m_LPort->setText(m_line.shortStatus());
    m_LPort->setToolTip(m_line.statusText());
    const std::uint32_t colour = !m_line.isOpen()       ? common::kLightRed
                                 : m_line.isSimulated() ? common::kLightBlue
                                                        : common::kGreen;
    panel::setBackground(m_LPort, colour);
    for (int i = 0; i < 4; ++i)
        m_Option1[i]->setToolTip(link::comButtonTip(i + 1, deviceFor(i + 1), m_line, kMappable));
}

bool PortWiring::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ContextMenu) {
        const int index = m_group->id(qobject_cast<QAbstractButton*>(watched));
        if (index >= 0) {
            showPortMenu(index + 1, static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void PortWiring::showPortMenu(int number, const QPoint& globalPos)
{
    auto* menu = new QMenu(m_window);
    menu->setObjectName(QStringLiteral("portMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QString current = deviceFor(number);
    const auto addDevice = [&](const QString& text, const QString& device) {
        QAction* action = menu->addAction(text);
        action->setData(device);
        action->setProperty("comNumber", number);
        action->setCheckable(true);
        action->setChecked(device == current);
    };
    if (kMappable) {
        // The system's full list, slow on a machine with many ttys: only when asked for.
        const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
        for (const QSerialPortInfo& port : ports) {
            const QString description = port.description().isEmpty()
                                            ? QString()
                                            : QStringLiteral(" — ") + port.description();
            addDevice(port.systemLocation() + description, port.systemLocation());
        }
        if (ports.isEmpty())
            menu->addAction(QStringLiteral("Aucun port série trouvé"))->setEnabled(false);
        menu->addSeparator();
    }
    addDevice(QStringLiteral("Carte simulée"), link::kSimulationDevice);
    const QString fallback = link::defaultDeviceNow(number, m_systemRoot);
    const QString fallbackText =
        fallback == link::kSimulationDevice ? QStringLiteral("Carte simulée") : fallback;
    addDevice(QStringLiteral("Par défaut : %1").arg(fallbackText), fallback);
    if (kMappable) {
        QAction* other = menu->addAction(QStringLiteral("Autre périphérique…"));
        other->setProperty("comNumber", number);
    }
    connect(menu, &QMenu::triggered, this, &PortWiring::onPortPicked);
    menu->popup(globalPos);
}

void PortWiring::onPortPicked(QAction* action)
{
    const int number = action->property("comNumber").toInt();
    if (number < 1)
        return;
    if (action->data().isValid())
        choosePortDevice(number, action->data().toString());
    else
        askOtherDevice(number);
}

void PortWiring::askOtherDevice(int number)
{
    m_otherDeviceFor = number;
    auto* dialog = new QInputDialog(m_window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Port Com%1").arg(number));
    dialog->setLabelText(QStringLiteral("Périphérique du bouton Com%1 :").arg(number));
    dialog->setTextValue(deviceFor(number));
    connect(dialog, &QInputDialog::textValueSelected, this, &PortWiring::onOtherDevice);
    dialog->open();
}

void PortWiring::onOtherDevice(const QString& device)
{
    const QString trimmed = device.trimmed();
    if (m_otherDeviceFor >= 1 && !trimmed.isEmpty())
        choosePortDevice(m_otherDeviceFor, trimmed);
    m_otherDeviceFor = 0;
}

void PortWiring::choosePortDevice(int number, const QString& device)
{
    m_settings.check(storage::setPortDevice(m_settings.path(), number, device));
    // The chosen button's port moves to the new device at once (the command line's device
    // stays until a button is clicked).
    if (m_sessionDevice.isEmpty() && std::max(m_ComChoice, 1) == number)
        m_line.open(deviceFor(number));
    showLineState();
}

} // namespace movaldo::app
