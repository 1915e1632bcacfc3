// SPDX-License-Identifier: GPL-3.0-or-later
// Text1_Click: the anchors and the selection it finds for a caret, on the worked example and
// its edge cases.
#include "editor/lineselection.h"

#include <QTest>

using namespace movaldo::editor;

namespace {

// Runs Text1_Click over a table of texts, carets and earlier anchors and compares the anchors and
// the selection it returns. click_data fills the table, Qt Test calls click once per row, and a
// separate slot looks at the state fields a click must leave alone. Offsets count from 0.
// LineStart normally stands on the LF that ends the line before, LineEnd one past the line's own
// LF, and the selection covers the stretch between them, clipped to the text and empty when
// LineEnd is not beyond LineStart.
const QString kWorked = QStringLiteral("START:\r\nDELAYMS 100\r\nEND\r\n");
const QString kInitial = QStringLiteral("START:\r\nEND\r\n");

// "START:" then 4000 lines "DELAYMS 1" (11 characters each with CR LF), then "END".
QString longText()
{
    // The text is 8 + 4000 x 11 + 5 = 44013 characters long, so its later offsets do not fit a
    // signed 16-bit integer.
    return QStringLiteral("START:\r\n") + QStringLiteral("DELAYMS 1\r\n").repeated(4000) +
           QStringLiteral("END\r\n");
}

} // namespace

class TestLineSelection : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void click_data();
    void click();
    void keepsTheRestOfTheState();
};

void TestLineSelection::click_data()
{
    // startBefore and endBefore are the anchors left by an earlier click. They belong to the input
    // because an anchor that finds no LF keeps its old value.
    QTest::addColumn<QString>("text");
    QTest::addColumn<qsizetype>("caret");
    QTest::addColumn<qsizetype>("startBefore");
    QTest::addColumn<qsizetype>("endBefore");
    QTest::addColumn<qsizetype>("lineStart");
    QTest::addColumn<qsizetype>("lineEnd");
    QTest::addColumn<qsizetype>("selStart");
    QTest::addColumn<qsizetype>("selLength");

    // The worked example, its six rows.
    QTest::newRow("inside DELAYMS 100")
        << kWorked << qsizetype(12) << qsizetype(7) << qsizetype(13) << qsizetype(7)
        << qsizetype(21) << qsizetype(7) << qsizetype(14);
    // The LF at offset 7 serves both anchors: LineStart is 7, LineEnd is 7 + 1 = 8, and one
    // character is selected. The search for the end therefore has to include the character just
    // before the caret; starting at the caret itself would find the LF at 20.
    QTest::newRow("start of DELAYMS 100 selects the LF before it")
        << kWorked << qsizetype(8) << qsizetype(7) << qsizetype(13) << qsizetype(7) << qsizetype(8)
        << qsizetype(7) << qsizetype(1);
    QTest::newRow("inside END") << kWorked << qsizetype(23) << qsizetype(7) << qsizetype(13)
                                << qsizetype(20) << qsizetype(26) << qsizetype(20) << qsizetype(6);
    QTest::newRow("end of the text")
        << kWorked << qsizetype(26) << qsizetype(7) << qsizetype(13) << qsizetype(25)
        << qsizetype(26) << qsizetype(25) << qsizetype(1);
    // No LF lies before caret 3, so LineStart keeps its 7, while LineEnd moves to 8, just past the
    // first LF. The selection is that LF alone, not START:.
    QTest::newRow("inside START: with LineStart 7")
        << kWorked << qsizetype(3) << qsizetype(7) << qsizetype(21) << qsizetype(7) << qsizetype(8)
        << qsizetype(7) << qsizetype(1);
    // The kept LineStart 20 lies behind the new LineEnd 8. The difference would be -12; the
    // expected length is 0, with the caret at 20.
    QTest::newRow("inside START: with LineStart 20")
        << kWorked << qsizetype(3) << qsizetype(20) << qsizetype(26) << qsizetype(20)
        << qsizetype(8) << qsizetype(20) << qsizetype(0);

    // Edge cases.
    QTest::newRow("start-up") << kInitial << qsizetype(9) << qsizetype(0) << qsizetype(0)
                              << qsizetype(7) << qsizetype(13) << qsizetype(7) << qsizetype(6);
    QTest::newRow("caret 0 as caret 1, caret 0")
        << kWorked << qsizetype(0) << qsizetype(20) << qsizetype(26) << qsizetype(20)
        << qsizetype(8) << qsizetype(20) << qsizetype(0);
    QTest::newRow("caret 0 as caret 1, caret 1")
        << kWorked << qsizetype(1) << qsizetype(20) << qsizetype(26) << qsizetype(20)
        << qsizetype(8) << qsizetype(20) << qsizetype(0);
    QTest::newRow("first line raises LineStart below 8 to 7")
        << kWorked << qsizetype(3) << qsizetype(5) << qsizetype(0) << qsizetype(7) << qsizetype(8)
        << qsizetype(7) << qsizetype(1);
    // No LF follows the caret, so LineEnd stays at 30 although the text has 16 characters. Only
    // the selection is clipped, to 16 - 12 = 4; the anchor comes back unclipped.
    QTest::newRow("last line without CR LF, LineEnd kept beyond")
        << QStringLiteral("START:\r\nEND\r\nFOO") << qsizetype(15) << qsizetype(7) << qsizetype(30)
        << qsizetype(12) << qsizetype(30) << qsizetype(12) << qsizetype(4);
    QTest::newRow("last line without CR LF, LineEnd kept not beyond: caret only")
        << QStringLiteral("START:\r\nEND\r\nFOO") << qsizetype(15) << qsizetype(7) << qsizetype(10)
        << qsizetype(12) << qsizetype(10) << qsizetype(12) << qsizetype(0);
    // The floor of 7 holds for LineStart even when the text has no such offset; the selection
    // start is then clipped to 0.
    QTest::newRow("empty text") << QString() << qsizetype(0) << qsizetype(0) << qsizetype(0)
                                << qsizetype(7) << qsizetype(0) << qsizetype(0) << qsizetype(0);
    QTest::newRow("first line shorter than START:, click in it")
        << QStringLiteral("AB\r\nCDEFGH\r\nEND\r\n") << qsizetype(1) << qsizetype(0) << qsizetype(0)
        << qsizetype(7) << qsizetype(4) << qsizetype(7) << qsizetype(0);
    // The LF before the caret is at 3, but the floor lifts LineStart to 7, the F of CDEFGH. From 7
    // to 12 the selection takes FGH with its CR LF.
    QTest::newRow("first line shorter than START:, floor inside the next line")
        << QStringLiteral("AB\r\nCDEFGH\r\nEND\r\n") << qsizetype(6) << qsizetype(0) << qsizetype(0)
        << qsizetype(7) << qsizetype(12) << qsizetype(7) << qsizetype(5);
    QTest::newRow("LineStart beyond the end puts the caret at the end")
        << kInitial << qsizetype(3) << qsizetype(40) << qsizetype(50) << qsizetype(40)
        << qsizetype(8) << qsizetype(13) << qsizetype(0);
    QTest::newRow("LineEnd beyond the end is clipped")
        << QStringLiteral("START:\r\nEND") << qsizetype(10) << qsizetype(7) << qsizetype(13)
        << qsizetype(7) << qsizetype(13) << qsizetype(7) << qsizetype(4);
    QTest::newRow("caret beyond the end counts as the end")
        << kInitial << qsizetype(99) << qsizetype(7) << qsizetype(13) << qsizetype(12)
        << qsizetype(13) << qsizetype(12) << qsizetype(1);
    QTest::newRow("lone LF ends a line like CR LF")
        << QStringLiteral("START:\nA\nEND\n") << qsizetype(11) << qsizetype(7) << qsizetype(0)
        << qsizetype(8) << qsizetype(13) << qsizetype(8) << qsizetype(5);
    // Line k of the long text starts at 8 + 11k; line 3500 lies beyond 32767.
    QTest::newRow("long text, far beyond 32767")
        << longText() << qsizetype(8 + 11 * 3500 + 2) << qsizetype(7) << qsizetype(13)
        << qsizetype(8 + 11 * 3500 - 1) << qsizetype(8 + 11 * 3501) << qsizetype(8 + 11 * 3500 - 1)
        << qsizetype(12);
    // The caret stands between END and its CR. The LF before END is at size - 6, and the one after
    // it is the last character, so LineEnd equals the text size.
    QTest::newRow("long text, END line at the very end")
        << longText() << longText().size() - 2 << qsizetype(7) << qsizetype(13)
        << longText().size() - 6 << longText().size() << longText().size() - 6 << qsizetype(6);
}

void TestLineSelection::click()
{
    QFETCH(QString, text);
    QFETCH(qsizetype, caret);
    QFETCH(qsizetype, startBefore);
    QFETCH(qsizetype, endBefore);
    EditorState state;
    state.LineStart = startBefore;
    state.LineEnd = endBefore;
    const ClickResult result = Text1_Click(text, caret, state);
    // QTEST compares with the column of the given name, so the expected columns need no QFETCH.
    // Anchors and selection are checked apart because clipping can make them disagree.
    QTEST(result.state.LineStart, "lineStart");
    QTEST(result.state.LineEnd, "lineEnd");
    QTEST(result.selection.start, "selStart");
    QTEST(result.selection.length, "selLength");
}

void TestLineSelection::keepsTheRestOfTheState()
{
    EditorState state;
    // The values differ from one another, so two swapped fields would show up as well as a cleared
    // one.
    state.HeadText = QStringLiteral("h");
    state.TailText = QStringLiteral("t");
    state.UndoText = QStringLiteral("u");
    state.ProcCount = 4;
    const ClickResult result = Text1_Click(kWorked, 12, state);
    QCOMPARE(result.state.HeadText, state.HeadText);
    QCOMPARE(result.state.TailText, state.TailText);
    QCOMPARE(result.state.UndoText, state.UndoText);
    QCOMPARE(result.state.ProcCount, 4);
}

QTEST_GUILESS_MAIN(TestLineSelection)
#include "tst_lineselection.moc"
