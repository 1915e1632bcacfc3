// SPDX-License-Identifier: GPL-3.0-or-later
// The servos' names and limits of this machine as the window holds them: read from the
// settings file at start-up and again whenever another window's save changes the file.
#pragma once

#include "common/servoprofile.h"

#include <QObject>
#include <QString>

class QFileSystemWatcher;

namespace movaldo::app {

class SettingsFile;

class ServoProfiles : public QObject {
    Q_OBJECT
public:
    ServoProfiles(SettingsFile& settings, QObject* parent = nullptr);

    const common::ServoTable& table() const { return m_table; }
    // Stores one servo's profile (an empty one removes it). When the file could not be written
    // the settings file's notice says so and the table follows all the same; "" then and when
    // stored. When the file would not read back as that profile, nothing is written, the table
    // stays and the French reason is returned.
    QString store(int card, int servo, const common::ServoProfile& profile);
    // Reads the file again; `changed` when the table is not what it was.
    void reload();

Q_SIGNALS:
    void changed();

private:
    void watch();
    void read();

    SettingsFile& m_settings;
    common::ServoTable m_table;
    QFileSystemWatcher* m_watcher = nullptr;
};

} // namespace movaldo::app
