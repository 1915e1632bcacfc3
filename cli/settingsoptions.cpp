// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/settingsoptions.h"

#include "cli/terminaltext.h"
#include "storage/servosettings.h"
#include "storage/settings.h"

#include <QDir>
#include <QFileInfo>

namespace movaldo::cli {

namespace {

// The names are written without their dashes, and the same constants serve to declare an option
// and to ask for it, so the two cannot drift apart.
const QString kSettings = QStringLiteral("settings");
const QString kNoSettings = QStringLiteral("no-settings");
const QString kNoNames = QStringLiteral("no-names");

} // namespace

void addSettingsOptions(CommandLine& line, bool names)
{
    line.addOption({{kSettings},
                    QStringLiteral("lit les réglages des servos dans FICHIER plutôt que dans "
                                   "le fichier de réglages de la fenêtre"),
                    QStringLiteral("FICHIER")});
    line.addOption({{kNoSettings}, QStringLiteral("ne lit aucun fichier de réglages")});
    if (names)
        line.addOption({{kNoNames},
                        QStringLiteral("n'écrit pas le nom du servo après la trame "
                                       "(pour un script)")});
}

std::variant<SettingsChoice, UsageError> settingsChoice(const CommandLine& line)
{
    // Neither option wins over the other, whatever their order on the line.
    if (line.isSet(kNoSettings) && line.isSet(kSettings))
        return UsageError{QStringLiteral("--settings et --no-settings s'excluent : gardez-en un.")};
    // offers() is asked first because a tool may have called addSettingsOptions() with names
    // false; --no-names is then not declared, and names stays true.
    return SettingsChoice{line.value(kSettings), line.isSet(kNoSettings),
                          !(line.offers(kNoNames) && line.isSet(kNoNames))};
}

std::variant<common::ServoTable, QString> servoTableFor(const SettingsChoice& choice)
{
    // This comes before any look at the disk: with --no-settings even a missing file is no error,
    // and the servos have neither names nor limits.
    if (choice.none)
        return common::ServoTable{};
    // Only a file given by name is tested here; an empty name stands for the window's file, which
    // is allowed to be missing.
    if (!choice.file.isEmpty() && !QFileInfo(choice.file).exists())
        return QStringLiteral("fichier de réglages introuvable : %1").arg(shownLine(choice.file));
    const QString file = settingsFileFor(choice);
    storage::ServoSettingsRead read = storage::readServoSettings(file);
    // Going on would drop every limit the file may hold.
    if (!read.unreadable.isEmpty())
        return QStringLiteral("le fichier de réglages %1 %2 : ni les noms ni les limites des "
                              "servos n'en sont lus (--no-settings pour s'en passer)")
            .arg(shownLine(QDir::toNativeSeparators(file)), read.unreadable);
    // A member of a local variable is not moved by a plain return, so without std::move the table
    // would be copied.
    return std::move(read.table);
}

QString settingsFileFor(const SettingsChoice& choice)
{
    // Tested first, because an empty choice.file alone would lead to the window's file.
    if (choice.none)
        return QString();
    return choice.file.isEmpty() ? storage::settingsFilePath() : choice.file;
}

QString nameToPrint(const SettingsChoice& choice, const common::ServoTable& servos, int card,
                    int servo)
{
    // An empty name makes namedFrameLine() return the frame line as it is, so --no-names and a
    // servo without a name print alike.
    return choice.names ? servos.name(card, servo) : QString();
}

} // namespace movaldo::cli
