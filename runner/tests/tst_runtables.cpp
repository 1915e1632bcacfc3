// SPDX-License-Identifier: GPL-3.0-or-later
// The run tables built at RUN: lines, their starts, the labels and the line selections.
#include "runner/runtables.h"

#include <QTest>

using namespace movaldo::runner;

// Qt Test runs each _data slot first, then the slot of the same name once per row, so a failing
// row does not keep the later ones from running. The tables come straight from the program's text
// through buildRunTables(); only the sounds need a second step before their paths can be compared.
class TestRunTables : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void lines_data();
    void lines();
    void labels_data();
    void labels();
    void rampGroups_data();
    void rampGroups();
    void sounds_data();
    void sounds();
};

void TestRunTables::lines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    // One entry more than there are lines: the 1-based start of each line, then the 1-based
    // position of the last LF, or 0 when the text has none.
    QTest::addColumn<QList<qsizetype>>("starts");
    // Selections as start:length pairs, one per line.
    QTest::addColumn<QStringList>("selections");

    // The first line takes characters 1 to 8, so END starts at 9 and the last LF is character 13.
    // Selections start from 0, and their lengths agree with the next entry less this one less 1: 9
    // - 1 - 1 = 7 takes in the CR, while 13 - 9 - 1 = 3 leaves out that of the last line.
    QTest::newRow("start-up text")
        << "START:\r\nEND\r\n"
        << QStringList{"START:", "END"} << QList<qsizetype>{1, 9, 13} << QStringList{"0:7", "8:3"};
    QTest::newRow("no LF: no line")
        << "START:" << QStringList{} << QList<qsizetype>{0} << QStringList{};
    QTest::newRow("empty text") << "" << QStringList{} << QList<qsizetype>{0} << QStringList{};
    QTest::newRow("text after the last LF is no line and is not selected")
        << "START:\r\nDELAYMS 5" << QStringList{"START:"} << QList<qsizetype>{1, 8}
        << QStringList{"0:6"};
    // The empty line starts at 4 and the last LF is also character 4. The difference less 1 would
    // be -1, where a length of 0 is expected.
    QTest::newRow("empty last line of a lone LF")
        << "A\r\n\n"
        << QStringList{"A", ""} << QList<qsizetype>{1, 4, 4} << QStringList{"0:2", "3:0"};
    QTest::newRow("empty lines between")
        << "A\r\n\r\n\r\nB\r\n"
        << QStringList{"A", "", "", "B"} << QList<qsizetype>{1, 4, 6, 8, 10}
        << QStringList{"0:2", "3:1", "5:1", "7:1"};
}

void TestRunTables::lines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QFETCH(QList<qsizetype>, starts);
    QFETCH(QStringList, selections);
    const RunTables t = buildRunTables(text);
    QCOMPARE(t.RunLineCount, lines.size());
    QCOMPARE(QStringList(t.RunLines.begin(), t.RunLines.end()), lines);
    QCOMPARE(QList<qsizetype>(t.RunLineStarts.begin(), t.RunLineStarts.end()), starts);
    QStringList got;
    for (qsizetype k = 0; k < t.RunLineCount; ++k)
        got << QStringLiteral("%1:%2").arg(t.selectionStart(k)).arg(t.selectionLength(k));
    QCOMPARE(got, selections);
}

void TestRunTables::labels_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<qsizetype>>("labelLines");
    QTest::addColumn<QString>("target");
    // A line number counted from 0, not a position among the names; -1 when no label has that
    // name.
    QTest::addColumn<qsizetype>("found");

    const QString program = "START:\r\nGOTO L\r\nL:\r\nDELAYMS 1\r\nL:\r\nPROC1:\r\n";
    QTest::newRow("two labels of the same name: the first")
        << program << QStringList{"START", "L", "L", "PROC1"} << QList<qsizetype>{0, 2, 4, 5} << "L"
        << qsizetype(2);
    QTest::newRow("case-sensitive") << program << QStringList{"START", "L", "L", "PROC1"}
                                    << QList<qsizetype>{0, 2, 4, 5} << "start" << qsizetype(-1);
    QTest::newRow("a colon anywhere makes a label named by dropping the last character")
        << "GOTO A:B\r\n"
        << QStringList{"GOTO A:"} << QList<qsizetype>{0} << "GOTO A:" << qsizetype(0);
    // The character dropped is the blank, so the colon stays in the name and a search for START
    // fails.
    QTest::newRow("blank after the colon")
        << "START: \r\n"
        << QStringList{"START:"} << QList<qsizetype>{0} << "START" << qsizetype(-1);
    QTest::newRow("a lone colon is a label with an empty name")
        << ":\r\n"
        << QStringList{""} << QList<qsizetype>{0} << "" << qsizetype(0);
    QTest::newRow("no label") << "END\r\n"
                              << QStringList{} << QList<qsizetype>{} << "" << qsizetype(-1);
}

void TestRunTables::labels()
{
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    QFETCH(QList<qsizetype>, labelLines);
    QFETCH(QString, target);
    QFETCH(qsizetype, found);
    const RunTables t = buildRunTables(text);
    QCOMPARE(t.RunLabelCount, names.size());
    QCOMPARE(QStringList(t.RunLabelNames.begin(), t.RunLabelNames.end()), names);
    QCOMPARE(QList<qsizetype>(t.RunLabelLines.begin(), t.RunLabelLines.end()), labelLines);
    QCOMPARE(t.findLabel(target), found);
}

void TestRunTables::rampGroups_data()
{
    QTest::addColumn<QString>("text");
    // Per group: "first line (1-based):size:longest ms:steps".
    QTest::addColumn<QStringList>("groups");
    // Each servo is listed once for the whole program, in ascending order: card 2, servo 3 gives 2
    // x 8 + 3 = 19.
    QTest::addColumn<QList<int>>("servos"); // card x 8 + servo

    QTest::newRow("none") << "START:\r\n 1  1  100\r\n" << QStringList{} << QList<int>{};
    // The steps agree with 60 a second shared among the servos of the group: 1000 ms give 60, and
    // two servos get 30 each.
    QTest::newRow("consecutive lines, stretched to the longest")
        << "RAMP 0 1 100 500\r\nRAMP 2 3 200 1000\r\nDELAYMS 1\r\n"
        << QStringList{"1:2:1000:30"} << QList<int>{1, 19};
    // 1 ms would give 0.06 step, and 1 is the least expected. Servo 0 moves in two groups but is
    // listed once, and 55 comes before 63 although its line comes later.
    QTest::newRow("a label, a malformed RAMP and any other line end a group")
        << "RAMP 0 0 4 1\r\nL:\r\nRAMP 0 0 5 1\r\nRAMP 0 0 5\r\nRAMP 7 7 255 65535\r\n"
           "RAMP 6 7 255 65535\r\n"
        << QStringList{"1:1:1:1", "3:1:1:1", "5:2:65535:1966"} << QList<int>{0, 55, 63};
    // A servo already in the group begins the next one.
    QTest::newRow("A, A, A: three moves in turn")
        << "RAMP 2 4 160 300\r\nRAMP 2 4 80 450\r\nRAMP 2 4 120 200\r\n"
        << QStringList{"1:1:300:18", "2:1:450:27", "3:1:200:12"} << QList<int>{20};
    QTest::newRow("A, B, A") << "RAMP 0 1 10 500\r\nRAMP 0 2 20 1000\r\nRAMP 0 1 30 500\r\n"
                             << QStringList{"1:2:1000:30", "3:1:500:30"} << QList<int>{1, 2};
    QTest::newRow("A, A, B, B")
        << "RAMP 0 1 10 500\r\nRAMP 0 1 20 500\r\nRAMP 0 2 30 1000\r\nRAMP 0 2 40 100\r\n"
        << QStringList{"1:1:500:30", "2:2:1000:30", "4:1:100:6"} << QList<int>{1, 2};
    // Three servos share 3932.1 steps, which gives 1310.7 each: the expected 1311 shows rounding
    // to the nearest, not cutting.
    QTest::newRow("the same servo of another card is another servo")
        << "RAMP 0 4 10 500\r\nRAMP 1 4 20 500\r\nRAMP 7 7 255 65535\r\nRAMP 7 7 255 65535\r\n"
        << QStringList{"1:3:65535:1311", "4:1:65535:3932"} << QList<int>{4, 12, 63};
    QTest::newRow("a SON line ends a group as any other line does")
        << "RAMP 0 1 10 500\r\nSON porte.wav\r\nRAMP 0 2 20 500\r\n"
        << QStringList{"1:1:500:30", "3:1:500:30"} << QList<int>{1, 2};
}

void TestRunTables::sounds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("programFile");
    // Per SON line: "line (1-based):name written:path".
    QTest::addColumn<QStringList>("sounds");

    QTest::newRow("relative names from the program's folder, blanks inside kept")
        << "SON porte.wav\r\nDELAYMS 5\r\nSON sons/crâne qui parle.ogg  \r\n"
        << "/home/moi/spectacle/crane.aut"
        << QStringList{"1:porte.wav:/home/moi/spectacle/porte.wav",
                       "3:sons/crâne qui parle.ogg:/home/moi/spectacle/sons/crâne qui parle.ogg"};
    // A SON line without a name keeps its entry, with name and path both empty.
    QTest::newRow("an absolute name as it stands; SON alone stops, so does SON and blanks")
        << "SON /srv/sons/a.flac\r\nSON\r\nSON   \r\n"
        << "/home/moi/p.aut" << QStringList{"1:/srv/sons/a.flac:/srv/sons/a.flac", "2::", "3::"};
    QTest::newRow("the default program name stands in the home folder")
        << "SON a.mp3\r\n"
        << "c:\\myprog.aut" << QStringList{"1:a.mp3:/home/moi/a.mp3"};
    // A line with ":" is a label before anything else; other lines that start with SON are
    // no SON lines.
    QTest::newRow("labels, SONNERIE, a tab, lower case: none")
        << "SON c:\\sons\\a.wav\r\nSON porte:\r\nSONNERIE\r\nSON\ta.wav\r\nson a.wav\r\n"
        << "/home/moi/p.aut" << QStringList{};
}

// Each SON line is read once, and placed once RUN knows the program file.
void TestRunTables::sounds()
{
    QFETCH(QString, text);
    QFETCH(QString, programFile);
    QFETCH(QStringList, sounds);
    RunTables t = buildRunTables(text);
    // The text does not say where the program file is, so the paths are filled in here; this is
    // why the tables are not const in this test.
    t.placeSounds(programFile, u"/home/moi");
    QStringList found;
    // Taken by reference, because the address of the entry itself is compared below; a copy would
    // have another address.
    for (const RunSound& s : t.RunSounds) {
        // The name and the path go in with one call, so that a % sign within the name is not taken
        // for a place marker.
        found << QStringLiteral("%1:%2:%3").arg(s.line + 1).arg(s.fileName, s.path);
        QCOMPARE(t.sound(s.line), &s);
    }
    QCOMPARE(found, sounds);
    // The other way round: a line that yields a sound must be that sound's own line, so no other
    // line may return one.
    for (qsizetype k = 0; k < t.RunLineCount; ++k) {
        if (t.sound(k))
            QCOMPARE(t.sound(k)->line, k);
    }
}

void TestRunTables::rampGroups()
{
    QFETCH(QString, text);
    QFETCH(QStringList, groups);
    QFETCH(QList<int>, servos);
    const RunTables t = buildRunTables(text);
    QStringList found;
    for (const RampGroup& g : t.RunRampGroups) {
        found << QStringLiteral("%1:%2:%3:%4")
                     .arg(g.firstLine + 1)
                     .arg(g.size())
                     .arg(g.longestMs)
                     .arg(g.steps);
        // Every line of the group, the last included, must lead to the same entry of the table and
        // not to an equal copy.
        for (qsizetype k = g.firstLine; k <= g.lastLine(); ++k)
            QCOMPARE(t.rampGroup(k), &g);
    }
    QCOMPARE(found, groups);
    QCOMPARE(QList<int>(t.RunRampServos.begin(), t.RunRampServos.end()), servos);
}

// Runs the tests on a core application, with no display needed. The moc file is included after the
// class because a Q_OBJECT class defined in a .cpp file needs its generated code in the same unit.
QTEST_GUILESS_MAIN(TestRunTables)
#include "tst_runtables.moc"
