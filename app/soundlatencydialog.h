// SPDX-License-Identifier: GPL-3.0-or-later
// « Latence du son »: how much later than the sound RUN sends the frames, in ms, kept in the
// settings file. Opened from the port label's menu.
#pragma once

#include <QDialog>

class QSpinBox;

namespace movaldo::app {

class SoundLatencyDialog : public QDialog {
    Q_OBJECT
public:
    SoundLatencyDialog(const QString& settingsFile, QWidget* parent);

    // OK: the value is written; a file that cannot be written is said in the dialog.
    void accept() override;

private:
    QString m_settingsFile;
    QSpinBox* m_latency = nullptr;
};

} // namespace movaldo::app
