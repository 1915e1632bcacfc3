// SPDX-License-Identifier: GPL-3.0-or-later
// Cutting the program text into lines, the label rules, and program text in a message.
#include "editor/programtext.h"

#include <QTest>

using namespace movaldo::editor;

// Checks how program text is cut into lines, the helpers that read labels, keywords and columns
// out of a line, and the form in which text is shown inside a one-line message. Cutting and
// showing are table-driven, with a _data slot feeding the slot of the same name, while the line
// helpers are checked directly. Line starts and columns count from 1, unlike the offsets QString
// uses.
class TestProgramText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cut_data();
    void cut();
    void labels();
    void visibleOnOneLine_data();
    void visibleOnOneLine();
};

void TestProgramText::cut_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QList<qsizetype>>("starts");
    QTest::newRow("initial") << "START:\r\nEND\r\n"
                             << QStringList{"START:", "END"} << QList<qsizetype>{1, 9};
    QTest::newRow("last line without CR LF is none")
        << "START:\r\nEND" << QStringList{"START:"} << QList<qsizetype>{1};
    QTest::newRow("no LF") << "START:" << QStringList{} << QList<qsizetype>{};
    QTest::newRow("empty line") << "A\r\n\r\nB\r\n"
                                << QStringList{"A", "", "B"} << QList<qsizetype>{1, 4, 6};
    // A line ends at its LF, and the one character before the LF is dropped whatever it is. For AB
    // and a lone LF that is the B, leaving A; the next line starts at 4.
    QTest::newRow("lone LF drops the last character")
        << "AB\nC\r\n"
        << QStringList{"A", "C"} << QList<qsizetype>{1, 4};
    // With the LF at the very start of a line there is nothing to drop, so the line is empty and
    // the next one starts just one further, at 5.
    QTest::newRow("LF at line start") << "A\r\n\nB\r\n"
                                      << QStringList{"A", "", "B"} << QList<qsizetype>{1, 4, 5};
}

void TestProgramText::cut()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QFETCH(QList<qsizetype>, starts);
    const auto cut = cutLines(text);
    // A failed QCOMPARE leaves the slot, so the loop below never indexes past the shorter list.
    QCOMPARE(qsizetype(cut.size()), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QCOMPARE(cut[i].text, lines[i]);
        QCOMPARE(cut[i].start, starts[i]);
    }
}

void TestProgramText::labels()
{
    QVERIFY(isLabel(u"START:"));
    // A colon in the middle is enough; it need not end the line.
    QVERIFY(isLabel(u"GOTO A:B"));
    QVERIFY(!isLabel(u"GOTO START"));
    QCOMPARE(labelName(u"PROC1:"), QStringLiteral("PROC1"));
    // Just the last character is cut off, here the blank, so the colon stays in the name.
    QCOMPARE(labelName(u"START: "), QStringLiteral("START:"));
    QVERIFY(startsWithKeyword(u"GOTO START", u"GOTO"));
    QVERIFY(!startsWithKeyword(u"goto START", u"GOTO"));
    QCOMPARE(fromColumn(u"GOTO START", 6).toString(), QStringLiteral("START"));
    // A column past the end gives an empty text. QString compares null and empty as equal, so
    // either passes.
    QCOMPARE(fromColumn(u"GOTO", 6).toString(), QString());
    // Both column bounds are inclusive: columns 4 and 5 hold the blank and the 5.
    QCOMPARE(columns(u" 2  5  200", 4, 5).toString(), QStringLiteral(" 5"));
    QCOMPARE(columns(u" 2", 4, 5).toString(), QString());
}

void TestProgramText::visibleOnOneLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain text and accents as they are")
        << QStringLiteral("GOTO ÉTÉ 1") << QStringLiteral("GOTO ÉTÉ 1");
    QTest::newRow("tab kept") << QStringLiteral("GOTO\tA") << QStringLiteral("GOTO\tA");
    QTest::newRow("lone CR") << QStringLiteral("RETUR\r\r") << QStringLiteral("RETUR␍␍");
    // QStringLiteral takes its length from the array, so the embedded NUL does not end the text
    // early.
    QTest::newRow("other controls left to the view")
        << QStringLiteral("A\0B\x1b\x7f") << QStringLiteral("A\0B\x1b\x7f");
    QTest::newRow("line and paragraph separators")
        << QStringLiteral("A\u2028B\u2029C\u0085D\fE\vF") << QStringLiteral("A␤B␤C␤D␌E␋F");
}

void TestProgramText::visibleOnOneLine()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    // The qualified name is needed because the slot of the same name hides the free function.
    QCOMPARE(movaldo::editor::visibleOnOneLine(text), shown);
}

QTEST_GUILESS_MAIN(TestProgramText)
#include "tst_programtext.moc"
