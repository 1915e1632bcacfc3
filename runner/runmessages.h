// SPDX-License-Identifier: GPL-3.0-or-later
// The texts of the messages that end a run (shown with the title "Erreur").
#pragma once

#include <optional>
#include <QString>

namespace movaldo::runner {

// A RETURN that finds no pending CALL.
inline const QString kStackCrash = QStringLiteral("Stack crash");
inline const QString kMessageTitle = QStringLiteral("Erreur");
// A text with no LF has no line to run.
extern const QString kNoLineMessage;

// "Ligne 3 « GOTO X »": the 0-based line k, its text shortened when very long.
QString quoteLine(qsizetype k, const QString& line);

// STOP during a wait: "arrêt à la fin de l'attente (encore 8 s)", the seconds rounded up.
QString stopDeferredMessage(qint64 remainingMs);

QString servoRangeMessage(const QString& quote);
QString shortServoLineMessage(const QString& quote);
QString notANumberMessage(const QString& quote);
QString waitTooLongMessage(const QString& quote);
QString pauseTooLongMessage(const QString& pauseText);
// `missingLabel`: the CALL's own target, when no label bears that name (each pass then leaves
// its entry on the stack).
QString callCapMessage(const QString& quote, qsizetype cap,
                       const std::optional<QString>& missingLabel = std::nullopt);

// What RUN says of the sound of SON lines, once in a run.
QString soundPreparingMessage();
QString soundNotReadyMessage();
QString noSoundOutputMessage();
// `fault`: the output's own sentence, the file named in it.
QString soundFailedMessage(const QString& fault);

} // namespace movaldo::runner
