// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/soundlatencydialog.h"

#include "storage/soundlatency.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace movaldo::app {

// Shows one spin box with the sound latency in ms, read from the settings file when the dialog is
// built. Ok leads to accept(), which writes the value back to that same file and closes the dialog
// only once the write has succeeded; Cancel closes it with nothing written.
SoundLatencyDialog::SoundLatencyDialog(const QString& settingsFile, QWidget* parent)
    : QDialog(parent), m_settingsFile(settingsFile)
{
    setWindowTitle(QStringLiteral("Latence du son"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral(
        "Les trames partent d'autant plus tard que le son (positif : une enceinte Bluetooth, "
        "un amplificateur qui retarde ; négatif : plus tôt). Prise au prochain RUN."));
    text->setWordWrap(true);
    layout->addWidget(text);
    m_latency = new QSpinBox(this);
    m_latency->setObjectName(QStringLiteral("SoundLatency"));
    // The range is set before the value: a spin box starts at 0 to 99, so a negative latency set
    // first would turn into 0.
    m_latency->setRange(int(storage::kMinSoundLatencyMs), int(storage::kMaxSoundLatencyMs));
    m_latency->setSuffix(QStringLiteral(" ms"));
    m_latency->setValue(int(storage::readSoundLatency(settingsFile)));
    layout->addWidget(m_latency);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &SoundLatencyDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SoundLatencyDialog::reject);
    layout->addWidget(buttons);
}

void SoundLatencyDialog::accept()
{
    // A failed write returns before QDialog::accept(), so the dialog stays open with the value
    // still entered and Ok can be pressed again.
    if (!storage::writeSoundLatency(m_settingsFile, m_latency->value())) {
        setWindowTitle(QStringLiteral("Latence du son — le fichier de réglages ne peut pas "
                                      "être écrit"));
        return;
    }
    QDialog::accept();
}

} // namespace movaldo::app
