// SPDX-License-Identifier: GPL-3.0-or-later
// Unsaved work kept across the end of the program: the text of Text1, while it differs from
// what was last saved or loaded, goes to the window's own recovery file every few seconds and
// at Quit; the next start offers it back once. With several windows open at once each keeps
// its own file, and each start offers one text left by a window that has ended.
#pragma once

#include "storage/recoveryfile.h"

#include <memory>
#include <QObject>
#include <QString>
#include <QTimer>

class QLabel;
class QWidget;

namespace movaldo::app {

class ProgramView;

class RecoveryWiring : public QObject {
    Q_OBJECT
public:
    // `Label9` is the file lamp; `window` parents the offer.
    RecoveryWiring(ProgramView& view, QLabel* Label9, const QString& settingsFile, QWidget* window);

    QString path() const { return m_path; }
    // The text is what the file holds now (start-up, save, Load, recent): nothing to keep.
    void markStored();
    // Quit and the close box: the unsaved text kept, or the recovery file removed.
    void keepUnsaved();
    // At start-up, once: a text kept by an earlier session is offered back.
    void offerKept();

    // How often unsaved text is written while it changes.
    static constexpr int kIntervalMs = 5000;

private:
    void writeIfChanged();
    void onOfferClosed(int button);

    ProgramView& m_view;
    QLabel* m_Label9 = nullptr;
    QWidget* m_window = nullptr;
    QString m_settingsFile;
    std::unique_ptr<storage::RecoverySlot> m_slot; // this window's own
    std::unique_ptr<storage::RecoverySlot> m_kept; // another's, while its text is offered
    QString m_path;                                // m_slot's file; empty when none
    QString m_stored;                              // the text as last saved or loaded
    QString m_written;                             // the text last written to the recovery file
    QString m_offered;                             // the text offered back at start-up
    QTimer m_timer;
};

} // namespace movaldo::app
