// SPDX-License-Identifier: GPL-3.0-or-later
// The notice of a settings file that cannot be read or written.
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
    notice(QStringLiteral("Les réglages (fichiers récents, port choisi) ne seront pas conservés : "
                          "le fichier %1 ne peut pas être écrit.")
               .arg(m_path.isEmpty() ? QStringLiteral("de réglages")
                                     : QDir::toNativeSeparators(m_path)));
}

void SettingsFile::noteUnreadable(const QString& why)
{
    notice(QStringLiteral("Le fichier de réglages %1 %2 : ni les fichiers récents, ni le port, ni "
                          "les noms et limites des servos n'en sont lus, et rien n'y sera "
                          "écrit.")
               .arg(QDir::toNativeSeparators(m_path), why));
}

void SettingsFile::notice(const QString& why)
{
    if (m_warned)
        return;
    m_warned = true;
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
