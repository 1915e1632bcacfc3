// SPDX-License-Identifier: GPL-3.0-or-later
// The notice of a settings file that cannot be written.
#include "app/settingsfile.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>

namespace movaldo::app {

SettingsFile::SettingsFile(QString path, QLabel* LMess, QComboBox* Combo2)
    : m_path(std::move(path)), m_LMess(LMess), m_Combo2(Combo2)
{
}

void SettingsFile::noteNotKept()
{
    if (m_warned)
        return;
    m_warned = true;
    const QString why =
        QStringLiteral("Les réglages (fichiers récents, port choisi) ne seront pas conservés : le "
                       "fichier %1 ne peut pas être écrit.")
            .arg(m_path.isEmpty() ? QStringLiteral("de réglages")
                                  : QDir::toNativeSeparators(m_path));
    // Said once where the eye already looks, without stopping the user.
    m_LMess->setText(QStringLiteral("Réglages perdus"));
    m_LMess->setToolTip(why);
    m_Combo2->setToolTip(why);
}

bool SettingsFile::check(bool written)
{
    if (!written)
        noteNotKept();
    return written;
}

} // namespace movaldo::app
