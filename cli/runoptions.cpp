// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/runoptions.h"

#include "cli/inputoption.h"

#include "storage/portmap.h"

namespace movaldo::cli {

namespace {

// Long option names without their dashes, shared by the declarations and the lookups. The error
// messages spell the options out in full, so a renamed option needs its messages changed as well.
const QString kPort = QStringLiteral("port");
const QString kPause = QStringLiteral("pause");
const QString kNoBeep = QStringLiteral("no-beep");
const QString kDuration = QStringLiteral("duration");
const QString kSimulate = QStringLiteral("simulate");
const QString kEvents = QStringLiteral("events");
const QString kNoSound = QStringLiteral("no-sound");

// Far beyond any show, and small enough for a timer in ms.
constexpr double kMaxDurationSeconds = 2e6;

// The one list of options, used by parseRunOptions and runHelpText alike, so the help cannot miss
// an option that the parser accepts.
void addRunOptions(CommandLine& line)
{
    line.addOption({{QStringLiteral("p"), kPort},
                    QStringLiteral("le port série de la carte (/dev/ttyUSB0, /dev/ttyS0, "
                                   "COM1...), ou « simulation » : la carte simulée, qui reçoit "
                                   "les trames au rythme d'une vraie ligne à 2400 bauds ; "
                                   "sans --port, la carte simulée"),
                    QStringLiteral("PÉRIPHÉRIQUE")});
    line.addOption({{QStringLiteral("w"), kPause},
                    QStringLiteral("une pause de MS millisecondes après chaque ligne, comme "
                                   "« delay exec »"),
                    QStringLiteral("MS")});
    line.addOption({{QStringLiteral("n"), kNoBeep},
                    QStringLiteral("sans le bip de départ aux lignes « START: »")});
    line.addOption({{QStringLiteral("d"), kDuration},
                    QStringLiteral("finit au bout de SECONDES secondes (décimales permises), "
                                   "même au milieu d'une attente ; sans cette option, jusqu'à "
                                   "Ctrl-C"),
                    QStringLiteral("SECONDES")});
    line.addOption({{QStringLiteral("s"), kSimulate},
                    QStringLiteral("aperçu sans carte ni port : joue le programme sur la carte "
                                   "simulée en temps virtuel, sans attendre, et affiche chaque "
                                   "trame avec le moment où elle atteint la carte ; --duration "
                                   "(obligatoire) compte en temps du programme")});
    line.addOption({{kNoSound},
                    QStringLiteral("sans le son des lignes SON : toutes les attentes sur "
                                   "l'horloge du système")});
    line.addOption({{kEvents},
                    QStringLiteral("avec --simulate, une ligne « # son : NOM » parmi les trames "
                                   "au moment de chaque ligne SON, et « # GP2 = 0 » à chaque "
                                   "changement d'une sortie, que la lecture des trames ne "
                                   "prend pas pour une trame")});
    // Unlike --events, this goes with both modes, so parseRunOptions takes it with or without
    // --simulate.
    addInputOption(line, QStringLiteral("au RUN, simulé ou sur le port"));
    addSettingsOptions(line);
}

} // namespace

// Reads the options that stand alone first, then the program's name, then the rules that tie
// --simulate, --port, --events and --duration together. The first error found is returned. A
// result for Run has either simulate with a duration and an empty port, or a port that is not
// empty; the code that plays the program can rely on that.
std::variant<RunOptions, UsageError> parseRunOptions(const QStringList& arguments)
{
    CommandLine line(kRunProgram);
    addRunOptions(line);
    if (const auto error = line.parse(arguments))
        return *error;
    RunOptions options;
    options.request = line.request();
    // Any other request stops here, before the program's name is required, so asking for help
    // works with no other argument.
    if (options.request != Request::Run)
        return options;

    if (line.isSet(kPause)) {
        const QString text = line.value(kPause);
        bool ok = false;
        // Whole milliseconds only: "1.5", an empty value or a number beyond 64 bits clears ok and
        // is refused. A pause of 0 is accepted, and stays distinct from no --pause at all, which
        // leaves pauseMs unset.
        const qint64 ms = text.toLongLong(&ok);
        if (!ok || ms < 0)
            return badValue(QStringLiteral("--pause"),
                            QStringLiteral("un nombre entier de millisecondes"), text);
        options.pauseMs = ms;
    }
    // The options are negative and the fields positive, hence the inversion: without --no-beep and
    // --no-sound both are true.
    options.beep = !line.isSet(kNoBeep);
    options.sound = !line.isSet(kNoSound);
    if (line.isSet(kDuration)) {
        const QString text = line.value(kDuration);
        const auto seconds = decimalNumber(text);
        // Zero is allowed. The form !(x >= 0) also catches a NaN, which x < 0 would let through.
        if (!seconds || !(*seconds >= 0) || *seconds > kMaxDurationSeconds)
            return badValue(QStringLiteral("--duration"),
                            QStringLiteral("un nombre de secondes (de 0 à 2000000)"), text);
        // Stores the optional itself, so that a duration of 0 still counts as given when
        // --simulate asks for one below.
        options.durationSeconds = seconds;
    }

    const QStringList positional = line.positionalArguments();
    // Exactly one program is required; the two tests separate none from too many so that each gets
    // its own sentence.
    if (positional.isEmpty())
        return UsageError{QStringLiteral("il manque le fichier du programme.")};
    if (positional.size() > 1)
        return UsageError{
            QStringLiteral("un seul fichier de programme, pas %1.").arg(positional.size())};
    options.program = positional.first();
    // May be empty either because --port is absent or because its value is empty. The branches at
    // the end use isSet to tell the two apart.
    options.port = line.value(kPort);
    options.simulate = line.isSet(kSimulate);
    options.events = line.isSet(kEvents);
    // Must come after simulate has been read from the line, since the rule depends on both.
    if (options.events && !options.simulate)
        return UsageError{QStringLiteral("--events ne sert qu'avec --simulate.")};
    // A single malformed --entree refuses the whole command, so no partial script of inputs is
    // ever kept.
    const auto inputs = inputChanges(line);
    if (const auto* error = std::get_if<UsageError>(&inputs))
        return *error;
    options.inputs = std::get<std::vector<runner::PinChange>>(inputs);
    const auto settings = settingsChoice(line);
    if (const auto* error = std::get_if<UsageError>(&settings))
        return *error;
    options.settings = std::get<SettingsChoice>(settings);
    // Three cases in a fixed order: a simulation, which takes no port; --port given with an empty
    // value; and no --port, which falls back to the simulated card. A port with a name matches
    // none of the last two and is kept as typed.
    if (options.simulate) {
        // Tests isSet and not the text, so --simulate with an empty --port is refused too.
        if (line.isSet(kPort))
            return UsageError{QStringLiteral(
                "--simulate joue sur la carte simulée, sans port : retirez --port.")};
        // The program loops without end and virtual time does not wait, so only the duration can
        // end the preview. Presence is what is tested: "--simulate --duration 0" passes.
        if (!options.durationSeconds)
            return UsageError{QStringLiteral("--simulate demande --duration SECONDES : le "
                                             "programme tourne sans fin.")};
    } else if (line.isSet(kPort) && options.port.isEmpty()) {
        // An empty value, for instance from an unset shell variable in --port "$PORT", is an error
        // and does not quietly become the simulated card. This test must stay ahead of the
        // fallback below, which would otherwise accept it.
        return UsageError{QStringLiteral("--port sans périphérique : nommez le port de la carte, "
                                         "ou retirez --port pour la carte simulée.")};
    } else if (options.port.isEmpty()) {
        // A real port only when it is asked for.
        options.port = storage::kSimulatedCardDevice.toString();
        // Records that the simulated card was not asked for. Once the port is filled in, its text
        // alone no longer tells this case from a --port that names the same device.
        options.portByDefault = true;
    }
    return options;
}

// The options come from addRunOptions on a CommandLine that is never parsed; only the synopsis,
// the introduction, the argument and the closing are written here. The 16,67 ms quoted is 4 bytes
// of 10 bits each, 40 bits at 2400 bauds, and 2400 / 40 gives the 60 frames per second.
QString runHelpText()
{
    HelpPage page;
    page.synopsis = {QStringLiteral("PROGRAMME [--port PÉRIPHÉRIQUE] [OPTION...]"),
                     QStringLiteral("PROGRAMME --simulate --duration SECONDES [OPTION...]")};
    page.intro = QStringLiteral(
        "Joue un programme d'automate sur l'interface de commande 8 servomoteurs sans\n"
        "ouvrir la fenêtre, comme le bouton RUN : ligne après ligne, sans fin, jusqu'à\n"
        "l'arrêt ; sans --port, sur la carte simulée, au rythme d'une vraie ligne à 2400\n"
        "bauds (il le dit sur la sortie d'erreur). Chaque trame est affichée au moment\n"
        "où elle est remise au port, sur une ligne : ce temps en millisecondes depuis\n"
        "le départ, puis ses quatre octets, par exemple :\n"
        "    0,4 ms  255, 2, 5, 200\n"
        "La trame atteint la carte 16,67 ms après (le temps de ses 4 octets à 2400\n"
        "bauds), plus tard quand d'autres trames attendent devant elle : la ligne\n"
        "porte au plus 60 trames par seconde. Avec --simulate, le temps affiché est\n"
        "celui où la trame atteint la carte simulée, depuis RUN, comme dans le journal\n"
        "de la fenêtre « Carte simulée ». Les temps s'écrivent en millisecondes avec\n"
        "une virgule décimale.\n");
    page.arguments = {
        {QStringLiteral("PROGRAMME"),
         QStringLiteral("le fichier du programme, lu comme le fait le bouton Load ; « - » : "
                        "l'entrée standard")}};
    page.closing = QStringLiteral(
        "Ctrl-C arrête comme STOP : la ligne en cours finit, attentes comprises, puis le\n"
        "programme s'arrête. Un second Ctrl-C, --duration ou SIGTERM finissent aussitôt.\n"
        "Avant de quitter, movaldo-run attend que les trames remises au port soient\n"
        "parties (au plus leur temps sur la ligne et une seconde) ; celles qui ne le\n"
        "sont pas sont signalées. Sinon il dit combien de trames il a remises au port :\n"
        "la ligne ne dit pas si elles ont été lues (un pseudo-terminal que personne ne\n"
        "lit en prend des kilo-octets).\n"
        "Code de sortie : 0 après l'arrêt ; 1 sur une erreur, écrite sur la sortie\n"
        "d'erreur (« Stack crash », fichier ou port impossible à ouvrir, ligne refusée,\n"
        "port perdu ou bloqué, trames non parties, sortie standard impossible à\n"
        "écrire) ; 2 si la commande est mal formée ; 130 après un second Ctrl-C.\n");
    CommandLine line(kRunProgram);
    addRunOptions(line);
    return line.helpText(page);
}

} // namespace movaldo::cli
