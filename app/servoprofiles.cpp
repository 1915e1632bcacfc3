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
    m_table = storage::readServoTable(m_settings.path());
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

void ServoProfiles::reload()
{
    watch();
    common::ServoTable read = storage::readServoTable(m_settings.path());
    if (read == m_table)
        return;
    m_table = std::move(read);
    Q_EMIT changed();
}

bool ServoProfiles::store(int card, int servo, const common::ServoProfile& profile)
{
    const bool written =
        m_settings.check(storage::writeServoProfile(m_settings.path(), card, servo, profile));
    if (m_table.profile(card, servo) != profile) {
        m_table.setProfile(card, servo, profile);
        Q_EMIT changed();
    }
    return written;
}

} // namespace movaldo::app
