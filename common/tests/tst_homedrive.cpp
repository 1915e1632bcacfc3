// SPDX-License-Identifier: GPL-3.0-or-later
// The default names' drive "c:\" as the home folder where there are no drives.
#include "common/homedrive.h"

#include <QDir>
#include <QTest>

using namespace movaldo::common;

// Checks how a default path on drive "c:\" is turned into one under a home folder. The driveToHome
// rows pass the home folder in, so their results do not depend on the machine, while the
// platformDefaults rows go through localDefaultPath and the real home folder. Qt Test runs each
// slot once for every row its _data partner adds.
class TestHomeDrive : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void driveToHome_data();
    void driveToHome();
    void platformDefaults_data();
    void platformDefaults();
};

void TestHomeDrive::driveToHome_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("mapped");
    QTest::newRow("program default") << "c:\\myprog.aut"
                                     << "/home/jo"
                                     << "/home/jo/myprog.aut";
    // The capitals inside the file name must survive the mapping.
    QTest::newRow("HEX fallback") << "c:\\RiDozodu.hex"
                                  << "/home/jo"
                                  << "/home/jo/RiDozodu.hex";
    // The drive letter matches in either case.
    QTest::newRow("upper-case drive") << "C:\\a.aut"
                                      << "/home/jo"
                                      << "/home/jo/a.aut";
    // Backslashes after the drive become slashes too, so the sub-folder remains a folder.
    QTest::newRow("sub-folder") << "c:\\servo\\bras.aut"
                                << "/home/jo"
                                << "/home/jo/servo/bras.aut";
    // The dot belongs to the folder and must not be taken for the start of a file extension.
    QTest::newRow("home with a dot") << "c:\\myprog.aut"
                                     << "/home/jo.doe"
                                     << "/home/jo.doe/myprog.aut";
    // The root already ends in a slash; plain joining would give "//myprog.aut".
    QTest::newRow("home is the root") << "c:\\myprog.aut"
                                      << "/"
                                      << "/myprog.aut";
    QTest::newRow("other drive unchanged") << "d:\\myprog.aut"
                                           << "/home/jo"
                                           << "d:\\myprog.aut";
    // "c:myprog.aut" is relative to the current folder of the drive, not to its root, so it is
    // left alone.
    QTest::newRow("drive without backslash unchanged") << "c:myprog.aut"
                                                       << "/home/jo"
                                                       << "c:myprog.aut";
    // "c:\" counts only at the start of the path.
    QTest::newRow("unix path unchanged") << "/tmp/c:\\x.aut"
                                         << "/home/jo"
                                         << "/tmp/c:\\x.aut";
}

void TestHomeDrive::driveToHome()
{
    QFETCH(QString, path);
    QFETCH(QString, home);
    QFETCH(QString, mapped);
    // The qualified name is needed: inside this class, plain driveToHome finds the test slot,
    // which takes no arguments.
    QCOMPARE(movaldo::common::driveToHome(path, home), mapped);
}

void TestHomeDrive::platformDefaults_data()
{
    QTest::addColumn<QString>("windowsPath");
    QTest::addColumn<QString>("name");
    QTest::newRow("program default") << "c:\\myprog.aut"
                                     << "myprog.aut";
    QTest::newRow("HEX fallback") << "c:\\RiDozodu.hex"
                                  << "RiDozodu.hex";
}

void TestHomeDrive::platformDefaults()
{
    QFETCH(QString, windowsPath);
    QFETCH(QString, name);
#ifdef Q_OS_WIN
    // On Windows the drive exists, so the path must come back as it went in.
    QCOMPARE(localDefaultPath(windowsPath), windowsPath);
#else
    const QString path = localDefaultPath(windowsPath);
    QCOMPARE(path, QDir::homePath() + u'/' + name);
    QVERIFY(QDir::isAbsolutePath(path));
#endif
}

QTEST_GUILESS_MAIN(TestHomeDrive)
#include "tst_homedrive.moc"
