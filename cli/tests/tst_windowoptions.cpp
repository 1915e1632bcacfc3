// SPDX-License-Identifier: GPL-3.0-or-later
// movaldo's command line: arguments to options, or to the French usage error; which command
// lines the toolkit must see first.
#include "cli/windowoptions.h"

#include <QTest>

using namespace movaldo::cli;

// Checks the parsing of the window's command line, in both directions: argument lists that give
// options, and lists refused with an exact French message. Two more tests cover the early look for
// toolkit options and the layout of the help text. WindowOptions is declared as a metatype so that
// it can be a column of a test table. Arguments are given without the program's name, as the
// parser expects them.
Q_DECLARE_METATYPE(WindowOptions)

namespace {

// Builds the expected result of an ordinary start; request keeps its default, Request::Run, and a
// port left out stays empty, as the parser leaves it when no --port is given.
WindowOptions opened(const QString& program, const QString& port = QString())
{
    WindowOptions o;
    o.program = program;
    o.port = port;
    return o;
}

} // namespace

class TestWindowOptions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parsed_data();
    void parsed();
    void refused_data();
    void refused();
    void toolkitOptions_data();
    void toolkitOptions();
    void helpListsEveryOption();
};

void TestWindowOptions::parsed_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<WindowOptions>("expected");

    QTest::newRow("nothing: the window as it starts") << QStringList{} << WindowOptions{};
    QTest::newRow("a program") << QStringList{"show.aut"} << opened("show.aut");
    QTest::newRow("--port") << QStringList{"--port", "/dev/ttyUSB0"}
                            << opened(QString(), "/dev/ttyUSB0");
    QTest::newRow("--port=") << QStringList{"--port=/dev/ttyUSB0"}
                             << opened(QString(), "/dev/ttyUSB0");
    QTest::newRow("-p") << QStringList{"-p", "/dev/ttyUSB0"} << opened(QString(), "/dev/ttyUSB0");
    QTest::newRow("-p glued") << QStringList{"-p/dev/ttyUSB0"} << opened(QString(), "/dev/ttyUSB0");
    QTest::newRow("the simulated card")
        << QStringList{"show.aut", "--port", "simulation"} << opened("show.aut", "simulation");
    QTest::newRow("program after the port")
        << QStringList{"-p", "COM3", "show.aut"} << opened("show.aut", "COM3");
    // An option given twice is no error: the later value replaces the earlier one, and the program
    // between them is still found.
    QTest::newRow("the last --port counts")
        << QStringList{"-p", "/dev/ttyS0", "show.aut", "-p", "/dev/ttyUSB0"}
        << opened("show.aut", "/dev/ttyUSB0");
    // After "--" a leading dash no longer marks an option, the only way here to open a file named
    // like one.
    QTest::newRow("a name that begins with a dash, after --")
        << QStringList{"--", "-show.aut"} << opened("-show.aut");
    QTest::newRow("a name with blanks and accents")
        << QStringList{"mon été.aut"} << opened("mon été.aut");

    WindowOptions help;
    help.request = Request::Help;
    QTest::newRow("--help") << QStringList{"--help"} << help;
    // The expected value has neither program nor port, though both are on the line: parsing
    // returns as soon as it sees a request other than Run.
    QTest::newRow("-h among others") << QStringList{"show.aut", "-h", "-p", "x"} << help;
    WindowOptions version;
    version.request = Request::Version;
    QTest::newRow("--version") << QStringList{"--version"} << version;
    QTest::newRow("-v") << QStringList{"-v"} << version;
}

void TestWindowOptions::parsed()
{
    QFETCH(QStringList, arguments);
    QFETCH(WindowOptions, expected);
    const auto result = parseWindowOptions(arguments);
    const auto* options = std::get_if<WindowOptions>(&result);
    // get_if gives null when the variant holds a UsageError; its text is then printed as the
    // reason for the failure.
    if (!options)
        QFAIL(qPrintable(std::get<UsageError>(result).text));
    // The fields are compared one by one first, so that a failure shows the two values; the whole
    // comparison below also covers fields added later.
    QCOMPARE(options->request, expected.request);
    QCOMPARE(options->program, expected.program);
    QCOMPARE(options->port, expected.port);
    QVERIFY(*options == expected);
}

void TestWindowOptions::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown option") << QStringList{"--vite"} << "option inconnue « --vite ».";
    QTest::newRow("unknown short option")
        << QStringList{"show.aut", "-z"} << "option inconnue « -z ».";
    // The whole word must be quoted in the error, not split into single letters as "-z", "-o" and
    // so on.
    QTest::newRow("unknown word after one dash")
        << QStringList{"show.aut", "-zoom"} << "option inconnue « -zoom ».";
    // What the toolkit leaves of its own options: one whose value is missing.
    QTest::newRow("-style without its value")
        << QStringList{"show.aut", "-style"} << "l'option -style attend une valeur.";
    QTest::newRow("--platform without its value")
        << QStringList{"--platform"} << "l'option --platform attend une valeur.";
    QTest::newRow("an option of movaldo-run")
        << QStringList{"show.aut", "--simulate"} << "option inconnue « --simulate ».";
    QTest::newRow("--port without its value")
        << QStringList{"show.aut", "--port"} << "l'option --port attend une valeur (PÉRIPHÉRIQUE).";
    QTest::newRow("-p without its value")
        << QStringList{"-p"} << "l'option -p attend une valeur (PÉRIPHÉRIQUE).";
    // Here the option has a value, an empty one, so the error differs from that of a --port with
    // nothing after it.
    QTest::newRow("empty port") << QStringList{"--port="} << "--port demande un périphérique.";
    QTest::newRow("a value for --help")
        << QStringList{"--help=oui"} << "l'option --help ne prend pas de valeur.";
    QTest::newRow("two programs") << QStringList{"a.aut", "b.aut"}
                                  << "un seul programme à la fois.";
    // A lone "-" gets through as a program name and is refused by a check of its own, with a
    // message that says what to give instead.
    QTest::newRow("standard input")
        << QStringList{"-"}
        << "la fenêtre ne lit pas l'entrée standard : donnez un fichier de programme.";
    QTest::newRow("empty name") << QStringList{""} << "le nom du programme est vide.";
}

void TestWindowOptions::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const auto result = parseWindowOptions(arguments);
    // Must come before std::get, which throws when the variant holds the other type.
    QVERIFY2(std::holds_alternative<UsageError>(result), "accepted");
    QCOMPARE(std::get<UsageError>(result).text, error);
}

void TestWindowOptions::toolkitOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("mayHold");
    QTest::newRow("none") << QStringList{} << false;
    // Single letters after one dash and words after two are both ours, so neither calls for the
    // toolkit.
    QTest::newRow("ours only") << QStringList{"show.aut", "-p", "x", "--port", "y", "-h"} << false;
    // An unknown long option is not passed to the toolkit either; it is left for the parser to
    // refuse.
    QTest::newRow("unknown long option") << QStringList{"--vite"} << false;
    QTest::newRow("-style") << QStringList{"-style", "fusion", "show.aut"} << true;
    QTest::newRow("-platform") << QStringList{"show.aut", "-platform", "offscreen"} << true;
    // "-style" after "--" is a file name, so the search must stop there.
    QTest::newRow("after --, a file name") << QStringList{"--", "-style"} << false;
}

void TestWindowOptions::toolkitOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, mayHold);
    QCOMPARE(mayHoldToolkitOptions(arguments), mayHold);
}

void TestWindowOptions::helpListsEveryOption()
{
    const QString help = windowHelpText();
    QVERIFY(help.startsWith("Utilisation : movaldo [PROGRAMME] [--port PÉRIPHÉRIQUE]\n"));
    // The names are UTF-8 because of the accents, hence fromUtf8 before the search.
    for (const char* option :
         {"-p, --port PÉRIPHÉRIQUE", "-h, --help", "-v, --version", "PROGRAMME", "simulation"})
        QVERIFY2(help.contains(QString::fromUtf8(option)), option);
    // The help must fit a terminal of 80 columns, so each line has at most 79 characters.
    for (const QString& line : help.split(u'\n')) {
        QVERIFY2(line.size() <= 79, qPrintable(line));
        const QString text = line.trimmed();
        // French puts a blank before these marks, and wrapping at that blank would leave a mark
        // alone at the start of a line.
        for (const char* mark : {";", ":", "»"})
            QVERIFY2(!text.startsWith(QString::fromUtf8(mark)), qPrintable(line));
        // Likewise an opening quote must not be parted from the word it opens.
        QVERIFY2(!text.endsWith(u'«'), qPrintable(line));
    }
}

QTEST_GUILESS_MAIN(TestWindowOptions)
#include "tst_windowoptions.moc"
