// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's start-up state, the preset captions, and ProcCount after a load.
#include "editor/proccount.h"
#include "editor/startup.h"

#include <QTest>

using namespace movaldo::editor;

// Checks the state the editor begins with, the list of preset captions, and the count of procedure
// calls made after a load. The start-up state is compared field by field with the selection of the
// END line, 7 to 13. The counting rows run through both countProcCalls and procCountAfterLoad,
// which must agree.
class TestStartUp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startUpSelectsEnd();
    void presetCaptions();
    void countProcCalls_data();
    void countProcCalls();
};

void TestStartUp::startUpSelectsEnd()
{
    const StartUpEditor editor = startUpEditor();
    QCOMPARE(editor.text, QStringLiteral("START:\r\nEND\r\n"));
    QCOMPARE(editor.state.LineStart, 7);
    QCOMPARE(editor.state.LineEnd, 13);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(editor.selection, (Selection{7, 6}));
    QCOMPARE(editor.state.UndoText, editor.text);
    QCOMPARE(editor.state.ProcCount, 0);
    QVERIFY(editor.state.HeadText.isEmpty() && editor.state.TailText.isEmpty());
}

void TestStartUp::presetCaptions()
{
    // List equality makes the order and number of captions matter, not just their wording.
    QCOMPARE(QStringList(kPresetCaptions.begin(), kPresetCaptions.end()),
             (QStringList{"DELAYMS 50", "DELAYMS 100", "DELAYMS 250", "DELAYSEC 1", "DELAYSEC 3",
                          "DELAYSEC 10"}));
}

void TestStartUp::countProcCalls_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::newRow("none") << "START:\r\nEND\r\n" << 0;
    QTest::newRow("two calls of other numbers")
        << "START:\r\nCALL PROC7\r\nCALL PROC12\r\nEND\r\nPROC7:\r\nRETURN\r\n"
        << 2;
    QTest::newRow("same procedure twice") << "CALL PROC1\r\nCALL PROC1\r\n" << 2;
    QTest::newRow("case counts") << "call proc1\r\nCall Proc2\r\n" << 0;
    // Matches need no line start, no word boundary and no procedure number after them.
    QTest::newRow("inside a line") << "xCALL PROCyCALL PROC" << 2;
    QTest::newRow("two blanks do not count") << "CALL  PROC1" << 0;
    QTest::newRow("empty") << "" << 0;
    // Past the 16-bit range the counter goes on, as "call" makes it.
    QTest::newRow("40000 calls") << QStringLiteral("CALL PROC1\r\n").repeated(40000) << 40000;
}

void TestStartUp::countProcCalls()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    // The slot hides the free function of the same name, hence the full qualification.
    QCOMPARE(movaldo::editor::countProcCalls(text), qsizetype(count));
    QCOMPARE(procCountAfterLoad(text), count);
}

QTEST_GUILESS_MAIN(TestStartUp)
#include "tst_startup.moc"
