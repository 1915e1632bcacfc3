// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file the window was handed, and the one notice when it cannot be read or
// written: said in LMess and on Combo2 without stopping the user.
#pragma once

#include <QString>

class QComboBox;
class QLabel;

namespace movaldo::app {

class SettingsFile {
public:
    SettingsFile(QString path, QLabel* LMess, QComboBox* Combo2);

    const QString& path() const { return m_path; }
    // False once a write has failed or the file was found unwritable.
    bool kept() const { return !m_warned; }
    // Says once that the recent names and the port choice will not be kept.
    void noteNotKept();
    // Notes it when `written` is false; returns `written`.
    bool check(bool written);
    // Says once that the file is there but cannot be read; `why` follows its name ("fait plus
    // de 4 Mo"). Nothing of it is read, and nothing will be kept.
    void noteUnreadable(const QString& why);

private:
    void notice(const QString& why);

    QString m_path;
    QLabel* m_LMess = nullptr;
    QComboBox* m_Combo2 = nullptr;
    bool m_warned = false;
};

} // namespace movaldo::app
