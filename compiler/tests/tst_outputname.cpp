// SPDX-License-Identifier: GPL-3.0-or-later
// The HEX file name derived from the program file name.
#include "compiler/outputname.h"

#include <QTest>

using namespace movaldo::compiler;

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
    QTest::newRow("ending in a dot") << "prog."
                                     << "prog.HEX";
    QTest::newRow("dot in the folder") << "c:\\ver1.2\\prog.aut"
                                       << "c:\\ver1.HEX";
    QTest::newRow("empty") << ""
                           << "c:\\RiDozodu.hex";
    QTest::newRow("unix path") << "/home/u/bras.aut"
                               << "/home/u/bras.HEX";
    QTest::newRow("relative dot folder") << "./prog.aut"
                                         << ".HEX";
}

void TestOutputName::derive()
{
    QFETCH(QString, program);
    QFETCH(QString, output);
    QCOMPARE(DeriveOutputName(program), output);
}

QTEST_GUILESS_MAIN(TestOutputName)
#include "tst_outputname.moc"
