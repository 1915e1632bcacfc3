// SPDX-License-Identifier: GPL-3.0-or-later
// Reading SON lines, and where the sound file they name is looked for.
#include "editor/sonline.h"

#include <QTest>

using namespace movaldo::editor;

// Checks how a SON line is split into keyword and file name by readSonLine, and how soundFilePath
// joins such a name to the folder of the program. Both tests are driven by tables: Qt Test calls
// the _data slot first, then the test once per row. The paths are made up and compared as plain
// text.
class TestSonLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void read_data();
    void read();
    void path_data();
    void path();
};

void TestSonLine::read_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("isSon");
    QTest::addColumn<bool>("formFault");
    // The name is also empty on a line with a form fault, so an empty name alone does not mean
    // that the sound stops.
    QTest::addColumn<QString>("fileName"); // empty: the line stops the sound (when a SON line)
    QTest::newRow("plain") << "SON porte.wav" << true << false << "porte.wav";
    QTest::newRow("blanks inside")
        << "SON cri de la porte.ogg" << true << false << "cri de la porte.ogg";
    // Blanks are dropped at the end only; the next rows show that a second leading blank and a
    // trailing tab stay in the name.
    QTest::newRow("trailing blanks dropped") << "SON porte.wav   " << true << false << "porte.wav";
    QTest::newRow("a second blank starts the name")
        << "SON  porte.wav" << true << false << " porte.wav";
    QTest::newRow("a trailing tab is part of the name")
        << "SON porte.wav\t" << true << false << "porte.wav\t";
    // There is no quoting: a name with blanks needs no quotes, and quotes that are written become
    // part of it.
    QTest::newRow("quotes are characters of the name")
        << "SON \"porte.wav\"" << true << false << "\"porte.wav\"";
    QTest::newRow("absolute") << "SON /home/moi/sons/porte.mp3" << true << false
                              << "/home/moi/sons/porte.mp3";
    QTest::newRow("accents") << QString::fromUtf8("SON crâne é.flac") << true << false
                             << QString::fromUtf8("crâne é.flac");
    QTest::newRow("alone stops") << "SON" << true << false << "";
    QTest::newRow("one blank stops") << "SON " << true << false << "";
    // One blank separates, the other four are trailing and dropped, so the name ends up empty and
    // the line stops the sound.
    QTest::newRow("blanks only stop") << "SON     " << true << false << "";
    // A line starting with SON is claimed even when neither a blank nor the end follows, and is
    // then a fault, as SONNERIE is too.
    QTest::newRow("a tab after the keyword") << "SON\tporte.wav" << true << true << "";
    QTest::newRow("longer keyword") << "SONNERIE" << true << true << "";
    // The keyword must be in capitals and start the line; otherwise the line is not claimed and
    // has no fault.
    QTest::newRow("lower case is not SON") << "son porte.wav" << false << false << "";
    QTest::newRow("mixed case is not SON") << "Son porte.wav" << false << false << "";
    QTest::newRow("a blank before the keyword") << " SON porte.wav" << false << false << "";
    QTest::newRow("a servo line") << " 0  1  100" << false << false << "";
    QTest::newRow("empty") << "" << false << false << "";
}

void TestSonLine::read()
{
    QFETCH(QString, line);
    QFETCH(bool, isSon);
    QFETCH(bool, formFault);
    QFETCH(QString, fileName);
    const SonReading reading = readSonLine(line);
    QCOMPARE(reading.isSon, isSon);
    QCOMPARE(reading.fault.has_value(), formFault);
    QCOMPARE(reading.fileName, fileName);
    // A faulty line must not stop the sound, although its name is empty as well.
    QCOMPARE(reading.stops(), isSon && !formFault && fileName.isEmpty());
}

void TestSonLine::path_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("programFile");
    QTest::addColumn<QString>("path");
    QTest::newRow("beside the program") << "porte.wav"
                                        << "/home/moi/spectacle/crane.aut"
                                        << "/home/moi/spectacle/porte.wav";
    QTest::newRow("in a subfolder") << "sons/porte.wav"
                                    << "/home/moi/spectacle/crane.aut"
                                    << "/home/moi/spectacle/sons/porte.wav";
    // The folder and the name are joined without resolving "..", so the path still shows what the
    // program says.
    QTest::newRow("up a folder, kept as written") << "../sons/porte.wav"
                                                  << "/home/moi/spectacle/crane.aut"
                                                  << "/home/moi/spectacle/../sons/porte.wav";
    // Drive c: stands for the home folder, so the folder of c:\myprog.aut is /home/moi.
    QTest::newRow("the default program file is in the home folder") << "porte.wav"
                                                                    << "c:\\myprog.aut"
                                                                    << "/home/moi/porte.wav";
    // The drive letter may be a capital, and the backslashes after it become slashes:
    // C:\spectacles\crane.aut lies in /home/moi/spectacles.
    QTest::newRow("a program on drive c: in a folder") << "porte.wav"
                                                       << "C:\\spectacles\\crane.aut"
                                                       << "/home/moi/spectacles/porte.wav";
    QTest::newRow("absolute as it stands") << "/srv/sons/porte.wav"
                                           << "/home/moi/spectacle/crane.aut"
                                           << "/srv/sons/porte.wav";
    // A name with a drive counts as absolute: it is mapped to the home folder and the program's
    // own folder plays no part.
    QTest::newRow("a name on drive c: is in the home folder") << "c:\\sons\\porte.wav"
                                                              << "/home/moi/spectacle/crane.aut"
                                                              << "/home/moi/sons/porte.wav";
    // The root folder already ends in a slash; adding another would give "//porte.wav".
    QTest::newRow("a program in the root folder") << "porte.wav"
                                                  << "/crane.aut"
                                                  << "/porte.wav";
    // Without a folder the name comes back bare, with no "./" or slash in front; a slash would
    // move it to the root.
    QTest::newRow("a program without a folder: the current one") << "porte.wav"
                                                                 << "crane.aut"
                                                                 << "porte.wav";
    QTest::newRow("a relative program folder stays relative") << "porte.wav"
                                                              << "spectacle/crane.aut"
                                                              << "spectacle/porte.wav";
    QTest::newRow("blanks and accents kept")
        << QString::fromUtf8("cri de crâne.ogg") << QString::fromUtf8("/home/moi/été/crane.aut")
        << QString::fromUtf8("/home/moi/été/cri de crâne.ogg");
    // A folder whose name is no UTF-8 ("caf\xe9") keeps the byte it stands for.
    QTest::newRow("an undecoded byte of the folder is kept")
        << "porte.wav"
        << QStringLiteral("/home/moi/caf") + QChar(0xDCE9) + QStringLiteral("/crane.aut")
        << QStringLiteral("/home/moi/caf") + QChar(0xDCE9) + QStringLiteral("/porte.wav");
    // Backslashes are turned into slashes for names on drive c:, not here, since a Linux file name
    // may contain one.
    QTest::newRow("backslashes of a relative name are characters") << "sons\\porte.wav"
                                                                   << "/home/moi/crane.aut"
                                                                   << "/home/moi/sons\\porte.wav";
}

void TestSonLine::path()
{
    QFETCH(QString, fileName);
    QFETCH(QString, programFile);
    QFETCH(QString, path);
    // The home folder is passed in, so the expected paths hold whichever user runs the test.
    QCOMPARE(soundFilePath(fileName, programFile, u"/home/moi"), path);
}

QTEST_GUILESS_MAIN(TestSonLine)
#include "tst_sonline.moc"
