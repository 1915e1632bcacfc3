// SPDX-License-Identifier: GPL-3.0-or-later
// The recovery file on the window's side.
#include "app/recoverywiring.h"

#include "app/programview.h"
#include "common/colours.h"
#include "panel/lamp.h"
#include "storage/recoveryfile.h"

#include <QLabel>
#include <QMessageBox>

namespace movaldo::app {

RecoveryWiring::RecoveryWiring(ProgramView& view, QLabel* Label9, const QString& settingsFile,
                               QWidget* window)
    : QObject(window), m_view(view), m_Label9(Label9), m_window(window),
      m_settingsFile(settingsFile), m_slot(storage::RecoverySlot::claimFree(settingsFile)),
      m_path(m_slot ? m_slot->path() : QString())
{
    m_stored = m_view.text();
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &RecoveryWiring::writeIfChanged);
    if (!m_path.isEmpty())
        m_timer.start();
}

void RecoveryWiring::markStored()
{
    m_stored = m_view.text();
    if (!m_written.isNull() && storage::removeRecoveryFile(m_path))
        m_written = QString();
}

void RecoveryWiring::writeIfChanged()
{
    const QString text = m_view.text();
    if (text == m_stored || text == m_written)
        return;
    if (storage::writeRecoveryFile(m_path, text))
        m_written = text;
}

void RecoveryWiring::keepUnsaved()
{
    if (m_path.isEmpty())
        return;
    const QString text = m_view.text();
    if (text == m_stored) {
        // Saved since: a file kept earlier would offer old work.
        if (!m_written.isNull())
            storage::removeRecoveryFile(m_path);
        return;
    }
    storage::writeRecoveryFile(m_path, text);
}

void RecoveryWiring::offerKept()
{
    if (m_path.isEmpty())
        return;
    std::optional<QString> kept = storage::readRecoveryFile(m_path);
    if (!kept) {
        // None of its own: the work of a window that ended while another was open.
        m_kept = storage::RecoverySlot::claimKept(m_settingsFile);
        if (m_kept)
            kept = storage::readRecoveryFile(m_kept->path());
        if (!kept) {
            m_kept.reset();
            return;
        }
    }
    m_offered = *kept;
    auto* box = new QMessageBox(
        QMessageBox::NoIcon, QStringLiteral("Programme non enregistré"),
        QStringLiteral("Un programme non enregistré a été gardé à la dernière fermeture de "
                       "Movaldo. Le remettre dans l'éditeur ?\n\nNon : il est effacé."),
        QMessageBox::Yes | QMessageBox::No, m_window);
    box->setObjectName(QStringLiteral("recoveryOffer"));
    box->setDefaultButton(QMessageBox::Yes);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    connect(box, &QMessageBox::finished, this, &RecoveryWiring::onOfferClosed);
    box->open();
}

void RecoveryWiring::onOfferClosed(int button)
{
    const std::unique_ptr<storage::RecoverySlot> kept = std::move(m_kept);
    if (button == QMessageBox::Yes) {
        m_view.setText(m_offered);
        panel::setBackground(m_Label9, common::kRed);
        // Kept on disk until it is saved: the timer's next write would only write it again.
        // Another window's text moves into this one's file, never lost on the way.
        if (!kept) {
            m_written = m_offered;
        } else if (storage::writeRecoveryFile(m_path, m_offered)) {
            m_written = m_offered;
            storage::removeRecoveryFile(kept->path());
        }
        return;
    }
    storage::removeRecoveryFile(kept ? kept->path() : m_path);
    if (!kept)
        m_written = QString();
}

} // namespace movaldo::app
