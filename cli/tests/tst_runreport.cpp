// SPDX-License-Identifier: GPL-3.0-or-later
// What movaldo-run prints about frames: the frame line, the bound on the wait for the queue
// at exit, the report of frames that never left and of those handed to the port.
#include "cli/runreport.h"

#include <QTest>

using namespace movaldo::cli;

// Pins the exact wording and arithmetic of the report functions by calling them directly, without
// opening a port or waiting. Qt Test runs each _data slot first to fill a table, then the slot of
// the same name once per row, where QFETCH reads the columns by name and type. The queue rows
// share one scale: a frame is four bytes, so a byte count turns into frames for the messages and
// into milliseconds for the wait.
class TestRunReport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void frameLineFormat();
    void namedLine_data();
    void namedLine();
    void drainLimit_data();
    void drainLimit();
    void undelivered_data();
    void undelivered();
    void handed_data();
    void handed();
};

void TestRunReport::frameLineFormat()
{
    // The time has one decimal, a decimal comma and is padded on the left to seven characters.
    QCOMPARE(frameLine(0.44, 2, 5, 200), QStringLiteral("    0,4 ms  255, 2, 5, 200"));
    // Seven is a minimum width: this time takes eight characters and widens the line instead of
    // losing a digit.
    QCOMPARE(frameLine(600016.66, 7, 0, 0), QStringLiteral("600016,7 ms  255, 7, 0, 0"));
    // An output's change, in the frames' columns.
    QCOMPARE(eventLine(2100, outputEventText(2, 0)), QStringLiteral(" 2100,0 ms  # GP2 = 0"));
}

// The name after the frame: whole up to its limit, else shortened with "…", then escaped.
void TestRunReport::namedLine_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    const QString forty = QString(39, u'a') + u'b';
    QTest::newRow("no name") << QString() << QString();
    QTest::newRow("short") << QStringLiteral("mâchoire") << QStringLiteral("  mâchoire");
    QTest::newRow("at the limit") << forty << QStringLiteral("  ") + forty;
    QTest::newRow("one more") << forty + u'c' << QStringLiteral("  ") + QString(39, u'a') + u'…';
    QTest::newRow("ten thousand characters")
        << QString(10000, u'x') << QStringLiteral("  ") + QString(39, u'x') + u'…';
    // 38 letters and two pairs make 42 UTF-16 units. Keeping 39 would leave half a pair, so the
    // first pair goes whole and 38 letters remain.
    QTest::newRow("cut inside a pair") << QString(38, u'a') + QStringLiteral("\U0001F600\U0001F600")
                                       << QStringLiteral("  ") + QString(38, u'a') + u'…';
    // The override counts as one character when shortening: with 38 z it fills the 39 places.
    // Escaped first, its six characters would push out five z.
    QTest::newRow("escaped after shortening")
        << QStringLiteral("\u202e") + QString(50, u'z')
        << QStringLiteral("  \\u202e") + QString(38, u'z') + u'…';
}

void TestRunReport::namedLine()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    const QString frame = frameLine(12.5, 0, 5, 200);
    QCOMPARE(namedFrameLine(frame, name), frame + shown);
}

void TestRunReport::drainLimit_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<qint64>("ms");
    QTest::newRow("nothing queued") << qint64(0) << qint64(1000);
    QTest::newRow("one frame: 16,7 ms, rounded up") << qint64(4) << qint64(1017);
    QTest::newRow("a second of line") << qint64(240) << qint64(2000);
    // 4100 * 1000 / 240 is 17083.3, rounded up to 17084, plus the 1000 ms granted even to an empty
    // queue.
    QTest::newRow("the port's 4 KB") << qint64(4100) << qint64(18084);
}

void TestRunReport::drainLimit()
{
    QFETCH(qint64, bytes);
    QFETCH(qint64, ms);
    QCOMPARE(drainLimitMs(bytes), ms);
}

void TestRunReport::undelivered_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<int>("printed");
    QTest::addColumn<QString>("message");
    // What is still queued belongs to the newest frames, so four bytes point to the last one
    // added, i = 2.
    QTest::newRow("one frame") << qint64(4) << 3
                               << "Erreur : 1 trame affichée n'a pas atteint la ligne : « 2,0 ms  "
                                  "255, 1, 2, 2 ».";
    // 6 / 4 rounds up to 2 frames, so the text quotes the older of the last two, i = 1.
    QTest::newRow("a frame partly sent counts")
        << qint64(6) << 3
        << "Erreur : 2 trames affichées n'ont pas atteint la ligne, à partir de « 1,0 ms  255, 1, "
           "1, 1 ».";
    // Ten frames are missing but only three were added, so the first missing one cannot be quoted.
    QTest::newRow("more than were kept")
        << qint64(40) << 3 << "Erreur : 10 trames affichées n'ont pas atteint la ligne.";
}

void TestRunReport::undelivered()
{
    QFETCH(qint64, bytes);
    QFETCH(int, printed);
    QFETCH(QString, message);
    RecentFrames frames;
    // The index goes into the time and the last two values, so the quoted line shows which frame
    // was picked.
    for (int i = 0; i < printed; ++i)
        frames.add(frameLine(i, 1, i, i));
    QCOMPARE(undeliveredMessage(bytes, frames), message);
}

void TestRunReport::handed_data()
{
    QTest::addColumn<qint64>("frames");
    QTest::addColumn<QString>("message");
    QTest::newRow("one frame") << qint64(1)
                               << "1 trame remise au port /dev/ttyUSB0 ; la ligne ne dit pas si "
                                  "elle a été lue.";
    QTest::newRow("many") << qint64(4515)
                          << "4515 trames remises au port /dev/ttyUSB0 ; la ligne ne dit pas si "
                             "elles ont été lues.";
}

void TestRunReport::handed()
{
    QFETCH(qint64, frames);
    QFETCH(QString, message);
    QCOMPARE(handedMessage(frames, QStringLiteral("/dev/ttyUSB0")), message);
}

QTEST_GUILESS_MAIN(TestRunReport)
#include "tst_runreport.moc"
