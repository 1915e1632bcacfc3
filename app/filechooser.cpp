// SPDX-License-Identifier: GPL-3.0-or-later
// File dialogs for the name boxes.
#include "app/filechooser.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QTreeView>

#include <algorithm>

namespace movaldo::app {

// Opens Qt's file dialogs for the name boxes and adds the menu entry that leads to them. The entry
// runs a function of the caller's, which can open the chooser; the chooser sets folder, filter and
// mode, widens the dialog for French and returns without waiting. The chosen name arrives later
// through a callback, with native separators, and cancelling calls nothing. The widening finds the
// dialog's inner widgets by object name and skips those it does not find.
void fitForFrench(QFileDialog* dialog)
{
    // Room for the French column titles ("Dernière modification"), each shown whole.
    dialog->resize(std::max(dialog->width(), 840), std::max(dialog->height(), 460));
    if (auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = details->header();
        const QAbstractItemModel* model = details->model();
        for (int section = 0; model && section < header->count(); ++section) {
            const QString title = model->headerData(section, Qt::Horizontal).toString();
            // The type column also holds the file types' names ("document texte brut").
            const int needed =
                std::max(header->fontMetrics().horizontalAdvance(title) + 24,
                         section == 2 ? header->fontMetrics().averageCharWidth() * 22 : 0);
            // Columns only grow. A title 130 pixels wide needs 154; in column 2, with an average
            // character of 8 pixels, the minimum of 176 wins.
            if (header->sectionSize(section) < needed)
                header->resizeSection(section, needed);
        }
    }
    // The places on the left ("Ordinateur") whole too.
    if (auto* splitter = dialog->findChild<QSplitter*>(QStringLiteral("splitter")))
        splitter->setSizes({150, dialog->width() - 150});
}

QFileDialog* openFileChooser(QWidget* parent, const QString& currentName, FileKind kind,
                             FileUse use, std::function<void(const QString&)> chosen)
{
    const QString name = currentName.trimmed();
    const QFileInfo current(name);
    // A relative name is resolved against the working directory: "sub/a.hex" under /w gives
    // /w/sub. An empty name or a folder that does not exist falls back to the home directory.
    const QString folder = !name.isEmpty() && current.absoluteDir().exists()
                               ? current.absolutePath()
                               : QDir::homePath();
    auto* dialog = new QFileDialog(parent);
    dialog->setObjectName(QStringLiteral("fileChooser"));
    // The dialog deletes itself on closing, so the returned pointer must not be used after that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Qt's own dialog: the same everywhere, and French with Qt's translations.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setDirectory(folder);
    dialog->setNameFilter(kind == FileKind::Program ? QStringLiteral("Programmes (*.aut)")
                                                    : QStringLiteral("Fichiers HEX (*.hex *.HEX)"));
    if (use == FileUse::Save) {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setWindowTitle(QStringLiteral("Enregistrer sous"));
        if (!name.isEmpty())
            dialog->selectFile(current.fileName());
    } else {
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setWindowTitle(QStringLiteral("Ouvrir"));
    }
    // The callback is moved into the connection because it runs after this function has returned.
    // Whatever it captures by reference must live until then.
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [chosen = std::move(chosen)](const QString& file) {
                         chosen(QDir::toNativeSeparators(file));
                     });
    // Has to follow DontUseNativeDialog, as only Qt's own dialog has these widgets to adjust.
    fitForFrench(dialog);
    dialog->open();
    return dialog;
}

void addBrowseEntry(QWidget* control, std::function<void()> browse)
{
    // This policy replaces the control's own menu, so a line edit's standard entries are created
    // again below. Call this once per control: a second call would open a second menu.
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(control, &QWidget::customContextMenuRequested, control,
                     [control, browse = std::move(browse)](const QPoint& at) {
                         auto* edit = qobject_cast<QLineEdit*>(control);
                         QMenu* menu =
                             edit ? edit->createStandardContextMenu() : new QMenu(control);
                         menu->setObjectName(QStringLiteral("browseMenu"));
                         menu->setAttribute(Qt::WA_DeleteOnClose);
                         QAction* entry = new QAction(QStringLiteral("Parcourir…"), menu);
                         // On an empty menu value(0) is null, and insertAction() then appends.
                         menu->insertAction(menu->actions().value(0), entry);
                         // A button's menu holds this entry alone and gets no separator; in a line
                         // edit's menu one goes before the first standard entry.
                         if (menu->actions().size() > 1)
                             menu->insertSeparator(menu->actions().value(1));
                         QObject::connect(entry, &QAction::triggered, control, browse);
                         menu->popup(control->mapToGlobal(at));
                     });
}

} // namespace movaldo::app
