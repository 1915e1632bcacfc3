// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/servoprofiles.h"

#include "app/settingsfile.h"
#include "storage/servosettings.h"

#include <QFileInfo>
#include <QFileSystemWatcher>

namespace movaldo::app {

ServoProfiles::ServoProfiles(SettingsFile& settings, QObject* parent)
    : QObject(parent), m_settings(settings), m_watcher(new QFileSystemWatcher(this))
{
    read();
    // A save replaces the file whole (a new file renamed over it): the folder tells of it
    // when the file's own watch is gone with the old one.
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &ServoProfiles::reload);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &ServoProfiles::reload);
    watch();
}

void ServoProfiles::watch()
{
    const QString& path = m_settings.path();
    if (path.isEmpty())
        return;
    const QString folder = QFileInfo(path).absolutePath();
    if (!m_watcher->directories().contains(folder) && QFileInfo(folder).isDir())
        m_watcher->addPath(folder);
    if (!m_watcher->files().contains(path) && QFileInfo(path).isFile())
        m_watcher->addPath(path);
}

void ServoProfiles::read()
{
    storage::ServoSettingsRead read = storage::readServoSettings(m_settings.path());
    // A file that is there but cannot be read is no file without limits: said once.
    if (!read.unreadable.isEmpty())
        m_settings.noteUnreadable(read.unreadable);
    m_table = std::move(read.table);
}

void ServoProfiles::reload()
{
    watch();
    const common::ServoTable before = m_table;
    read();
    if (m_table != before)
        Q_EMIT changed();
}

QString ServoProfiles::store(int card, int servo, const common::ServoProfile& profile)
{
    const common::ServoTable before = m_table;
    switch (storage::writeServoProfile(m_settings.path(), card, servo, profile)) {
    case storage::ServoWrite::Written:
        // What the file now says, its other faults with it.
        read();
        break;
    case storage::ServoWrite::NotWritten:
        m_settings.check(false);
        m_table.setProfile(card, servo, profile);
        break;
    case storage::ServoWrite::NotReadBack:
        return QStringLiteral("Ce réglage ne peut pas être écrit tel quel dans le fichier de "
                              "réglages : il n'y serait pas relu. Rien n'est changé.");
    }
    if (m_table != before)
        Q_EMIT changed();
    return QString();
}

} // namespace movaldo::app
