// SPDX-License-Identifier: GPL-3.0-or-later
// File dialogs for the name boxes.
#include "app/filechooser.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>

namespace movaldo::app {

QFileDialog* openFileChooser(QWidget* parent, const QString& currentName, FileKind kind,
                             FileUse use, std::function<void(const QString&)> chosen)
{
    const QString name = currentName.trimmed();
    const QFileInfo current(name);
    const QString folder = !name.isEmpty() && current.absoluteDir().exists()
                               ? current.absolutePath()
                               : QDir::homePath();
    auto* dialog = new QFileDialog(parent);
    dialog->setObjectName(QStringLiteral("fileChooser"));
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
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [chosen = std::move(chosen)](const QString& file) {
                         chosen(QDir::toNativeSeparators(file));
                     });
    dialog->open();
    return dialog;
}

void addBrowseEntry(QWidget* control, std::function<void()> browse)
{
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(control, &QWidget::customContextMenuRequested, control,
                     [control, browse = std::move(browse)](const QPoint& at) {
                         auto* edit = qobject_cast<QLineEdit*>(control);
                         QMenu* menu =
                             edit ? edit->createStandardContextMenu() : new QMenu(control);
                         menu->setObjectName(QStringLiteral("browseMenu"));
                         menu->setAttribute(Qt::WA_DeleteOnClose);
                         QAction* entry = new QAction(QStringLiteral("Parcourir…"), menu);
                         menu->insertAction(menu->actions().value(0), entry);
                         if (menu->actions().size() > 1)
                             menu->insertSeparator(menu->actions().value(1));
                         QObject::connect(entry, &QAction::triggered, control, browse);
                         menu->popup(control->mapToGlobal(at));
                     });
}

} // namespace movaldo::app
