// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/compileoptions.h"

#include "cli/inputoption.h"

namespace movaldo::cli {

namespace {

// Turns the arguments of the compile command into a CompileOptions, or into the first UsageError
// met, and builds the matching help page. One option table serves both jobs, so an option added
// there is at once parsed and listed. Parsing goes in stages: the shape of the line, then a
// request for help or version, then the options and the combinations they allow, and last the
// single program name. Nothing is opened or written here; the result only says what was asked for.
const QString kOutput = QStringLiteral("output");
const QString kQuartz = QStringLiteral("quartz");
const QString kProtect = QStringLiteral("protect");
const QString kRs232 = QStringLiteral("rs232");
const QString kCheck = QStringLiteral("check");
const QString kTimeline = QStringLiteral("timeline");
const QString kDuration = QStringLiteral("duration");
const QString kCompare = QStringLiteral("compare");
const QString kEvents = QStringLiteral("events");

// The order of the calls is the order of the help page; CommandLine adds -h and -v after these. An
// option with a third string, such as SORTIE, takes a value; one without is a plain switch, and
// "--quartz=1" makes the parse fail.
void addCompileOptions(CommandLine& line)
{
    line.addOption({{QStringLiteral("o"), kOutput},
                    QStringLiteral("fichier HEX à écrire (« - » : la sortie standard) ; par "
                                   "défaut le nom du programme, son nom de fichier coupé au "
                                   "premier point, suivi de « HEX » (la sortie standard pour un "
                                   "programme lu sur l'entrée standard) ; sans -o, seul un "
                                   "fichier de ce nom dérivé est remplacé ; jamais le programme "
                                   "lui-même"),
                    QStringLiteral("SORTIE")});
    line.addOption({{QStringLiteral("x"), kQuartz},
                    QStringLiteral("oscillateur à quartz au lieu de l'oscillateur interne")});
    line.addOption({{QStringLiteral("p"), kProtect},
                    QStringLiteral("« Pic protectégé » : mémoires du PIC protégées en lecture")});
    line.addOption({{QStringLiteral("r"), kRs232},
                    QStringLiteral("« Sortie Inversée » décochée : niveaux pour un port RS232 "
                                   "de PC")});
    line.addOption({{QStringLiteral("c"), kCheck},
                    QStringLiteral("vérifie seulement : les messages du compilateur et des "
                                   "vérifications sur la sortie standard, aucune image écrite")});
    line.addOption({{QStringLiteral("t"), kTimeline},
                    QStringLiteral("les trames que la puce enverra, chacune avec son temps en "
                                   "millisecondes comme movaldo-run les écrit, aucune image "
                                   "écrite")});
    // With no short name, this option's help line gets four blanks where "-c, " would stand, so
    // the long names stay aligned.
    line.addOption({{kCompare},
                    QStringLiteral("avec --timeline, chaque trame une fois : son temps sur le PC "
                                   "(comme movaldo-run --simulate sans option), sur la puce et "
                                   "l'écart, puis la première trame qui diffère")});
    line.addOption({{kEvents},
                    QStringLiteral("avec --timeline, une ligne « # son : NOM » parmi les trames "
                                   "au temps où la puce passe chaque ligne SON, comme "
                                   "movaldo-run --simulate --events")});
    // The 60 in this text is only words: no default is given to the parser, so it must be kept in
    // step with the initial durationSeconds of CompileOptions.
    line.addOption({{QStringLiteral("d"), kDuration},
                    QStringLiteral("avec --timeline, le temps de puce montré, en secondes "
                                   "(décimales permises ; 60 par défaut)"),
                    QStringLiteral("SECONDES")});
    addInputOption(line, QStringLiteral("avec --timeline"));
    addSettingsOptions(line);
}

} // namespace

std::variant<CompileOptions, UsageError> parseCompileOptions(const QStringList& arguments)
{
    CommandLine line(kCompileProgram);
    addCompileOptions(line);
    // Must come before any isSet or value call, which read the result of this parse.
    if (const auto error = line.parse(arguments))
        return *error;
    CompileOptions options;
    options.request = line.request();
    // Leaves before the checks below, so --help needs no program and may stand beside options that
    // conflict. The other fields keep their initial values. An unknown option has already failed
    // in parse, even with --help.
    if (options.request != Request::Run)
        return options;
    if (line.isSet(kOutput)) {
        // Looking up the long name also finds "-o". When the option is repeated, value() gives the
        // last one.
        options.output = line.value(kOutput);
        // An empty name, as in -o "", is refused here, so a set output is never empty; an unset
        // one means that -o was not given.
        if (options.output->isEmpty())
            return UsageError{QStringLiteral("-o demande un nom de fichier.")};
    }
    options.quartz = line.isSet(kQuartz);
    options.protect = line.isSet(kProtect);
    options.rs232 = line.isSet(kRs232);
    options.check = line.isSet(kCheck);
    options.timeline = line.isSet(kTimeline);
    options.compare = line.isSet(kCompare);
    if (options.check && options.timeline)
        return UsageError{QStringLiteral("--check et --timeline ne vont pas ensemble.")};
    if (options.compare && !options.timeline)
        return UsageError{QStringLiteral("--compare ne sert qu'avec --timeline.")};
    options.events = line.isSet(kEvents);
    if (options.events && !options.timeline)
        return UsageError{QStringLiteral("--events ne sert qu'avec --timeline.")};
    if (options.events && options.compare)
        return UsageError{QStringLiteral("--events ne va pas avec --compare.")};
    // The values are read before the test for --timeline, so a malformed one is reported first,
    // even when --timeline is missing too.
    const auto inputs = inputChanges(line);
    if (const auto* error = std::get_if<UsageError>(&inputs))
        return *error;
    options.inputs = std::get<std::vector<runner::PinChange>>(inputs);
    if (!options.inputs.empty() && !options.timeline)
        return UsageError{QStringLiteral("--entree ne sert qu'avec --timeline.")};
    // Neither writes an image: an -o given with them would be dropped without a word.
    if (options.output && (options.check || options.timeline))
        return UsageError{
            // --check with --timeline was refused above, so exactly one of them is set here and
            // the message names the right one.
            QStringLiteral("-o ne sert pas avec %1 : aucune image n'est écrite.")
                .arg(options.check ? QStringLiteral("--check") : QStringLiteral("--timeline"))};
    if (line.isSet(kDuration)) {
        const auto seconds = decimalNumber(line.value(kDuration));
        // Tested before the value itself: "--duration abc" without --timeline is told about
        // --timeline, not about the number.
        if (!options.timeline)
            return UsageError{QStringLiteral("--duration ne sert qu'avec --timeline.")};
        // Written as !(x > 0) so that a NaN is refused too, which x <= 0 would let through. 0 is
        // refused, 0.5 and 86400 pass, 86401 is refused.
        if (!seconds || !(*seconds > 0) || *seconds > 86400)
            return badValue(QStringLiteral("--duration"),
                            QStringLiteral("un nombre de secondes (plus de 0, 86400 au plus)"),
                            line.value(kDuration));
        options.durationSeconds = *seconds;
    }
    const auto settings = settingsChoice(line);
    if (const auto* error = std::get_if<UsageError>(&settings))
        return *error;
    options.settings = std::get<SettingsChoice>(settings);
    const QStringList positional = line.positionalArguments();
    // Counted last, so a wrong option is reported before a missing program. A lone "-" counts as
    // positional and passes as the program.
    if (positional.isEmpty())
        return UsageError{QStringLiteral("aucun programme donné.")};
    if (positional.size() > 1)
        return UsageError{QStringLiteral("un seul programme à la fois.")};
    options.program = positional.first();
    return options;
}

QString compileHelpText()
{
    HelpPage page;
    page.synopsis = {QStringLiteral("PROGRAMME [-o SORTIE] [OPTION...]")};
    // The intro and the closing are printed as they stand, without wrapping: break the lines by
    // hand and keep the final "\n", which the blank line after the intro depends on.
    page.intro = QStringLiteral(
        "Compile un programme d'automate en image Intel HEX pour le PIC12F675, comme le\n"
        "bouton « Compile » de la fenêtre Compile. Sans option : « sans Qz », PIC non\n"
        "protégé, « Sortie Inversée » cochée (sortie Zarvane).\n");
    // Unlike the intro, this description is wrapped by helpText, which keeps "« - » :" together as
    // one word.
    page.arguments = {{QStringLiteral("PROGRAMME"),
                       QStringLiteral("le fichier du programme, lu comme le fait le bouton Load ; "
                                      "« - » : l'entrée standard")}};
    page.closing = QStringLiteral(
        "Chaque erreur et chaque avertissement est écrit sur la sortie d'erreur sous la\n"
        "forme PROGRAMME:LIGNE: gravité : message, comme avec --check.\n"
        "Avec --check, les messages du compilateur et ceux des vérifications vont sur\n"
        "la sortie standard, les notes comprises ; code de sortie 1 s'il y a plus que\n"
        "des notes. Avec --timeline, chaque trame de la puce est une ligne\n"
        "« 161,2 ms  255, 2, 5, 60 » : le temps depuis la mise sous tension où la trame\n"
        "a fini d'arriver à la carte ; « movaldo-run --simulate » écrit de même celles\n"
        "du PC, depuis RUN. --compare les met côte à côte, trame par trame.\n"
        "Les temps s'écrivent en millisecondes avec une virgule décimale.\n"
        "Code de sortie : 0 sans erreur sur la puce ; 1 quand la puce ne fera pas ce\n"
        "que dit le programme, chaque message « erreur » sur la puce : une ligne ou un\n"
        "programme refusé, un groupe RAMP refusé, une pile qui déborde, la fin du\n"
        "programme dépassée (« START: » puis « END » compris) ; l'image est écrite\n"
        "quand même. Une erreur du PC seul (RUN s'arrête) ne compte pas. 2 si le\n"
        "programme ne peut être lu, la sortie écrite, ou la commande est mal formée.\n");
    // This CommandLine is never parsed; it is filled only so that helpText can list its options.
    CommandLine line(kCompileProgram);
    addCompileOptions(line);
    return line.helpText(page);
}

} // namespace movaldo::cli
