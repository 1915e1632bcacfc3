// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/filewiring.h"

#include "app/mainwindow.h"
#include "app/messagebox.h"
#include "app/programview.h"
#include "common/colours.h"
#include "link/portnames.h"
#include "panel/lamp.h"
#include "storage/moduleini.h"
#include "storage/portmap.h"
#include "storage/programfile.h"
#include "storage/recentlist.h"
#include "storage/settings.h"
#include "ui_form1.h"

#include <algorithm>
#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QDir>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QSerialPortInfo>

namespace movaldo::app {

namespace {

// "call" numbers its procedures in 16 bits.
constexpr qsizetype kMaxProcCount = 32767;

} // namespace

FileWiring::FileWiring(MainWindow& window, QObject* parent)
    : QObject(parent), m_window(window), m_settingsFile(storage::settingsFilePath()),
      m_option1(new QButtonGroup(this))
{
    Ui::Form1& ui = m_window.ui();
    const std::array<QRadioButton*, 4> buttons{ui.Option1_0, ui.Option1_1, ui.Option1_2,
                                               ui.Option1_3};
    for (int i = 0; i < 4; ++i) {
        m_option1->addButton(buttons[i], i);
#ifndef Q_OS_WIN
        // A right click maps the button to a device; Windows names its ports itself.
        buttons[i]->installEventFilter(this);
#endif
    }
    connect(m_option1, &QButtonGroup::idClicked, this, &FileWiring::Option1_Click);
    connect(ui.Command10, &QPushButton::clicked, this, &FileWiring::Command10_Click);
    connect(ui.Command11, &QPushButton::clicked, this, &FileWiring::Command11_Click);
    connect(ui.Command13, &QPushButton::clicked, this, &FileWiring::Command13_Click);
    connect(&m_window.serialLink(), &link::Link::statusChanged, this, &FileWiring::updateComTips);
    updateComTips();
}

QString FileWiring::startUpDevice()
{
    return storage::portDevice(storage::settingsFilePath(), 1, link::defaultDeviceForPort(1));
}

QString FileWiring::deviceFor(int number) const
{
    return storage::portDevice(m_settingsFile, number, link::defaultDeviceForPort(number));
}

void FileWiring::LoadSettings()
{
    Ui::Form1& ui = m_window.ui();
    const storage::LoadedSettings loaded = storage::LoadSettings(m_settingsFile);
    if (!loaded.keepable)
        noteSettingsNotKept();
    ui.Combo2->clear();
    // Slot 3 from "recent1" down to slot 0 from "recent4": each name returns to the slot
    // that save wrote it from, so the name dropped next is the same after a restart.
    for (int n = 0; n < 4; ++n) {
        m_window.SetStrRecent(3 - n, loaded.recent[n]);
        ui.Combo2->addItem(loaded.recent[n]);
    }
    ui.Combo2->setCurrentIndex(0);
    m_window.SetCom(loaded.port);
    if (m_state.ComChoice == 0)
        followChoice(false);
}

void FileWiring::SetStrRecent(int Index, const QString& str)
{
    if (Index >= 0 && Index < 4)
        m_state.StrRecent[Index] = str;
}

void FileWiring::SetCom(const QString& str)
{
    // Exclusive buttons cannot all be cleared; lift the rule while clearing.
    m_option1->setExclusive(false);
    for (QAbstractButton* button : m_option1->buttons())
        button->setChecked(false);
    m_option1->setExclusive(true);
    if (const std::optional<int> n = storage::comNumber(str))
        selectOption(*n - 1);
}

void FileWiring::selectOption(int index)
{
    m_option1->button(index)->setChecked(true);
    // Selecting from code runs the click handling, as a click would, but keeps a port that is
    // already open on the right device.
    storeChoice();
    followChoice(false);
}

void FileWiring::Option1_Click(int Index)
{
    Q_UNUSED(Index); // the selected button is looked up instead
    storeChoice();
    // Every click opens the port anew: also the way to get a port back once it is plugged in.
    followChoice(true);
}

void FileWiring::storeChoice()
{
    for (int i = 0; i < 4; ++i) {
        if (m_option1->button(i)->isChecked())
            m_state.ComChoice = i + 1;
    }
    if (!storage::WriteIniKey(m_settingsFile, storage::kComSection.toString(),
                              storage::kComKey.toString(), storage::comValue(m_state.ComChoice)))
        noteSettingsNotKept();
}

void FileWiring::followChoice(bool reopen)
{
    link::Line& line = m_window.serialLink();
    const QString device = deviceFor(std::max(m_state.ComChoice, 1));
    // Without a click, a device already tried stays as it is: opening it again would only
    // repeat the same failure.
    if (reopen || line.deviceName() != device)
        line.open(device);
    updateComTips();
}

void FileWiring::updateComTips()
{
    Ui::Form1& ui = m_window.ui();
    const link::Line& line = m_window.serialLink();
    const std::array<QRadioButton*, 4> buttons{ui.Option1_0, ui.Option1_1, ui.Option1_2,
                                               ui.Option1_3};
    for (int i = 0; i < 4; ++i) {
        const QString device = deviceFor(i + 1);
        QString state = QStringLiteral("fermé");
        if (line.deviceName() == device && line.isOpen())
            state = QStringLiteral("ouvert");
        else if (line.deviceName() == device && line.state() == link::Line::State::Failed)
            state = QStringLiteral("ne s'ouvre pas");
        QString tip = QStringLiteral("Com%1 : %2, %3.").arg(i + 1).arg(device, state);
#ifndef Q_OS_WIN
        tip += QStringLiteral("\nClic droit : choisir le périphérique.");
#endif
        buttons[i]->setToolTip(tip);
    }
}

bool FileWiring::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ContextMenu) {
        const int index = m_option1->id(qobject_cast<QAbstractButton*>(watched));
        if (index >= 0) {
            showPortMenu(index + 1, static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void FileWiring::showPortMenu(int number, const QPoint& globalPos)
{
    auto* menu = new QMenu(&m_window);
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
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& port : ports) {
        const QString description =
            port.description().isEmpty() ? QString() : QStringLiteral(" — ") + port.description();
        addDevice(port.systemLocation() + description, port.systemLocation());
    }
    if (ports.isEmpty())
        menu->addAction(QStringLiteral("Aucun port série trouvé"))->setEnabled(false);
    menu->addSeparator();
    const QString fallback = link::defaultDeviceForPort(number);
    addDevice(QStringLiteral("Par défaut : %1").arg(fallback), fallback);
    QAction* other = menu->addAction(QStringLiteral("Autre périphérique…"));
    other->setProperty("comNumber", number);
    connect(menu, &QMenu::triggered, this, &FileWiring::onPortPicked);
    menu->popup(globalPos);
}

void FileWiring::onPortPicked(QAction* action)
{
    const int number = action->property("comNumber").toInt();
    if (number < 1)
        return;
    if (action->data().isValid())
        choosePortDevice(number, action->data().toString());
    else
        askOtherDevice(number);
}

void FileWiring::askOtherDevice(int number)
{
    m_otherDeviceFor = number;
    auto* dialog = new QInputDialog(&m_window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Port Com%1").arg(number));
    dialog->setLabelText(QStringLiteral("Périphérique du bouton Com%1 :").arg(number));
    dialog->setTextValue(deviceFor(number));
    connect(dialog, &QInputDialog::textValueSelected, this, &FileWiring::onOtherDevice);
    dialog->open();
}

void FileWiring::onOtherDevice(const QString& device)
{
    const QString trimmed = device.trimmed();
    if (m_otherDeviceFor >= 1 && !trimmed.isEmpty())
        choosePortDevice(m_otherDeviceFor, trimmed);
    m_otherDeviceFor = 0;
}

void FileWiring::choosePortDevice(int number, const QString& device)
{
    if (!storage::setPortDevice(m_settingsFile, number, device))
        noteSettingsNotKept();
    // The chosen button's port moves to the new device at once.
    if (std::max(m_state.ComChoice, 1) == number)
        m_window.serialLink().open(deviceFor(number));
    updateComTips();
}

void FileWiring::Command10_Click()
{
    Ui::Form1& ui = m_window.ui();
    const QString name = ui.Text4->text();
    const QString text = m_window.programView().text();
    // Written first: a save that fails changes nothing but says why.
    const storage::SaveResult saved = storage::saveProgramFile(name, text);
    if (!saved.ok) {
        showError(saved.message, false);
        return;
    }
    panel::setBackground(ui.Label9, common::kGreen);
    m_window.editorState().UndoText = text;
    updateRecentList(name);
}

void FileWiring::Command11_Click()
{
    Ui::Form1& ui = m_window.ui();
    panel::setBackground(ui.Label9, common::kGreen);
    const QString name = ui.Text4->text();
    const storage::LoadResult loaded = storage::loadProgramFile(name);
    if (!loaded.ok()) {
        panel::setBackground(ui.Label9, common::kOrange);
        showError(loaded.message, false);
        return;
    }
    m_window.programView().setText(loaded.text);
    m_window.editorState().ProcCount =
        int(std::min(storage::countProcCalls(loaded.text), kMaxProcCount));
    updateRecentList(name);
}

void FileWiring::Command13_Click()
{
    Ui::Form1& ui = m_window.ui();
    const QString name = ui.Combo2->currentText();
    ui.Text4->setText(name);
    const storage::LoadResult loaded = storage::loadProgramFile(name);
    if (!loaded.ok()) {
        panel::setBackground(ui.Label9, common::kOrange);
        showError(loaded.message, true);
        return;
    }
    m_window.programView().setText(loaded.text);
    // Counted as Load counts: the next "call" must not reuse a procedure number of this text.
    m_window.editorState().ProcCount =
        int(std::min(storage::countProcCalls(loaded.text), kMaxProcCount));
    panel::setBackground(ui.Label9, common::kGreen);
}

void FileWiring::updateRecentList(const QString& name)
{
    // Against the file as it is now: names another window stored meanwhile stay, and the list
    // follows the file.
    const storage::RecentUpdate update =
        storage::recordRecentName(m_settingsFile, m_state.StrRecent, name, m_state.ComChoice);
    if (!update.stored)
        noteSettingsNotKept();
    if (!update.changed && update.slots == m_state.StrRecent)
        return;
    m_state.StrRecent = update.slots;
    Ui::Form1& ui = m_window.ui();
    ui.Combo2->clear();
    ui.Combo2->addItems(update.items);
    ui.Combo2->setCurrentIndex(0);
}

void FileWiring::showError(const QString& text, bool greenAfter)
{
    // Modal for the window, but shown without a nested event loop.
    QMessageBox* box =
        openMessageBox(&m_window, QStringLiteral("Erreur"), text, QStringLiteral("fileError"));
    if (greenAfter)
        connect(box, &QMessageBox::finished, this, &FileWiring::onErrorClosed);
}

void FileWiring::onErrorClosed()
{
    panel::setBackground(m_window.ui().Label9, common::kGreen);
}

void FileWiring::noteSettingsNotKept()
{
    if (m_settingsWarned)
        return;
    m_settingsWarned = true;
    Ui::Form1& ui = m_window.ui();
    const QString why =
        QStringLiteral("Les réglages (fichiers récents, port choisi) ne seront pas conservés : le "
                       "fichier %1 ne peut pas être écrit.")
            .arg(m_settingsFile.isEmpty() ? QStringLiteral("de réglages")
                                          : QDir::toNativeSeparators(m_settingsFile));
    // Said once where the eye already looks, without stopping the user.
    ui.LMess->setText(QStringLiteral("Réglages perdus"));
    ui.LMess->setToolTip(why);
    ui.Combo2->setToolTip(why);
}

} // namespace movaldo::app
