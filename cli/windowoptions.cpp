// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/windowoptions.h"

#include "cli/programinput.h"

namespace movaldo::cli {

namespace {

// Turns the window's arguments into a WindowOptions value or a usage error, and writes the
// matching help page. Parsing goes through fixed stages: toolkit options left without a value, the
// shared CommandLine parser, a help or version request, then the port and the program. The first
// stage that finds an error or such a request ends the work. Parser and help page take their
// options from the same function, so an option added there reaches both.
const QString kPort = QStringLiteral("port");

void addWindowOptions(CommandLine& line)
{
    line.addOption({{QStringLiteral("p"), kPort},
                    QStringLiteral("les trames vont sur ce port série (/dev/ttyUSB0, /dev/ttyS0, "
                                   "COM1...), ou sur la carte simulée avec « simulation », "
                                   "jusqu'à la fermeture de la fenêtre ; le bouton Com choisi "
                                   "dans les réglages reste celui des prochains démarrages"),
                    QStringLiteral("PÉRIPHÉRIQUE")});
}

// The toolkit's options that take a value. The toolkit leaves one on the command line only
// when its value is missing: "-style" as the last word.
std::optional<UsageError> toolkitOptionWithoutValue(const QStringList& arguments)
{
    // Names are held without dashes, since one dash or two may stand before them.
    static const QStringList kValued{
        QStringLiteral("style"),           QStringLiteral("stylesheet"),
        QStringLiteral("platform"),        QStringLiteral("platformpluginpath"),
        QStringLiteral("platformtheme"),   QStringLiteral("plugin"),
        QStringLiteral("qwindowgeometry"), QStringLiteral("qwindowtitle"),
        QStringLiteral("qwindowicon")};
    for (const QString& argument : arguments) {
        // What follows "--" is a file name, even if it is spelled like one of these options.
        if (argument == u"--")
            break;
        // Counts the dashes to cut before the lookup: "--platform" loses two and "-style" one,
        // while the error quotes the argument as typed.
        const qsizetype dashes = argument.startsWith(u"--") ? 2 : 1;
        if (argument.startsWith(u'-') && kValued.contains(argument.mid(dashes)))
            return UsageError{QStringLiteral("l'option %1 attend une valeur.").arg(argument)};
    }
    return std::nullopt;
}

} // namespace

std::variant<WindowOptions, UsageError> parseWindowOptions(const QStringList& arguments)
{
    // Comes before the general parser, which would otherwise get "-style" first, with no chance to
    // say that only its value is missing.
    if (const auto error = toolkitOptionWithoutValue(arguments))
        return *error;
    CommandLine line(kWindowProgram);
    addWindowOptions(line);
    if (const auto error = line.parse(arguments))
        return *error;
    WindowOptions options;
    options.request = line.request();
    // Help and version return before the port and program are looked at, so both fields stay
    // empty.
    if (options.request != Request::Run)
        return options;
    // An absent --port leaves the field empty, which means the button from the settings; an empty
    // value given on purpose must therefore be refused, or it would pass for no choice.
    if (line.isSet(kPort)) {
        options.port = line.value(kPort);
        if (options.port.isEmpty())
            return UsageError{QStringLiteral("--port demande un périphérique.")};
    }
    const QStringList positional = line.positionalArguments();
    if (positional.size() > 1)
        return UsageError{QStringLiteral("un seul programme à la fois.")};
    // With no program the field stays empty, the sign for the window's own start; an empty name
    // given as an argument is refused for the same reason.
    if (!positional.isEmpty()) {
        options.program = positional.first();
        // The window loads a file by its name, and saves it under that name again.
        if (options.program == kStandardInput)
            return UsageError{QStringLiteral(
                "la fenêtre ne lit pas l'entrée standard : donnez un fichier de programme.")};
        if (options.program.isEmpty())
            return UsageError{QStringLiteral("le nom du programme est vide.")};
    }
    return options;
}

bool mayHoldToolkitOptions(const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        if (argument == u"--")
            return false;
        // Qt's own options are words after a single dash; ours are single letters there.
        if (argument.size() > 2 && argument.startsWith(u'-') && argument[1] != u'-')
            return true;
    }
    return false;
}

QString windowHelpText()
{
    HelpPage page;
    page.synopsis = {QStringLiteral("[PROGRAMME] [--port PÉRIPHÉRIQUE]")};
    // The line breaks are set by hand here and in the closing text; keep each line within 79
    // characters, as the tests require.
    page.intro = QStringLiteral(
        "Ouvre la fenêtre du « Programme générateur d'automate » pour l'interface de\n"
        "commande 8 servomoteurs : le panneau des servos, l'éditeur de programme, RUN et\n"
        "STOP, la compilation pour le PIC12F675.\n");
    page.arguments = {{QStringLiteral("PROGRAMME"),
                       QStringLiteral("un fichier de programme, chargé au démarrage comme le fait "
                                      "le bouton Load")}};
    page.closing = QStringLiteral(
        "Les options de Qt (-style, -platform...) sont acceptées aussi.\n"
        "Code de sortie : 0 à la fermeture de la fenêtre ; 1 si l'aide ou la version ne\n"
        "peuvent être écrites ; 2 si la commande est mal formée.\n");
    // This line is never given arguments; it only supplies the option list for the page.
    CommandLine line(kWindowProgram);
    addWindowOptions(line);
    return line.helpText(page);
}

} // namespace movaldo::cli
