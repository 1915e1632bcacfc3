// SPDX-License-Identifier: GPL-3.0-or-later
// movaldo-jaw: the lines of a jaw for a sound on stdout, ready for a program file, its summary
// on stderr and its exit codes.
#include "testing/jawsounds.h"
#include "testing/testfiles.h"
#include "testing/testhelpers.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace testing = movaldo::testing;

namespace {

testing::ToolRun jawTool(const QStringList& arguments)
{
    return testing::runTool(QStringLiteral(MOVALDO_JAW_CLI), arguments);
}

// "12 lignes (8,5 par seconde), 169 mots sur les 679 de la puce, E = 8 ; 9,4 s de son, la
// puce en tient environ 36,3 s."
const QRegularExpression kSummary(QStringLiteral(
    "^(\\d+) lignes \\((\\d+,\\d) par seconde\\), (\\d+) mots sur les (\\d+) de la puce, E = "
    "(\\d+) ; (?:(\\d+,\\d) s de son, la puce en tient environ (\\d+,\\d) s|aucun son assez "
    "fort : la mâchoire reste fermée)\\.\n"));

double decimal(const QString& text)
{
    return QString(text).replace(u',', u'.').toDouble();
}

} // namespace

class TestJawCli : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void exitStatuses_data();
    void exitStatuses();
    void linesCompileAfterTheirSon();
    void limitsFromTheSettings();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void TestJawCli::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(testing::writeSpeech(path("voix.wav"), testing::speechText(10)));
    QVERIFY(testing::writeWav(path("salves.wav"), 22050,
                              testing::burstsSound(22050, 3000, {{1000, 400}, {2000, 300}}, 0.3)));
    // Two minutes of short bursts: far more moves than the chip has words for.
    std::vector<testing::NoiseBurst> many;
    for (double ms = 200; ms < 120000; ms += 350)
        many.push_back({ms, 150, 0.5});
    QVERIFY(
        testing::writeWav(path("longue.wav"), 8000, testing::burstsSound(8000, 120000, many, 0)));
    QVERIFY(testing::writeWav(path("silence.wav"), 8000, std::vector<float>(8000)));
    QVERIFY(testing::writeBytes(path("texte.wav"), "ceci n'est pas un son\n"));
}

void TestJawCli::exitStatuses_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("lines");    // whether lines are printed
    QTest::addColumn<QString>("error"); // a line stderr holds, or "" for the summary alone

    const QStringList servo{"--servo", "0", "1", "--no-settings"};
    QTest::newRow("speech") << QStringList{"voix.wav"} + servo << 0 << true << "";
    QTest::newRow("within a budget")
        << QStringList{"voix.wav", "--words", "200"} + servo << 0 << true << "";
    QTest::newRow("silence") << QStringList{"silence.wav"} + servo << 0 << true << "";
    QTest::newRow("budget not met") << QStringList{"voix.wav", "-w", "5"} + servo << 1 << true
                                    << "Les lignes dépassent 5 mots, même à E = 255.";
    QTest::newRow("too long for the chip")
        << QStringList{"longue.wav"} + servo << 1 << true << "Les lignes ne tiennent pas";
    QTest::newRow("missing sound")
        << QStringList{"absent.wav"} + servo << 2 << false << "absent.wav";
    QTest::newRow("not a sound") << QStringList{"texte.wav"} + servo << 2 << false << "texte.wav";
    QTest::newRow("bad servo") << QStringList{"voix.wav", "--servo", "9", "0"} << 2 << false
                               << "movaldo-jaw : --servo attend une carte et un servo de 0 à 7, "
                                  "pas « 9 0 ».";
    QTest::newRow("missing settings")
        << QStringList{"voix.wav", "-s", "0", "1", "--settings", "absent.ini"} << 2 << false
        << "movaldo-jaw : fichier de réglages introuvable : ";
}

void TestJawCli::exitStatuses()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(bool, lines);
    QFETCH(QString, error);
    for (QString& a : arguments) {
        if (a.endsWith(QStringLiteral(".wav")) || a.endsWith(QStringLiteral(".ini")))
            a = path(a);
    }
    const testing::ToolRun r = jawTool(arguments);
    QVERIFY2(r.exitCode == status, qPrintable(r.err));
    QCOMPARE(!r.out.isEmpty(), lines);
    if (!error.isEmpty())
        QVERIFY2(r.err.contains(error), qPrintable(r.err));
    if (!lines)
        return;
    const auto m = kSummary.match(r.err);
    QVERIFY2(m.hasMatch(), qPrintable(r.err));
    // Every line ends with CR LF, and the summary counts them.
    QVERIFY(r.out.endsWith("\r\n"));
    QCOMPARE(r.out.count("\r\n"), m.captured(1).toInt());
    QCOMPARE(r.out.count('\n'), r.out.count("\r\n"));
    const int words = m.captured(3).toInt();
    const int room = m.captured(4).toInt();
    QVERIFY(room > 600 && room < 767);
    if (QByteArray(QTest::currentDataTag()) == "within a budget") {
        QVERIFY(words <= 200);
        QVERIFY(m.captured(5).toInt() >= 8);
    }
    if (QByteArray(QTest::currentDataTag()) == "speech") {
        QCOMPARE(m.captured(5).toInt(), 8);
        QVERIFY(decimal(m.captured(2)) <= 10);
        // What fits on the chip, from the words these seconds take.
        const double seconds = decimal(m.captured(6));
        QVERIFY(seconds > 9 && seconds < 12);
        QVERIFY(std::abs(decimal(m.captured(7)) - seconds * room / words) <
                0.06 * seconds * room / words);
    }
    if (QByteArray(QTest::currentDataTag()) == "silence")
        QVERIFY(m.captured(1).toInt() <= 2);
}

// Pasted after their SON line, the lines make a program the compiler and the checks take
// whole: no error, no warning.
void TestJawCli::linesCompileAfterTheirSon()
{
    const testing::ToolRun jaw = jawTool({path("salves.wav"), "-s", "2", "5", "--no-settings"});
    QCOMPARE(jaw.exitCode, 0);
    // The jaw starts closed: the bursts begin a second in.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\s*2\\s+5\\s+100\\r\\nRAMP 2 5 "))
                 .match(QString::fromLatin1(jaw.out))
                 .hasMatch(),
             jaw.out.left(80).constData());
    const QString program = path("crane.aut");
    QVERIFY(testing::writeBytes(program, "START:\r\nSON salves.wav\r\n" + jaw.out +
                                             "FIN:\r\nGOTO FIN\r\nEND\r\n"));
    const testing::ToolRun compile = testing::runTool(QStringLiteral(MOVALDO_COMPILE_CLI),
                                                      {program, "--check", "--no-settings"});
    const QString report = QString::fromUtf8(compile.out);
    // Notes only: SON makes no sound on the chip.
    QVERIFY2(compile.exitCode == 0, qPrintable(report + compile.err));
    QVERIFY2(!report.contains(QStringLiteral("erreur")) &&
                 !report.contains(QStringLiteral("avertissement")),
             qPrintable(report));
}

// Without --closed and --open the servo's limits are the jaw's closed and open positions; the
// options win over them.
void TestJawCli::limitsFromTheSettings()
{
    const QString settings = path("Zaruz.ini");
    QVERIFY(testing::writeBytes(settings, "[servos]\r\nc0s1=90,150,mâchoire\r\n"));
    const auto extremes = [](const QByteArray& out) {
        int low = 255;
        int high = 0;
        for (const QString& line :
             QString::fromLatin1(out).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            const QStringList w = line.split(u' ', Qt::SkipEmptyParts);
            const int p = (w[0] == u"RAMP" ? w[3] : w[2]).toInt();
            low = std::min(low, p);
            high = std::max(high, p);
        }
        return std::pair{low, high};
    };
    const testing::ToolRun limited =
        jawTool({path("salves.wav"), "-s", "0", "1", "--settings", settings});
    QCOMPARE(limited.exitCode, 0);
    QVERIFY2(QRegularExpression(QStringLiteral("^\\s*0\\s+1\\s+90\\r\\n"))
                 .match(QString::fromLatin1(limited.out))
                 .hasMatch(),
             limited.out.left(40).constData());
    const auto [low, high] = extremes(limited.out);
    QCOMPARE(low, 90);
    QVERIFY2(high >= 142 && high <= 150, qPrintable(QString::number(high)));

    const testing::ToolRun given = jawTool({path("salves.wav"), "-s", "0", "1", "--settings",
                                            settings, "--closed", "140", "--open", "100"});
    QCOMPARE(given.exitCode, 0);
    const auto [low2, high2] = extremes(given.out);
    // Within E (8) of the track, and of the servo's limits.
    QVERIFY2(low2 >= 92 && low2 <= 108, qPrintable(QString::number(low2)));
    QVERIFY2(high2 >= 140 && high2 <= 148, qPrintable(QString::number(high2)));
}

QTEST_GUILESS_MAIN(TestJawCli)
#include "tst_jawcli.moc"
