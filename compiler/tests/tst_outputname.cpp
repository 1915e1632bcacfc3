// SPDX-License-Identifier: GPL-3.0-or-later
// The HEX file name derived from the program file name.
#include "compiler/outputname.h"

#include <QDir>
#include <QTest>

using namespace movaldo::compiler;

// Pins down how DeriveOutputName() turns a program path into a HEX path, by comparing literal
// pairs. The rows mainly settle which dot starts the extension, in paths with either kind of
// separator.
class TestOutputName : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void derive_data();
    void derive();
};

void TestOutputName::derive_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("output");
    QTest::newRow("design text") << "c:\\myprog.aut"
                                 << "c:\\myprog.HEX";
    QTest::newRow("no dot") << "c:\\servo"
                            << "c:\\servo.HEX";
    // The final dot is replaced and not doubled.
    QTest::newRow("ending in a dot") << "prog."
                                     << "prog.HEX";
    // Only dots after the last separator count; cutting at the one in ver1.2 would lose the file
    // name.
    QTest::newRow("dot in the folder") << "c:\\ver1.2\\prog.aut"
                                       << "c:\\ver1.2\\prog.HEX";
    QTest::newRow("dot in a unix folder") << "v1.2/sub/show.aut"
                                          << "v1.2/sub/show.HEX";
    QTest::newRow("dot in home folder") << "/home/jo.doe/bras.aut"
                                        << "/home/jo.doe/bras.HEX";
    // The name is cut at its first dot, not its last, so .v2 goes as well.
    QTest::newRow("two dots in the name") << "show.v2.aut"
                                          << "show.HEX";
    // A dot that opens the name is part of it, so the cut comes at the next one.
    QTest::newRow("hidden file") << "/home/u/.essai.aut"
                                 << "/home/u/.essai.HEX";
    QTest::newRow("hidden file without extension") << ".essai"
                                                   << ".essai.HEX";
#ifdef Q_OS_WIN
    // With no program name there is no folder to take over, so a fixed name is expected: a fixed
    // path on Windows, the home folder elsewhere.
    QTest::newRow("empty") << ""
                           << "c:\\RiDozodu.hex";
#else
    QTest::newRow("empty") << "" << QDir::homePath() + QStringLiteral("/RiDozodu.hex");
#endif
    QTest::newRow("unix path") << "/home/u/bras.aut"
                               << "/home/u/bras.HEX";
    // These dots belong to the folder part and must stay.
    QTest::newRow("relative dot folder") << "./prog.aut"
                                         << "./prog.HEX";
    QTest::newRow("parent folder") << "../prog.aut"
                                   << "../prog.HEX";
}

void TestOutputName::derive()
{
    QFETCH(QString, program);
    QFETCH(QString, output);
    QCOMPARE(DeriveOutputName(program), output);
}

QTEST_GUILESS_MAIN(TestOutputName)
#include "tst_outputname.moc"
