// SPDX-License-Identifier: GPL-3.0-or-later
// save, Load, recent and the recent list.
#include "app/filewiring.h"

#include "app/filechooser.h"
#include "app/messagebox.h"
#include "app/portwiring.h"
#include "app/programview.h"
#include "app/settingsfile.h"
#include "common/colours.h"
#include "editor/editorstate.h"
#include "editor/proccount.h"
#include "panel/lamp.h"
#include "panel/typedtext.h"
#include "storage/moduleini.h"
#include "storage/programfile.h"
#include "storage/recentlist.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace movaldo::app {

FileWiring::FileWiring(const Form1Controls& controls, ProgramView& view,
                       editor::EditorState& editor, const PortChoice& ports, SettingsFile& settings,
                       QWidget* window)
    : QObject(window), m_Label9(controls.Label9), m_Text4(controls.Text4),
      m_Combo2(controls.Combo2), m_view(view), m_editor(editor), m_ports(ports),
      m_settings(settings), m_window(window)
{
    connect(controls.Command10, &QPushButton::clicked, this, &FileWiring::Command10_Click);
    connect(controls.Command11, &QPushButton::clicked, this, &FileWiring::Command11_Click);
    connect(controls.Command13, &QPushButton::clicked, this, &FileWiring::Command13_Click);
    // "recent" reads exactly what was typed: no completion, and Enter adds no fifth item.
    panel::keepTypedText(m_Combo2);
    addBrowseEntry(controls.Command11, [this] { browseLoad(); });
    addBrowseEntry(controls.Command10, [this] { browseSave(); });
    addBrowseEntry(m_Text4, [this] { browseName(); });
    if (QLineEdit* edit = m_Combo2->lineEdit())
        addBrowseEntry(edit, [this] { browseRecent(); });
}

void FileWiring::browseLoad()
{
    openFileChooser(m_window, m_Text4->text(), FileKind::Program, FileUse::Open,
                    [this](const QString& name) {
                        m_Text4->setText(name);
                        Command11_Click();
                    });
}

void FileWiring::browseSave()
{
    openFileChooser(m_window, m_Text4->text(), FileKind::Program, FileUse::Save,
                    [this](const QString& name) {
                        m_Text4->setText(name);
                        Command10_Click();
                    });
}

void FileWiring::browseName()
{
    openFileChooser(m_window, m_Text4->text(), FileKind::Program, FileUse::Open,
                    [this](const QString& name) { m_Text4->setText(name); });
}

void FileWiring::browseRecent()
{
    openFileChooser(m_window, m_Combo2->currentText(), FileKind::Program, FileUse::Open,
                    [this](const QString& name) {
                        m_Combo2->setEditText(name);
                        Command13_Click();
                    });
}

void FileWiring::showRecentNames(const std::array<QString, 4>& recent)
{
    m_Combo2->clear();
    // Slot 3 from "recent1" down to slot 0 from "recent4": each name returns to the slot
    // that save wrote it from, so the name dropped next is the same after a restart.
    for (int n = 0; n < 4; ++n) {
        SetStrRecent(3 - n, recent[n]);
        m_Combo2->addItem(recent[n]);
    }
    m_Combo2->setCurrentIndex(0);
}

void FileWiring::SetStrRecent(int Index, const QString& str)
{
    if (Index >= 0 && Index < 4)
        m_state.StrRecent[Index] = str;
}

void FileWiring::Command10_Click()
{
    const QString name = m_Text4->text();
    const QString text = m_view.text();
    // Written first: a save that fails changes nothing but says why.
    const storage::SaveResult saved = storage::saveProgramFile(name, text);
    if (!saved.ok) {
        showError(saved.message, false);
        return;
    }
    panel::setBackground(m_Label9, common::kGreen);
    m_editor.UndoText = text;
    Q_EMIT stored();
    updateRecentList(name);
}

void FileWiring::Command11_Click()
{
    panel::setBackground(m_Label9, common::kGreen);
    const QString name = m_Text4->text();
    const storage::LoadResult loaded = storage::loadProgramFile(name);
    if (!loaded.ok()) {
        panel::setBackground(m_Label9, common::kOrange);
        showError(loaded.message, false);
        return;
    }
    m_view.setText(loaded.text);
    m_editor.ProcCount = editor::procCountAfterLoad(loaded.text);
    Q_EMIT stored();
    updateRecentList(name);
}

void FileWiring::Command13_Click()
{
    const QString name = m_Combo2->currentText();
    m_Text4->setText(name);
    const storage::LoadResult loaded = storage::loadProgramFile(name);
    if (!loaded.ok()) {
        panel::setBackground(m_Label9, common::kOrange);
        showError(loaded.message, true);
        return;
    }
    m_view.setText(loaded.text);
    // Counted as Load counts: the next "call" must not reuse a procedure number of this text.
    m_editor.ProcCount = editor::procCountAfterLoad(loaded.text);
    Q_EMIT stored();
    panel::setBackground(m_Label9, common::kGreen);
}

void FileWiring::updateRecentList(const QString& name)
{
    // Against the file as it is now: names another window stored meanwhile stay, and the list
    // follows the file.
    const storage::RecentUpdate update =
        storage::recordRecentName(m_settings.path(), m_state.StrRecent, name, m_ports.ComChoice());
    if (!update.stored)
        m_settings.noteNotKept();
    if (!update.changed && update.slots == m_state.StrRecent)
        return;
    m_state.StrRecent = update.slots;
    m_Combo2->clear();
    m_Combo2->addItems(update.items);
    m_Combo2->setCurrentIndex(0);
}

void FileWiring::showError(const QString& text, bool greenAfter)
{
    // Modal for the window, but shown without a nested event loop.
    QMessageBox* box =
        openMessageBox(m_window, QStringLiteral("Erreur"), text, QStringLiteral("fileError"));
    if (greenAfter)
        connect(box, &QMessageBox::finished, this, &FileWiring::onErrorClosed);
}

void FileWiring::onErrorClosed()
{
    panel::setBackground(m_Label9, common::kGreen);
}

} // namespace movaldo::app
