// SPDX-License-Identifier: GPL-3.0-or-later
// The recovery file on the window's side.
#include "app/recoverywiring.h"

#include "app/helperplace.h"
#include "app/programview.h"
#include "common/colours.h"
#include "panel/lamp.h"
#include "storage/recoveryfile.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace movaldo::app {

namespace {

const QString kTitle = QStringLiteral("Programme non enregistré");

QString noSlotReason()
{
    return QStringLiteral("Aucune place de récupération n'a pu être réservée (dossiers en lecture "
                          "seule, ou trop de fenêtres Movaldo ouvertes).");
}

// Which program's work it is and from when, as far as the file says.
QString offerText(const storage::KeptWork& work)
{
    QString text =
        work.keptAt.isValid()
            ? QStringLiteral("Un programme non enregistré a été gardé le %1.")
                  .arg(work.keptAt.toLocalTime().toString(QStringLiteral("dd/MM/yyyy 'à' HH:mm")))
            : QStringLiteral("Un programme non enregistré a été gardé à la dernière "
                             "fermeture de Movaldo.");
    if (!work.name.isEmpty())
        text += QStringLiteral("\nProgramme : ") + QDir::toNativeSeparators(work.name);
    return text + QStringLiteral("\n\nLe remettre dans l'éditeur ?\n\nNon : il est effacé.");
}

} // namespace

RecoveryWiring::RecoveryWiring(ProgramView& view, QLabel* Label9, QLineEdit* Text4, QLabel* LMess,
                               const QString& settingsFile, QWidget* window)
    : QObject(window), m_view(view), m_Label9(Label9), m_Text4(Text4), m_LMess(LMess),
      m_window(window), m_settingsFile(settingsFile),
      m_slot(storage::RecoverySlot::claimFree(settingsFile)),
      m_path(m_slot ? m_slot->path() : QString())
{
    m_stored = m_view.text();
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &RecoveryWiring::writeIfChanged);
    if (!m_path.isEmpty())
        m_timer.start();
    else
        noteNotKept(noSlotReason());
}

void RecoveryWiring::noteNotKept(const QString& why)
{
    // Said where the settings notice is, without stopping the user; that one stays if shown.
    const QString tip =
        QStringLiteral("Le programme non enregistré ne sera pas gardé à la fermeture. ") + why;
    if (m_LMess->text().isEmpty())
        m_LMess->setText(QStringLiteral("Sans récupération"));
    m_LMess->setToolTip(m_LMess->toolTip().isEmpty() ? tip : m_LMess->toolTip() + u'\n' + tip);
    m_Label9->setToolTip(tip);
}

storage::KeptWork RecoveryWiring::current() const
{
    return {.text = m_view.text(), .name = m_Text4->text(), .keptAt = QDateTime::currentDateTime()};
}

void RecoveryWiring::markStored()
{
    m_stored = m_view.text();
    if (m_hasWritten && storage::removeRecoveryFile(m_path))
        m_hasWritten = false;
}

void RecoveryWiring::writeIfChanged()
{
    const storage::KeptWork work = current();
    if (work.text == m_stored ||
        (m_hasWritten && work.text == m_written.text && work.name == m_written.name))
        return;
    if (storage::writeRecoveryFile(m_path, work).ok) {
        m_written = work;
        m_hasWritten = true;
    }
}

storage::WriteOutcome RecoveryWiring::keepUnsaved()
{
    const storage::KeptWork work = current();
    if (work.text == m_stored) {
        // Saved since: a file kept earlier would offer old work.
        if (m_hasWritten && storage::removeRecoveryFile(m_path))
            m_hasWritten = false;
        return {.ok = true, .reason = {}};
    }
    if (m_path.isEmpty())
        return {.ok = false, .reason = noSlotReason()};
    storage::WriteOutcome written = storage::writeRecoveryFile(m_path, work);
    if (written.ok) {
        m_written = work;
        m_hasWritten = true;
    } else {
        written.reason = QStringLiteral("Le fichier %1 ne peut pas être écrit : %2")
                             .arg(QDir::toNativeSeparators(m_path), written.reason);
    }
    return written;
}

bool RecoveryWiring::keepBeforeEnd()
{
    if (m_lossBox) {
        m_lossBox->raise();
        return false;
    }
    const storage::WriteOutcome kept = keepUnsaved();
    if (kept.ok)
        return true;
    auto* box = new QMessageBox(
        QMessageBox::NoIcon, kTitle,
        QStringLiteral("Le programme non enregistré ne peut pas être gardé pour le prochain "
                       "démarrage.\n%1\n\nEnregistrez-le avec « save », ou quittez sans le "
                       "garder.")
            .arg(kept.reason),
        QMessageBox::NoButton, m_window);
    box->setObjectName(QStringLiteral("recoveryLoss"));
    QPushButton* quit =
        box->addButton(QStringLiteral("Quitter quand même"), QMessageBox::DestructiveRole);
    quit->setObjectName(QStringLiteral("endAnyway"));
    QPushButton* back = box->addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole);
    box->setDefaultButton(back);
    box->setEscapeButton(back);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    connect(box, &QMessageBox::buttonClicked, this, [this, quit](QAbstractButton* clicked) {
        if (clicked == quit)
            Q_EMIT endAnyway();
    });
    m_lossBox = box;
    box->open();
    return false;
}

void RecoveryWiring::offerKept()
{
    if (m_path.isEmpty())
        return;
    std::optional<storage::KeptWork> kept = storage::readRecoveryFile(m_path);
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
    auto* box = new QMessageBox(QMessageBox::NoIcon, kTitle, offerText(m_offered),
                                QMessageBox::Yes | QMessageBox::No, m_window);
    box->setObjectName(QStringLiteral("recoveryOffer"));
    box->setDefaultButton(QMessageBox::Yes);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    connect(box, &QMessageBox::finished, this, &RecoveryWiring::onOfferClosed);
    // Over the main window once the window manager has put it where it stays (and the card
    // window has made room beside it), not at the screen's corner where it stood before.
    whenPlacedByWindowManager(*m_window, box, [this, box = QPointer<QMessageBox>(box)] {
        QTimer::singleShot(0, this, [box] {
            if (box)
                box->open();
        });
    });
}

void RecoveryWiring::onOfferClosed(int button)
{
    const std::unique_ptr<storage::RecoverySlot> kept = std::move(m_kept);
    if (button == QMessageBox::Yes) {
        m_view.setText(m_offered.text);
        // The name too, so that "save" writes it where it belongs, not over the default file.
        if (!m_offered.name.isEmpty())
            m_Text4->setText(m_offered.name);
        panel::setBackground(m_Label9, common::kRed);
        // Kept on disk until it is saved: the timer's next write would only write it again.
        // Another window's text moves into this one's file, never lost on the way.
        if (!kept) {
            m_written = m_offered;
            m_hasWritten = true;
        } else if (storage::writeRecoveryFile(m_path, m_offered).ok) {
            m_written = m_offered;
            m_hasWritten = true;
            storage::removeRecoveryFile(kept->path());
        }
        return;
    }
    storage::removeRecoveryFile(kept ? kept->path() : m_path);
    if (!kept)
        m_hasWritten = false;
}

} // namespace movaldo::app
