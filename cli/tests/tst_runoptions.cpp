// SPDX-License-Identifier: GPL-3.0-or-later
// movaldo-run's command line: arguments to options, or to the French usage error.
#include "cli/runoptions.h"

#include <QTest>

using namespace movaldo::cli;

// Lets QTest store a RunOptions in a cell of the data table and QFETCH take it out again.
Q_DECLARE_METATYPE(RunOptions)

namespace {

// Sets the two fields that nearly every row needs and leaves the defaults elsewhere, so that a
// row's expected value shows only what its arguments change.
RunOptions played(const QString& program, const QString& port)
{
    RunOptions o;
    o.program = program;
    o.port = port;
    return o;
}

} // namespace

// The _data slots build the tables and the slots of the same name run once per row. The accepted
// lines are compared as whole values, the refused ones by the exact text of their message.
class TestRunOptions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parsed_data();
    void parsed();
    void refused_data();
    void refused();
    void helpListsEveryOption();
};

void TestRunOptions::parsed_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<RunOptions>("expected");

    // The value that the first rows share: the same program and port, whatever the order and the
    // spelling of --port.
    const RunOptions plain = played("show.aut", "/dev/ttyUSB0");
    QTest::newRow("program and port") << QStringList{"show.aut", "--port", "/dev/ttyUSB0"} << plain;
    QTest::newRow("options before the program")
        << QStringList{"--port", "/dev/ttyUSB0", "show.aut"} << plain;
    QTest::newRow("--port=") << QStringList{"show.aut", "--port=/dev/ttyUSB0"} << plain;
    QTest::newRow("-p") << QStringList{"show.aut", "-p", "/dev/ttyUSB0"} << plain;
    // All that follows the letter is the value, slashes included; the rest is not read as more
    // short options.
    QTest::newRow("-p glued") << QStringList{"show.aut", "-p/dev/ttyUSB0"} << plain;

    // Expected by four rows, from long forms to joined letters, which must all come to the same
    // value.
    RunOptions all = plain;
    all.pauseMs = 120;
    all.beep = false;
    all.durationSeconds = 0.5;
    QTest::newRow("long forms") << QStringList{"show.aut", "--port",    "/dev/ttyUSB0", "--pause",
                                               "120",      "--no-beep", "--duration",   "0.5"}
                                << all;
    QTest::newRow("short forms") << QStringList{"show.aut", "-p", "/dev/ttyUSB0", "-w",
                                                "120",      "-n", "-d",           "0.5"}
                                 << all;
    // In "-nw" the n takes no value, so the w may follow it and takes the next argument, 120. In
    // "-d0.5" the value is glued to its letter.
    QTest::newRow("short forms together")
        << QStringList{"show.aut", "-p", "/dev/ttyUSB0", "-nw", "120", "-d0.5"} << all;
    // A comma is accepted as the decimal sign, so "0,5" must equal the 0.5 of the rows above.
    QTest::newRow("a decimal comma")
        << QStringList{"show.aut", "-p", "/dev/ttyUSB0", "-nw", "120", "-d", "0,5"} << all;
    // Only the sound goes: the beep has its own option and stays on.
    RunOptions silent = plain;
    silent.sound = false;
    QTest::newRow("--no-sound") << QStringList{"show.aut", "-p", "/dev/ttyUSB0", "--no-sound"}
                                << silent;

    // The highest values accepted: the pause is the largest signed 32-bit number, and the duration
    // is the bound itself. The refused rows begin just above, at 2000001 seconds.
    RunOptions longest = plain;
    longest.pauseMs = 2147483647;
    longest.durationSeconds = 2e6;
    QTest::newRow("largest values")
        << QStringList{"show.aut",   "-p",         "/dev/ttyUSB0", "--pause",
                       "2147483647", "--duration", "2000000"}
        << longest;
    // Zero is a setting like another: the optional must hold 0 and not be empty, which would mean
    // that the option was not given.
    RunOptions zero = plain;
    zero.pauseMs = 0;
    zero.durationSeconds = 0;
    QTest::newRow("zero values") << QStringList{"show.aut", "-p", "/dev/ttyUSB0", "-w", "0",
                                                "-d",       "0"}
                                 << zero;

    // A dash alone is the program's name for standard input and not an unfinished option.
    QTest::newRow("standard input")
        << QStringList{"-", "-p", "/dev/ttyUSB0"} << played("-", "/dev/ttyUSB0");
    // Without the "--", the name would be read as a group of short options.
    QTest::newRow("a name that begins with a dash, after --")
        << QStringList{"-p", "/dev/ttyUSB0", "--", "-show.aut"}
        << played("-show.aut", "/dev/ttyUSB0");
    // A repeated option replaces its earlier value; it is neither refused nor added to it.
    QTest::newRow("the last --port counts")
        << QStringList{"show.aut", "-p", "/dev/ttyS0", "-p", "/dev/ttyUSB0"} << plain;

    // A real port only when one is named: without --port, the simulated card at a line's pace.
    RunOptions byDefault = played("show.aut", QStringLiteral("simulation"));
    // The flag is what separates this row from the next: the port is the same, but only a port
    // taken by default is told to the user. With --port simulation the choice was made by name and
    // the flag stays false.
    byDefault.portByDefault = true;
    QTest::newRow("no port") << QStringList{"show.aut"} << byDefault;
    QTest::newRow("--port simulation") << QStringList{"show.aut", "--port", "simulation"}
                                       << played("show.aut", QStringLiteral("simulation"));

    // With --simulate there is no port at all: the field is empty, and portByDefault stays false
    // although no --port was given.
    RunOptions simulated = played("show.aut", QString());
    simulated.simulate = true;
    simulated.durationSeconds = 600;
    QTest::newRow("--simulate") << QStringList{"show.aut", "--simulate", "--duration", "600"}
                                << simulated;
    // The s is a flag, so the d that ends the group takes 600 as its value.
    QTest::newRow("-s") << QStringList{"-sd", "600", "show.aut"} << simulated;
    // Only the events flag is added, and --events may come before the -s it depends on.
    RunOptions withEvents = simulated;
    withEvents.events = true;
    QTest::newRow("--simulate --events")
        << QStringList{"show.aut", "--events", "-s", "-d", "600"} << withEvents;
    RunOptions withInputs = simulated;
    // Each entry is the pin, its level and the time in ms, so GP3=1@2000 gives {3, 1, 2000}. The
    // list is not sorted by time: GP1 at 0 stays last, and whoever plays the inputs must not count
    // on their order.
    withInputs.inputs = {{3, 1, 2000}, {3, 0, 2500}, {1, 1, 0}};
    QTest::newRow("--entree, repeated, kept in the order given")
        << QStringList{"show.aut",
                       "-s",
                       "-d",
                       "600",
                       "--entree",
                       "GP3=1@2000",
                       "--entree=GP3=0@2500",
                       "--entree",
                       "GP1=1@0"}
        << withInputs;

    // Only the file's name is kept: the parser is not asked whether the file exists, which
    // servoTableFor() looks at later.
    RunOptions otherSettings = plain;
    otherSettings.settings.file = QStringLiteral("atelier.ini");
    QTest::newRow("--settings") << QStringList{"show.aut", "-p", "/dev/ttyUSB0", "--settings",
                                               "atelier.ini"}
                                << otherSettings;
    // The file name stays empty here too; it is the none flag that tells "no file" from "the
    // window's file".
    RunOptions noSettings = plain;
    noSettings.settings.none = true;
    QTest::newRow("--no-settings")
        << QStringList{"show.aut", "-p", "/dev/ttyUSB0", "--no-settings"} << noSettings;
    // The option takes away a default that is true, and the settings file is still the window's.
    RunOptions noNames = plain;
    noNames.settings.names = false;
    QTest::newRow("--no-names") << QStringList{"show.aut", "-p", "/dev/ttyUSB0", "--no-names"}
                                << noNames;

    RunOptions help;
    help.request = Request::Help;
    QTest::newRow("--help") << QStringList{"--help"} << help;
    // Help comes before the checks of the values: "abc" is no pause, yet the line is not refused.
    // Nothing of the program is kept either.
    QTest::newRow("-h among others") << QStringList{"show.aut", "-h", "--pause", "abc"} << help;
    // As with help, no program is asked for.
    RunOptions version;
    version.request = Request::Version;
    QTest::newRow("--version") << QStringList{"--version"} << version;
    QTest::newRow("-v") << QStringList{"-v"} << version;
}

void TestRunOptions::parsed()
{
    QFETCH(QStringList, arguments);
    QFETCH(RunOptions, expected);
    const auto result = parseRunOptions(arguments);
    const auto* options = std::get_if<RunOptions>(&result);
    // Shows the parser's message for a row that should have been accepted and leaves before the
    // pointer is used.
    if (!options)
        QFAIL(qPrintable(std::get<UsageError>(result).text));
    // These comparisons print both values when a field differs. A field with no line here, such as
    // sound, events, inputs, settings or portByDefault, is checked only by the whole comparison at
    // the end, which does not say which one is wrong.
    QCOMPARE(options->request, expected.request);
    QCOMPARE(options->program, expected.program);
    QCOMPARE(options->port, expected.port);
    QCOMPARE(options->pauseMs, expected.pauseMs);
    QCOMPARE(options->beep, expected.beep);
    QCOMPARE(options->durationSeconds, expected.durationSeconds);
    QCOMPARE(options->simulate, expected.simulate);
    QVERIFY(*options == expected);
}

void TestRunOptions::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    // The rows that follow give a program and a port, "x", so that the fault named by the row is
    // the one reported.
    QTest::newRow("unknown long option")
        << QStringList{"show.aut", "-p", "x", "--vite"} << "option inconnue « --vite ».";
    // The message gives the option's name without the value attached to it.
    QTest::newRow("unknown option with a value")
        << QStringList{"show.aut", "-p", "x", "--vite=2"} << "option inconnue « --vite ».";
    QTest::newRow("unknown short option")
        << QStringList{"show.aut", "-p", "x", "-z"} << "option inconnue « -z ».";
    // The n is known and is passed over; the message names the z alone.
    QTest::newRow("unknown letter among short options")
        << QStringList{"show.aut", "-p", "x", "-nz"} << "option inconnue « -z ».";
    // Here the very first letter is unknown, so the whole word is quoted and not its first letter.
    QTest::newRow("unknown word after one dash")
        << QStringList{"show.aut", "-p", "x", "-zoom"} << "option inconnue « -zoom ».";
    QTest::newRow("--settings with --no-settings")
        << QStringList{"show.aut", "-p", "x", "--settings", "a.ini", "--no-settings"}
        << "--settings et --no-settings s'excluent : gardez-en un.";
    QTest::newRow("--port without its value")
        << QStringList{"show.aut", "--port"} << "l'option --port attend une valeur (PÉRIPHÉRIQUE).";
    QTest::newRow("-d without its value")
        << QStringList{"show.aut", "-p", "x", "-d"} << "l'option -d attend une valeur (SECONDES).";
    // The message names the letter that lacks its value, not the group it was typed in.
    QTest::newRow("-nw without its value")
        << QStringList{"show.aut", "-p", "x", "-nw"} << "l'option -w attend une valeur (MS).";
    QTest::newRow("a value for --no-beep") << QStringList{"show.aut", "-p", "x", "--no-beep=1"}
                                           << "l'option --no-beep ne prend pas de valeur.";
    QTest::newRow("pause not a number")
        << QStringList{"show.aut", "-p", "x", "--pause", "abc"}
        << "--pause attend un nombre entier de millisecondes, pas « abc ».";
    // The argument after --pause is its value even when it begins with a dash, so the message is
    // about the number and not about an unknown option.
    QTest::newRow("negative pause")
        << QStringList{"show.aut", "-p", "x", "--pause", "-5"}
        << "--pause attend un nombre entier de millisecondes, pas « -5 ».";
    // The pause is a whole number of milliseconds, while the duration accepts a fraction.
    QTest::newRow("pause with a fraction")
        << QStringList{"show.aut", "-p", "x", "--pause", "1.5"}
        << "--pause attend un nombre entier de millisecondes, pas « 1.5 ».";
    QTest::newRow("duration not a number")
        << QStringList{"show.aut", "-p", "x", "-d", "bientôt"}
        << "--duration attend un nombre de secondes (de 0 à 2000000), pas « bientôt ».";
    // One more than the bound, which is itself accepted in parsed_data().
    QTest::newRow("duration beyond the bound")
        << QStringList{"show.aut", "-p", "x", "-d", "2000001"}
        << "--duration attend un nombre de secondes (de 0 à 2000000), pas « 2000001 ».";
    // A NaN is neither below 0 nor above 2000000, so testing for those two cases alone would let
    // it through.
    QTest::newRow("duration not finite")
        << QStringList{"show.aut", "-p", "x", "-d", "nan"}
        << "--duration attend un nombre de secondes (de 0 à 2000000), pas « nan ».";
    QTest::newRow("no program") << QStringList{"-p", "x"} << "il manque le fichier du programme.";
    // The message counts the files given, hence the 2.
    QTest::newRow("two programs") << QStringList{"a.aut", "b.aut", "-p", "x"}
                                  << "un seul fichier de programme, pas 2.";
    // An empty port is not the same as no --port: the first is refused, the second chooses the
    // simulated card.
    QTest::newRow("empty port") << QStringList{"show.aut", "--port="}
                                << "--port sans périphérique : nommez le port de la carte, ou "
                                   "retirez --port pour la carte simulée.";
    QTest::newRow("--events on a port") << QStringList{"show.aut", "-p", "/dev/ttyUSB0", "--events"}
                                        << "--events ne sert qu'avec --simulate.";
    // One text for all the badly written inputs, with the value as it was typed in place of %1.
    const QString inputForm = QStringLiteral(
        "--entree attend GPn=v@MS : une entrée de GP1 à GP5, le niveau 0 ou 1 et le temps en "
        "millisecondes, par exemple GP3=1@2000, pas « %1 ».");
    // One fault in each: a pin just under and just over the range 1 to 5, a level other than 0 or
    // 1, no time, lower case, a negative time, a fraction, spaces, and a time beyond what 32 bits
    // hold. The duration is given with -s so that nothing else is wrong with the line.
    for (const char* bad : {"GP0=1@5", "GP6=1@5", "GP3=2@5", "GP3=1", "gp3=1@5", "GP3=1@-5",
                            "GP3=1@2,5", "GP3 = 1@5", "GP3=1@99999999999"}) {
        QTest::newRow(qPrintable(QStringLiteral("--entree ") + QString::fromUtf8(bad)))
            << QStringList{"show.aut", "-s", "-d", "1", "--entree", QString::fromUtf8(bad)}
            << inputForm.arg(QString::fromUtf8(bad));
    }
    // Refused even for the port named "simulation": that one is played at the pace of a real line,
    // --simulate in virtual time.
    QTest::newRow("--simulate with a port")
        << QStringList{"show.aut", "-s", "-d", "1", "-p", "simulation"}
        << "--simulate joue sur la carte simulée, sans port : retirez --port.";
    // In virtual time nothing else would end a program that loops, so the duration is required
    // here and optional on a port.
    QTest::newRow("--simulate without --duration")
        << QStringList{"show.aut", "-s"}
        << "--simulate demande --duration SECONDES : le programme tourne sans fin.";
    // An empty command line is treated as a missing program; the missing port is no fault, since
    // it has a default.
    QTest::newRow("nothing at all") << QStringList{} << "il manque le fichier du programme.";
}

void TestRunOptions::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const auto result = parseRunOptions(arguments);
    // Without this stop, std::get would throw on an accepted line instead of failing the row
    // clearly.
    QVERIFY2(std::holds_alternative<UsageError>(result), "accepted");
    QCOMPARE(std::get<UsageError>(result).text, error);
}

// The help page is made from the option table: every option appears with both its forms.
void TestRunOptions::helpListsEveryOption()
{
    const QString help = runHelpText();
    QVERIFY(help.startsWith("Utilisation : movaldo-run PROGRAMME [--port PÉRIPHÉRIQUE]"));
    // Both forms and the name of the value must appear exactly as spaced here, so a change in the
    // help's layout shows up in this list.
    for (const char* option :
         {"-p, --port PÉRIPHÉRIQUE", "-w, --pause MS", "-n, --no-beep", "-d, --duration SECONDES",
          "-s, --simulate", "--no-sound", "-h, --help", "-v, --version", "PROGRAMME"})
        QVERIFY2(help.contains(QString::fromUtf8(option)), option);
    // 79 columns, and French punctuation never wrapped away from its word.
    for (const QString& line : help.split(u'\n')) {
        // Counted in UTF-16 units, so the accents of PÉRIPHÉRIQUE do not count double as they
        // would in UTF-8 bytes.
        QVERIFY2(line.size() <= 79, qPrintable(line));
        // Continuation lines may be indented, so the first visible character is what must not be a
        // mark.
        const QString text = line.trimmed();
        for (const char* mark : {";", ":", "»"})
            QVERIFY2(!text.startsWith(QString::fromUtf8(mark)), qPrintable(line));
        // The line as a whole is tested here: an opening quotation mark must stay with the word
        // that follows it.
        QVERIFY2(!text.endsWith(u'«'), qPrintable(line));
    }
}

// A main function without a graphical application, so the test also runs where there is no
// display.
QTEST_GUILESS_MAIN(TestRunOptions)
#include "tst_runoptions.moc"
