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

// Shared by the tooltip set at start-up and the box shown at Quit, so both give the same cause.
QString noSlotReason()
{
    return QStringLiteral("Aucune place de récupération n'a pu être réservée (dossiers en lecture "
                          "seule, ou trop de fenêtres Movaldo ouvertes).");
}

// A name of any length on one line of a box of readable width: its start and its end, the
// middle given as "…".
QString middleElided(const QString& name)
{
    constexpr qsizetype kShown = 60;
    if (name.size() <= kShown)
        return name;
    qsizetype head = kShown / 2;
    qsizetype tail = kShown - head - 1;
    // Never half a character outside the basic plane.
    if (name[head - 1].isHighSurrogate())
        --head;
    if (name[name.size() - tail].isLowSurrogate())
        --tail;
    return name.left(head) + u'\u2026' + name.right(tail);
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
        text +=
            QStringLiteral("\nProgramme : ") + middleElided(QDir::toNativeSeparators(work.name));
    return text + QStringLiteral("\n\nLe remettre dans l'éditeur ?\n\nNon : il est effacé.");
}

} // namespace

// m_path is read from m_slot, so m_slot must stay declared before m_path in the class: members are
// initialised in declaration order. Without a slot the path stays empty, which the other methods
// take as "nothing can be kept".
RecoveryWiring::RecoveryWiring(ProgramView& view, QLabel* Label9, QLineEdit* Text4, QLabel* LMess,
                               const QString& settingsFile, QWidget* window)
    : QObject(window), m_view(view), m_Label9(Label9), m_Text4(Text4), m_LMess(LMess),
      m_window(window), m_settingsFile(settingsFile),
      m_slot(storage::RecoverySlot::claimFree(settingsFile)),
      m_path(m_slot ? m_slot->path() : QString())
{
    // The text already in the view counts as stored, so an untouched window writes nothing.
    m_stored = m_view.text();
    m_timer.setInterval(kIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &RecoveryWiring::writeIfChanged);
    // The timer runs only with a path, so writeIfChanged needs no check of its own.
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

// The time differs at each call, so callers compare text and name, never the whole struct.
storage::KeptWork RecoveryWiring::current() const
{
    return {.text = m_view.text(), .name = m_Text4->text(), .keptAt = QDateTime::currentDateTime()};
}

void RecoveryWiring::forgetWritten()
{
    if (m_hasWritten && m_slot && m_slot->removeKept())
        m_hasWritten = false;
}

void RecoveryWiring::markStored()
{
    m_stored = m_view.text();
    forgetWritten();
}

void RecoveryWiring::writeIfChanged()
{
    const storage::KeptWork work = current();
    // An empty text is nothing to offer back.
    if (work.text.isEmpty()) {
        forgetWritten();
        return;
    }
    if (work.text == m_stored ||
        (m_hasWritten && work.text == m_written.text && work.name == m_written.name))
        return;
    // Too large to keep: tried again once it changes, not every few seconds (Quit says it).
    if (work.text == m_tooLarge)
        return;
    if (storage::writeRecoveryFile(m_path, work).ok) {
        m_written = work;
        m_hasWritten = true;
        m_tooLarge.clear();
    } else if (!storage::recoveryFileBytes(work)) {
        m_tooLarge = work.text;
    }
}

storage::WriteOutcome RecoveryWiring::keepUnsaved()
{
    const storage::KeptWork work = current();
    if (work.text == m_stored || work.text.isEmpty()) {
        // Saved since, or nothing left: a file kept earlier would offer old work.
        forgetWritten();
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

storage::WriteOutcome RecoveryWiring::keepAtSignal()
{
    storage::WriteOutcome kept = keepUnsaved();
    const storage::KeptWork work = current();
    // Too large is too large anywhere.
    if (kept.ok || !m_slot || storage::recoveryBytes(work).size() > storage::kMaxRecoveryBytes)
        return kept;
    // No one to ask: whatever place takes it keeps it until the next start looks there.
    for (const QString& place : m_slot->fallbackPaths()) {
        const storage::WriteOutcome written = storage::writeRecoveryFile(place, work, true);
        if (written.ok) {
            m_written = work;
            m_hasWritten = true;
            return written;
        }
        kept.reason +=
            QStringLiteral(" Ni %1 : %2").arg(QDir::toNativeSeparators(place), written.reason);
    }
    return kept;
}

bool RecoveryWiring::keepBeforeEnd()
{
    // A second Quit while the box is open brings it forward instead of stacking another.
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
    // Enter and Escape both fall on Annuler; ending without the work takes a deliberate choice of
    // the other button.
    box->setDefaultButton(back);
    box->setEscapeButton(back);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    connect(box, &QMessageBox::buttonClicked, this, [this, quit](QAbstractButton* clicked) {
        if (clicked == quit)
            Q_EMIT endAnyway();
    });
    // The box deletes itself on closing, which empties this QPointer and lets a later Quit ask
    // again.
    m_lossBox = box;
    // open() returns at once, so the answer is false here and a choice to end comes later through
    // endAnyway.
    box->open();
    return false;
}

void RecoveryWiring::tellSetAside(const QList<storage::SetAsideFile>& files)
{
    if (files.isEmpty())
        return;
    QString text;
    for (const storage::SetAsideFile& file : files) {
        text += QStringLiteral("Le fichier de récupération %1 ne peut pas être lu (%2) : il est "
                               "mis de côté sous le nom %3, où rien ne l'écrase.\n")
                    .arg(middleElided(QDir::toNativeSeparators(file.from)), file.reason,
                         middleElided(QDir::toNativeSeparators(file.to)));
    }
    text.chop(1);
    auto* box = new QMessageBox(QMessageBox::NoIcon, kTitle, text, QMessageBox::Ok, m_window);
    box->setObjectName(QStringLiteral("recoveryAside"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}

void RecoveryWiring::offerKept()
{
    if (!m_slot)
        return;
    tellSetAside(m_slot->setAside());
    std::optional<storage::KeptWork> kept = m_slot->kept();
    if (!kept) {
        // None of its own: the work of a window that ended while another was open.
        m_kept = storage::RecoverySlot::claimKept(m_settingsFile);
        if (m_kept) {
            tellSetAside(m_kept->setAside());
            kept = m_kept->kept();
        }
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
    storage::RecoverySlot& source = kept ? *kept : *m_slot;
    if (button == QMessageBox::Yes) {
        m_view.setText(m_offered.text);
        // The name too, so that "save" writes it where it belongs, not over the default file.
        if (!m_offered.name.isEmpty())
            m_Text4->setText(m_offered.name);
        panel::setBackground(m_Label9, common::kRed);
        // Kept on disk until it is saved, in this window's own file: another window's text,
        // or one kept at a signal in another folder, moves there, never lost on the way.
        if (storage::writeRecoveryFile(m_path, m_offered).ok) {
            m_written = m_offered;
            m_hasWritten = true;
            if (kept) {
                kept->removeKept();
            } else {
                for (const QString& place : m_slot->fallbackPaths())
                    storage::removeRecoveryFile(place);
            }
        } else if (!kept) {
            m_hasWritten = true; // still where it was found, removed once saved
        }
        return;
    }
    source.removeKept();
    if (!kept)
        m_hasWritten = false;
}

} // namespace movaldo::app
