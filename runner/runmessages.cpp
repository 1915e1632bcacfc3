// SPDX-License-Identifier: GPL-3.0-or-later
#include "runner/runmessages.h"

#include <algorithm>

namespace movaldo::runner {

namespace {

// Builds the French sentences that a run shows, each from a quoted program line, a number or
// another module's fault. Text typed by the user goes through shortened first, so one very long
// line cannot swamp the message. The result of quoteLine is the opening that the line faults
// receive as `quote` and append their reason to.
constexpr qsizetype kQuoteLength = 60;

QString shortened(const QString& text)
{
    if (text.size() <= kQuoteLength)
        return text;
    // The ellipsis takes the last place: 61 characters become 59 plus the ellipsis, 60 in all.
    return text.first(kQuoteLength - 1) + QChar(0x2026);
}

} // namespace

const QString kNoLineMessage =
    QStringLiteral("Rien à exécuter : le programme n'a aucune ligne terminée par un retour à la "
                   "ligne. Appuyez sur Entrée à la fin de la dernière ligne.");

QString quoteLine(qsizetype k, const QString& line)
{
    // The line goes in last, so a "%1" typed in it is not filled by the number; k = 2 shows as 3.
    return QStringLiteral("Ligne %1 « %2 »").arg(k + 1).arg(shortened(line));
}

QString stopDeferredMessage(qint64 remainingMs)
{
    // Adding 999 rounds up: 7001 ms gives 8 s and 8000 ms also 8 s. An overdue wait counts as 0.
    return QStringLiteral("arrêt à la fin de l'attente (encore %1 s)")
        .arg((std::max<qint64>(remainingMs, 0) + 999) / 1000);
}

QString servoRangeMessage(const QString& quote)
{
    return quote + QStringLiteral(" : la carte, le servo et la position doivent être entre 0 "
                                  "et 255. Rien n'a été envoyé.");
}

QString shortServoLineMessage(const QString& quote)
{
    return quote + QStringLiteral(" : ligne de servo incomplète (il faut la carte, le servo et "
                                  "la position). Rien n'a été envoyé.");
}

QString notANumberMessage(const QString& quote)
{
    return quote + QStringLiteral(" : la durée n'est pas un nombre.");
}

QString waitTooLongMessage(const QString& quote)
{
    return quote + QStringLiteral(" : durée trop longue (24 jours au plus).");
}

QString pauseTooLongMessage(const QString& pauseText)
{
    return QStringLiteral("Pause après chaque ligne « %1 » : durée trop longue (24 jours au "
                          "plus).")
        .arg(shortened(pauseText));
}

QString callCapMessage(const QString& quote, qsizetype cap,
                       const std::optional<QString>& missingLabel)
{
    // arg binds to the literal alone, so a "%1" inside `quote` stays as it is.
    QString text = quote + QStringLiteral(" : plus de %1 CALL attendent leur RETURN ; le "
                                          "programme appelle sans jamais revenir.")
                               .arg(cap);
    // An empty name still counts as missing: CALL with nothing after it gets this sentence too.
    if (missingLabel)
        text += QStringLiteral(" L'étiquette « %1 » n'existe pas : chaque passage sur ce CALL "
                               "laisse un retour en attente.")
                    .arg(shortened(*missingLabel));
    return text;
}

QString soundPreparingMessage()
{
    return QStringLiteral("Préparation du son : le programme démarre dans 2 s au plus.");
}

QString soundNotReadyMessage()
{
    return QStringLiteral(
        "Le son n'est pas prêt après 2 s : le programme démarre sans l'attendre.");
}

QString noSoundOutputMessage()
{
    return QStringLiteral("Pas de sortie audio : le programme tourne sans son, sur l'horloge "
                          "du système.");
}

QString soundFailedMessage(const QString& fault)
{
    return fault + QStringLiteral(" Le programme continue sur l'horloge du système.");
}

} // namespace movaldo::runner
