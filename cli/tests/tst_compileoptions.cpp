// SPDX-License-Identifier: GPL-3.0-or-later
// movaldo-compile's command line: arguments to options, or to the French usage error.
#include "cli/compileoptions.h"

#include <QTest>

using namespace movaldo::cli;

// QTest keeps the cells of a data table by their metatype, so the type must be known to it before
// addColumn() and QFETCH can carry a CompileOptions.
Q_DECLARE_METATYPE(CompileOptions)

namespace {

// The expected value of a row: the program, the output if there is one, and the defaults for all
// the rest. A parser that touches a field the row does not mention therefore fails the comparison.
// An output of nullopt means that no -o was given, which is not the same as an empty name.
CompileOptions compiled(const QString& program, std::optional<QString> output = std::nullopt)
{
    CompileOptions o;
    o.program = program;
    o.output = std::move(output);
    return o;
}

} // namespace

// Qt Test pairs the slots by name: parsed_data() fills the table, then parsed() runs once for each
// of its rows, and likewise for refused. Renaming one of a pair without the other leaves the test
// without its data.
class TestCompileOptions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parsed_data();
    void parsed();
    void refused_data();
    void refused();
    void helpListsEveryOption();
};

void TestCompileOptions::parsed_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<CompileOptions>("expected");

    QTest::newRow("program alone") << QStringList{"show.aut"} << compiled("show.aut");
    // This row and the three after it give the same output name in each spelling: a separate
    // argument, an equals sign, or glued to the short letter. The option may also stand before the
    // program.
    QTest::newRow("-o") << QStringList{"show.aut", "-o", "x.hex"} << compiled("show.aut", "x.hex");
    QTest::newRow("--output") << QStringList{"--output", "x.hex", "show.aut"}
                              << compiled("show.aut", "x.hex");
    QTest::newRow("--output=") << QStringList{"show.aut", "--output=x.hex"}
                               << compiled("show.aut", "x.hex");
    QTest::newRow("-o glued") << QStringList{"show.aut", "-ox.hex"}
                              << compiled("show.aut", "x.hex");
    // A single dash is a value here, kept as it is, and not the start of an option.
    QTest::newRow("standard output")
        << QStringList{"show.aut", "-o", "-"} << compiled("show.aut", "-");
    QTest::newRow("standard input") << QStringList{"-"} << compiled("-");
    // After "--" nothing is read as an option, so the dash stays part of the program's name.
    QTest::newRow("a name that begins with a dash, after --")
        << QStringList{"--", "-show.aut"} << compiled("-show.aut");

    // One expected value for three rows: long forms, short forms, and short letters joined behind
    // one dash must set the same three flags.
    CompileOptions choices = compiled("show.aut");
    choices.quartz = true;
    choices.protect = true;
    choices.rs232 = true;
    QTest::newRow("long forms") << QStringList{"show.aut", "--quartz", "--protect", "--rs232"}
                                << choices;
    QTest::newRow("short forms") << QStringList{"-x", "-p", "-r", "show.aut"} << choices;
    QTest::newRow("short forms together") << QStringList{"-xpr", "show.aut"} << choices;
    // --compare and a duration are only expected together with the timeline; refused_data() holds
    // the row where --compare stands alone.
    CompileOptions compare = compiled("show.aut");
    compare.timeline = true;
    compare.compare = true;
    compare.durationSeconds = 2.5;
    QTest::newRow("--timeline --compare")
        << QStringList{"show.aut", "-t", "--compare", "-d", "2.5"} << compare;
    CompileOptions events = compiled("show.aut");
    events.timeline = true;
    events.events = true;
    QTest::newRow("--timeline --events") << QStringList{"show.aut", "--events", "-t"} << events;

    // The same value is expected for --help alone and for -h after a program: a request for help
    // keeps nothing of the program already read.
    CompileOptions help;
    help.request = Request::Help;
    QTest::newRow("--help") << QStringList{"--help"} << help;
    QTest::newRow("-h") << QStringList{"show.aut", "-h"} << help;
    CompileOptions version;
    version.request = Request::Version;
    QTest::newRow("--version") << QStringList{"--version"} << version;
}

void TestCompileOptions::parsed()
{
    QFETCH(QStringList, arguments);
    QFETCH(CompileOptions, expected);
    const auto result = parseCompileOptions(arguments);
    const auto* options = std::get_if<CompileOptions>(&result);
    // QFAIL leaves the function, so the pointer is valid below, and the parser's own message tells
    // why the row was refused.
    if (!options)
        QFAIL(qPrintable(std::get<UsageError>(result).text));
    // The fields are compared one by one first because QCOMPARE prints both values when they
    // differ. The last line only says true or false, but it covers the fields not listed, such as
    // timeline, events and the duration.
    QCOMPARE(options->request, expected.request);
    QCOMPARE(options->program, expected.program);
    QCOMPARE(options->output, expected.output);
    QCOMPARE(options->quartz, expected.quartz);
    QCOMPARE(options->protect, expected.protect);
    QCOMPARE(options->rs232, expected.rs232);
    QVERIFY(*options == expected);
}

void TestCompileOptions::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown option")
        << QStringList{"show.aut", "--vite"} << "option inconnue « --vite ».";
    // The message names the option as it was typed, -o here and --output in the next row.
    QTest::newRow("-o without its value")
        << QStringList{"show.aut", "-o"} << "l'option -o attend une valeur (SORTIE).";
    QTest::newRow("--output without its value")
        << QStringList{"show.aut", "--output"} << "l'option --output attend une valeur (SORTIE).";
    // An equals sign with nothing after it does give a value, an empty one, so the message differs
    // from that of a missing value.
    QTest::newRow("empty output") << QStringList{"show.aut", "--output="}
                                  << "-o demande un nom de fichier.";
    QTest::newRow("a value for --quartz")
        << QStringList{"show.aut", "--quartz=oui"} << "l'option --quartz ne prend pas de valeur.";
    QTest::newRow("no program") << QStringList{"-x"} << "aucun programme donné.";
    QTest::newRow("-o with --check") << QStringList{"show.aut", "-c", "-o", "x.hex"}
                                     << "-o ne sert pas avec --check : aucune image n'est écrite.";
    // Writing to standard output is refused as well: with --timeline there is no image to send
    // there.
    QTest::newRow("-o - with --timeline")
        << QStringList{"show.aut", "--output=-", "-t"}
        << "-o ne sert pas avec --timeline : aucune image n'est écrite.";
    QTest::newRow("two programs") << QStringList{"a.aut", "b.aut"}
                                  << "un seul programme à la fois.";
    QTest::newRow("--compare alone")
        << QStringList{"show.aut", "--compare"} << "--compare ne sert qu'avec --timeline.";
    QTest::newRow("--events alone")
        << QStringList{"show.aut", "--events"} << "--events ne sert qu'avec --timeline.";
    // The timeline is asked for, so that only the conflict between the two options is left to
    // report.
    QTest::newRow("--events with --compare")
        << QStringList{"show.aut", "-t", "--compare", "--events"}
        << "--events ne va pas avec --compare.";
    // The input itself is well formed; only the absence of --timeline makes it wrong.
    QTest::newRow("--entree without --timeline")
        << QStringList{"show.aut", "--entree", "GP3=1@2000"}
        << "--entree ne sert qu'avec --timeline.";
    // The time after the "@" is missing, and the message quotes the whole value as it was given.
    QTest::newRow("--entree, badly written")
        << QStringList{"show.aut", "-t", "--entree", "GP3=1"}
        << "--entree attend GPn=v@MS : une entrée de GP1 à GP5, le niveau 0 ou 1 et le temps en "
           "millisecondes, par exemple GP3=1@2000, pas « GP3=1 ».";
}

void TestCompileOptions::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const auto result = parseCompileOptions(arguments);
    // Stops the row before std::get, which would throw on an accepted command line.
    QVERIFY2(std::holds_alternative<UsageError>(result), "accepted");
    QCOMPARE(std::get<UsageError>(result).text, error);
}

void TestCompileOptions::helpListsEveryOption()
{
    const QString help = compileHelpText();
    QVERIFY(help.startsWith("Utilisation : movaldo-compile PROGRAMME"));
    // The list is kept by hand: a new option is checked only once its line is added here.
    for (const char* option : {"-o, --output SORTIE", "-x, --quartz", "-p, --protect",
                               "-r, --rs232", "-h, --help", "-v, --version"})
        QVERIFY2(help.contains(QString::fromUtf8(option)), option);
    // 79 columns, and French punctuation never wrapped away from its word.
    for (const QString& line : help.split(u'\n')) {
        // size() counts UTF-16 units and not bytes, so an accented letter written as one character
        // takes one column.
        QVERIFY2(line.size() <= 79, qPrintable(line));
        // The indentation is removed first, or a mark wrapped to the start of an indented line
        // would go unseen.
        const QString text = line.trimmed();
        for (const char* mark : {";", ":", "»"})
            QVERIFY2(!text.startsWith(QString::fromUtf8(mark)), qPrintable(line));
        // An opening quotation mark left at the end would be parted from the word it opens.
        QVERIFY2(!text.endsWith(u'«'), qPrintable(line));
    }
}

// Runs without a graphical application, so the test needs no display. The moc file is included
// below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCompileOptions)
#include "tst_compileoptions.moc"
