// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/jawoptions.h"

namespace movaldo::cli {

namespace {

// Long option names without their dashes, used both to declare the options and to look up their
// values. joinServo spells out "--servo" and "-s" itself, so renaming kServo or its short form
// means changing it there too.
const QString kServo = QStringLiteral("servo");
const QString kClosed = QStringLiteral("closed");
const QString kOpen = QStringLiteral("open");
const QString kTolerance = QStringLiteral("tolerance");
const QString kLookahead = QStringLiteral("lookahead");
const QString kWords = QStringLiteral("words");

// Called for parsing and for the help text, so an option added here is both accepted and
// described.
void addJawOptions(CommandLine& line)
{
    line.addOption({{QStringLiteral("s"), kServo},
                    QStringLiteral("la carte (0 à 7) et le servo (0 à 7) qui fait la mâchoire"),
                    QStringLiteral("C S")});
    line.addOption({{kClosed},
                    QStringLiteral("position de la mâchoire fermée (4 à 255) ; par défaut la "
                                   "limite basse du servo, sinon 100"),
                    QStringLiteral("P")});
    line.addOption({{kOpen},
                    QStringLiteral("position de la mâchoire grande ouverte (4 à 255, au-dessus "
                                   "ou au-dessous de la fermée) ; par défaut la limite haute du "
                                   "servo, sinon 160"),
                    QStringLiteral("P")});
    line.addOption({{QStringLiteral("e"), kTolerance},
                    QStringLiteral("écart permis E entre les trames et la piste, en unités de "
                                   "position (0 à 255 ; 8 par défaut)"),
                    QStringLiteral("E")});
    line.addOption({{kLookahead},
                    QStringLiteral("avance de la mâchoire sur le son, en millisecondes (0 à "
                                   "1000 ; 60 par défaut)"),
                    QStringLiteral("MS")});
    line.addOption({{QStringLiteral("w"), kWords},
                    QStringLiteral("au plus W mots de la puce : E est relevé jusqu'à ce que les "
                                   "lignes y tiennent"),
                    QStringLiteral("W")});
    addSettingsOptions(line, false);
}

// The number in text if it is whole and within low to high, both included; otherwise nothing.
// Spaces around it are dropped. Empty text, "12.5" and a value too large for an int all make toInt
// clear ok, so they are refused like a number out of range.
std::optional<int> wholeNumber(const QString& text, int low, int high)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

// "--servo C S" takes two words; the parser takes one value, so they are joined first.
std::variant<QStringList, UsageError> joinServo(QStringList arguments)
{
    // Works on its own copy of the list, which shrinks by one for each pair joined, so the size is
    // read again at each turn.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        // What follows "--" is positional, so a sound file named "-s" must not be taken for the
        // option.
        if (a == u"--")
            break;
        // Matches the bare option word only; an argument such as "--servo=2" is left as it is for
        // the parser.
        if (a != u"--servo" && a != u"-s")
            continue;
        // Two more words must follow, and the second must not look like an option: "--servo 2
        // --open 200" is refused here instead of swallowing "--open" as the servo. This test also
        // keeps the accesses below within the list.
        if (i + 2 >= arguments.size() || arguments[i + 2].startsWith(u'-'))
            return UsageError{
                QStringLiteral("--servo attend deux nombres : la carte et le servo.")};
        // "--servo", "2", "5", "voix.wav" becomes "--servo", "2 5", "voix.wav". The order matters:
        // the second number is appended before its own entry is removed.
        arguments[i + 1] += u' ' + arguments[i + 2];
        arguments.removeAt(i + 2);
        // Steps over the joined value, so that it is not itself examined as an option.
        ++i;
    }
    return arguments;
}

} // namespace

// Joins the servo's two words, parses, then checks each value in turn; the first error found is
// the one returned. Defaults come from JawOptions itself: a field is written only when its option
// was given.
std::variant<JawOptions, UsageError> parseJawOptions(const QStringList& given)
{
    const auto joined = joinServo(given);
    if (const auto* error = std::get_if<UsageError>(&joined))
        return *error;
    CommandLine line(kJawProgram);
    addJawOptions(line);
    if (const auto error = line.parse(std::get<QStringList>(joined)))
        return *error;
    JawOptions options;
    options.request = line.request();
    // A request other than Run returns before the checks below, so it needs neither --servo nor a
    // sound file, and the other fields keep their defaults.
    if (options.request != Request::Run)
        return options;
    if (!line.isSet(kServo))
        return UsageError{QStringLiteral("--servo C S manque : la carte et le servo de la "
                                         "mâchoire.")};
    {
        // Undoes the join made by joinServo: "2 5" gives card 2 and servo 5. The count is tested
        // before either part is indexed, and a value that does not split into exactly two parts is
        // refused with the same message as a number outside 0 to 7.
        const QStringList parts = line.value(kServo).split(u' ');
        const auto card = parts.size() == 2 ? wholeNumber(parts[0], 0, 7) : std::nullopt;
        const auto servo = parts.size() == 2 ? wholeNumber(parts[1], 0, 7) : std::nullopt;
        if (!card || !servo)
            return badValue(QStringLiteral("--servo"),
                            QStringLiteral("une carte et un servo de 0 à 7"), line.value(kServo));
        options.card = *card;
        options.servo = *servo;
    }
    // Both positions follow the same rule, so each name is paired with the field it fills. They
    // are not compared with each other, since a jaw may open towards the lower numbers.
    for (const auto& [name, target] :
         {std::pair{kClosed, &options.closed}, std::pair{kOpen, &options.open}}) {
        // Left without a value, the field means that the default is to come from the servo's
        // limits.
        if (!line.isSet(name))
            continue;
        *target = wholeNumber(line.value(name), 4, 255);
        // Tests whether the optional holds a value, not whether the position is zero.
        if (!*target)
            return badValue(QStringLiteral("--") + name, QStringLiteral("une position de 4 à 255"),
                            line.value(name));
    }
    if (line.isSet(kTolerance)) {
        const auto e = wholeNumber(line.value(kTolerance), 0, 255);
        // Again a test for presence: a tolerance of 0 is valid and passes.
        if (!e)
            return badValue(QStringLiteral("--tolerance"), QStringLiteral("un écart de 0 à 255"),
                            line.value(kTolerance));
        options.tolerance = *e;
    }
    if (line.isSet(kLookahead)) {
        const auto ms = decimalNumber(line.value(kLookahead));
        // Written as !(x >= 0) and not x < 0 so that a NaN, for which every such comparison is
        // false, is refused as well.
        if (!ms || !(*ms >= 0) || *ms > 1000)
            return badValue(QStringLiteral("--lookahead"),
                            QStringLiteral("des millisecondes de 0 à 1000"),
                            line.value(kLookahead));
        options.lookaheadMs = *ms;
    }
    if (line.isSet(kWords)) {
        // At least 1: having no limit is expressed by the empty optional, not by 0.
        options.words = wholeNumber(line.value(kWords), 1, 1000000);
        if (!options.words)
            return badValue(QStringLiteral("--words"),
                            QStringLiteral("un nombre de mots de 1 à 1000000"), line.value(kWords));
    }
    const auto settings = settingsChoice(line);
    if (const auto* error = std::get_if<UsageError>(&settings))
        return *error;
    options.settings = std::get<SettingsChoice>(settings);
    // Looked at last, so a bad option value is reported before a missing sound file.
    const QStringList positional = line.positionalArguments();
    if (positional.isEmpty())
        return UsageError{QStringLiteral("aucun fichier son donné.")};
    if (positional.size() > 1)
        return UsageError{QStringLiteral("un seul fichier son à la fois.")};
    options.sound = positional.first();
    // An empty argument still counts as one positional, so it passes the two counts above and
    // needs its own test.
    if (options.sound.isEmpty())
        return UsageError{QStringLiteral("le nom du fichier son est vide.")};
    return options;
}

// Declares the options on a CommandLine that is never parsed, only to have them listed between the
// introduction and the closing text. The figures quoted in these texts are plain words: a changed
// default or limit must be changed here too.
QString jawHelpText()
{
    HelpPage page;
    page.synopsis = {QStringLiteral("FICHIER-SON --servo C S [OPTION...]")};
    page.intro = QStringLiteral(
        "Écrit les lignes d'une mâchoire qui suit la voix d'un son : une ligne de servo\n"
        "(la position de départ) puis des lignes RAMP, à coller après la ligne SON du\n"
        "programme (fins de ligne CR LF, comme un fichier de programme). La bande\n"
        "300-3000 Hz du son est suivie (montée 10 ms, retombée 80 ms) ; le niveau\n"
        "atteint ou dépassé 0,5 % du temps où il s'entend ouvre en grand, sous 10 %\n"
        "de ce niveau la mâchoire est fermée ; elle bouge 60 ms avant le son et se\n"
        "ferme après le dernier son.\n");
    page.arguments = {
        {QStringLiteral("FICHIER-SON"), QStringLiteral("le son, en WAV, AIFF, FLAC, Ogg ou MP3")}};
    page.closing = QStringLiteral(
        "Les lignes vont sur la sortie standard ; sur la sortie d'erreur, un résumé :\n"
        "le nombre de lignes, par seconde, les mots de la puce, l'écart E atteint et\n"
        "combien de secondes de ce son tiennent sur la puce.\n"
        "Code de sortie : 0 si les lignes tiennent sur la puce (et dans --words) ;\n"
        "1 sinon, les lignes écrites quand même ; 2 si le son ne peut être lu, la\n"
        "sortie écrite, ou la commande est mal formée.\n");
    CommandLine line(kJawProgram);
    addJawOptions(line);
    return line.helpText(page);
}

} // namespace movaldo::cli
