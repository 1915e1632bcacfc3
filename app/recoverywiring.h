// SPDX-License-Identifier: GPL-3.0-or-later
// Unsaved work kept across the end of the program: the text of Text1, while it differs from
// what was last saved or loaded, goes with the name in Text4 to the window's own recovery file
// every few seconds and at Quit; the next start offers it back once. With several windows open
// at once each keeps its own file, and each start offers one text left by a window that has
// ended.
#pragma once

#include "storage/recoveryfile.h"

#include <memory>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QLabel;
class QLineEdit;
class QMessageBox;
class QWidget;

namespace movaldo::app {

class ProgramView;

class RecoveryWiring : public QObject {
    Q_OBJECT
public:
    // `Label9` is the file lamp, `Text4` the file name, `LMess` where a recovery that cannot
    // work is said; `window` parents the boxes.
    RecoveryWiring(ProgramView& view, QLabel* Label9, QLineEdit* Text4, QLabel* LMess,
                   const QString& settingsFile, QWidget* window);

    QString path() const { return m_path; }
    // The text is what the file holds now (start-up, save, Load, recent): nothing to keep.
    void markStored();
    // The unsaved work kept, or the recovery file removed. Returns why nothing could be kept
    // when the work is lost.
    storage::WriteOutcome keepUnsaved();
    // Signals that end the program: as keepUnsaved, and when the settings folder takes no
    // file, the slot's other places (the temporary and runtime folders) are tried in turn.
    storage::WriteOutcome keepAtSignal();
    // Quit and the close box: as keepUnsaved, but when the work cannot be kept the user is told
    // and the window stays open (to save it, or to end anyway through `endAnyway`). True when
    // the program may end now.
    bool keepBeforeEnd();
    // At start-up, once: a text kept by an earlier session is offered back.
    void offerKept();

    // How often unsaved text is written while it changes.
    static constexpr int kIntervalMs = 5000;

Q_SIGNALS:
    // The user chose to end although the unsaved work cannot be kept.
    void endAnyway();

private:
    storage::KeptWork current() const;
    void writeIfChanged();
    void onOfferClosed(int button);
    void noteNotKept(const QString& why);
    void tellSetAside(const QList<storage::SetAsideFile>& files);
    void forgetWritten();

    ProgramView& m_view;
    QLabel* m_Label9 = nullptr;
    QLineEdit* m_Text4 = nullptr;
    QLabel* m_LMess = nullptr;
    QWidget* m_window = nullptr;
    QString m_settingsFile;
    std::unique_ptr<storage::RecoverySlot> m_slot; // this window's own
    std::unique_ptr<storage::RecoverySlot> m_kept; // another's, while its text is offered
    QString m_path;                                // m_slot's file; empty when none
    QString m_stored;                              // the text as last saved or loaded
    storage::KeptWork m_written; // what this window last wrote to its recovery file
    bool m_hasWritten = false;   // its file holds m_written
    QString m_tooLarge;          // the text last refused as too large to keep
    storage::KeptWork m_offered; // the work offered back at start-up
    QPointer<QMessageBox> m_lossBox;
    QTimer m_timer;
};

} // namespace movaldo::app
