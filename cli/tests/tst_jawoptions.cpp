// SPDX-License-Identifier: GPL-3.0-or-later
// movaldo-jaw's command line: arguments to options, or to the French usage error.
#include "cli/jawoptions.h"

#include <QTest>

using namespace movaldo::cli;

// Needed for the JawOptions column of the data table, whose cells QTest stores by metatype.
Q_DECLARE_METATYPE(JawOptions)

namespace {

// Every expected value starts from the same sound file and the servo given; positions, tolerance,
// look-ahead and words keep their defaults unless a row changes them.
JawOptions jaw(int card, int servo)
{
    JawOptions o;
    o.sound = QStringLiteral("voix.wav");
    o.card = card;
    o.servo = servo;
    return o;
}

} // namespace

// Each _data slot feeds the slot of the same name without the suffix, which runs once per row;
// helpFits() has no table and runs once.
class TestJawOptions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parsed_data();
    void parsed();
    void refused_data();
    void refused();
    void helpFits();
};

void TestJawOptions::parsed_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<JawOptions>("expected");

    // --servo takes the two arguments that follow it, the card and then the servo.
    QTest::newRow("sound and servo") << QStringList{"voix.wav", "--servo", "2", "5"} << jaw(2, 5);
    // Exactly two arguments are taken after -s: the third word is the sound file again.
    QTest::newRow("servo first, short form")
        << QStringList{"-s", "0", "7", "voix.wav"} << jaw(0, 7);
    // The closed position may be above the open one, so the parser must not put the two in order.
    // The row also mixes long and short forms, and writes 42,5 with a decimal comma, which must be
    // read as 42.5.
    JawOptions all = jaw(1, 3);
    all.closed = 200;
    all.open = 120;
    all.tolerance = 4;
    all.lookaheadMs = 42.5;
    all.words = 300;
    all.settings.none = true;
    all.settings.names = true;
    QTest::newRow("every option, closed above open")
        << QStringList{"voix.wav",    "--servo", "1",   "3",   "--closed",
                       "200",         "--open",  "120", "-e",  "4",
                       "--lookahead", "42,5",    "-w",  "300", "--no-settings"}
        << all;
    // Card 0 and servo 0 are real values and must not pass for an absent --servo.
    JawOptions settings = jaw(0, 0);
    settings.settings.file = QStringLiteral("r.ini");
    QTest::newRow("--settings") << QStringList{"voix.wav", "-s", "0", "0", "--settings", "r.ini"}
                                << settings;
    // The "--" comes after the two numbers of --servo and only frees the name that follows it.
    JawOptions dashed = jaw(0, 1);
    dashed.sound = QStringLiteral("-voix.wav");
    QTest::newRow("a sound whose name begins with a dash")
        << QStringList{"--servo", "0", "1", "--", "-voix.wav"} << dashed;
    JawOptions help;
    help.request = Request::Help;
    QTest::newRow("--help") << QStringList{"--help"} << help;
}

void TestJawOptions::parsed()
{
    QFETCH(QStringList, arguments);
    QFETCH(JawOptions, expected);
    const auto result = parseJawOptions(arguments);
    const auto* options = std::get_if<JawOptions>(&result);
    // A refused row ends here with the parser's message, before the pointer is used.
    if (!options)
        QFAIL(qPrintable(std::get<UsageError>(result).text));
    QCOMPARE(options->sound, expected.sound);
    QCOMPARE(options->card, expected.card);
    QCOMPARE(options->servo, expected.servo);
    // Covers the fields without a line of their own: positions, tolerance, look-ahead, words and
    // settings.
    QVERIFY(*options == expected);
}

void TestJawOptions::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::newRow("no servo") << QStringList{"voix.wav"}
                              << "--servo C S manque : la carte et le servo de la mâchoire.";
    // Here the word is missing because the line ends; in the next row another option stands in its
    // place. Both must give the same message, and --open must not be swallowed as the servo's
    // number.
    QTest::newRow("one number for --servo")
        << QStringList{"voix.wav", "--servo", "2"}
        << "--servo attend deux nombres : la carte et le servo.";
    QTest::newRow("an option after one number")
        << QStringList{"--servo", "2", "--open", "150", "voix.wav"}
        << "--servo attend deux nombres : la carte et le servo.";
    // The range is that of both numbers, so the message quotes the pair, although only the 8 is
    // out of it.
    QTest::newRow("servo 8") << QStringList{"voix.wav", "--servo", "0", "8"}
                             << "--servo attend une carte et un servo de 0 à 7, pas « 0 8 ».";
    // 3 is the value just under the lowest position allowed.
    QTest::newRow("closed 3") << QStringList{"voix.wav", "-s", "0", "0", "--closed", "3"}
                              << "--closed attend une position de 4 à 255, pas « 3 ».";
    // A word that is no number gets the same message as a number out of range.
    QTest::newRow("open in words") << QStringList{"voix.wav", "-s", "0", "0", "--open", "haut"}
                                   << "--open attend une position de 4 à 255, pas « haut ».";
    // 256 is one past the top. The message uses the long name even though the short one was typed.
    QTest::newRow("tolerance 256") << QStringList{"voix.wav", "-s", "0", "0", "-e", "256"}
                                   << "--tolerance attend un écart de 0 à 255, pas « 256 ».";
    QTest::newRow("negative look-ahead")
        << QStringList{"voix.wav", "-s", "0", "0", "--lookahead=-5"}
        << "--lookahead attend des millisecondes de 0 à 1000, pas « -5 ».";
    QTest::newRow("no words") << QStringList{"voix.wav", "-s", "0", "0", "--words", "0"}
                              << "--words attend un nombre de mots de 1 à 1000000, pas « 0 ».";
    // The servo is given in full, so the missing sound is the only thing left to report.
    QTest::newRow("no sound") << QStringList{"-s", "0", "0"} << "aucun fichier son donné.";
    QTest::newRow("two sounds") << QStringList{"a.wav", "b.wav", "-s", "0", "0"}
                                << "un seul fichier son à la fois.";
    // This tool does not offer the option, so it is unknown here, while movaldo-run accepts it.
    QTest::newRow("no --no-names here") << QStringList{"voix.wav", "-s", "0", "0", "--no-names"}
                                        << "option inconnue « --no-names ».";
    // The text is the one settingsChoice() returns, which movaldo-run's test expects too: changing
    // it means changing both tests.
    QTest::newRow("both settings")
        << QStringList{"voix.wav", "-s", "0", "0", "--settings", "r.ini", "--no-settings"}
        << "--settings et --no-settings s'excluent : gardez-en un.";
}

void TestJawOptions::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const auto result = parseJawOptions(arguments);
    // Guards the std::get below, which throws when the line was accepted.
    QVERIFY2(std::holds_alternative<UsageError>(result), "accepted");
    QCOMPARE(std::get<UsageError>(result).text, error);
}

void TestJawOptions::helpFits()
{
    const QString help = jawHelpText();
    QVERIFY(help.startsWith("Utilisation : movaldo-jaw FICHIER-SON --servo C S"));
    // The 79 columns are counted in UTF-16 units, so accents do not make a line look longer than
    // it shows.
    for (const QString& line : help.split(u'\n'))
        QVERIFY2(line.size() <= 79, qPrintable(line));
}

// No display is needed: the test only handles strings and values.
QTEST_GUILESS_MAIN(TestJawOptions)
#include "tst_jawoptions.moc"
