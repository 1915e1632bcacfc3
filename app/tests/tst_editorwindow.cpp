// SPDX-License-Identifier: GPL-3.0-or-later
// The program editor through the real main window: clicks in Text1, the command buttons and
// labels, typing, the delay box and the file lamp.
#include "app/diagnosticslist.h"
#include "app/editorwiring.h"
#include "app/mainwindow.h"
#include "app/programview.h"
#include "app/runwiring.h"
#include "common/colours.h"
#include "editor/textmapping.h"
#include "panel/lamp.h"
#include "runner/rundriver.h"
#include "testing/testhelpers.h"
#include "testing/windowfixture.h"
#include "ui_form1.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QTreeWidget>

using namespace movaldo;

namespace {

// Offsets in these tests count a line break as two characters, CR and LF. In kInitial the LF that
// ends START: is at 7, END fills 8 to 10 and the text is 13 long. In kWorked, DELAYMS 100 fills 8
// to 18 with its LF at 20, END fills 21 to 23 and the text is 26 long.
const QString kInitial = QStringLiteral("START:\r\nEND\r\n");
const QString kWorked = QStringLiteral("START:\r\nDELAYMS 100\r\nEND\r\n");

} // namespace

// Drives the editor as a user would and reads the outcome from three places: the model text and
// caret in view(), the anchors LineStart and LineEnd in editorState(), and what box() shows
// selected. Qt Test takes the rows of a test from the slot of the same name with _data, and runs
// init() and cleanup() around each row, so every row gets a freshly started window. The box counts
// a line break as one position and the model as CR and LF, so a model offset goes through
// widgetPosition() before it reaches the box.
class TestEditorWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void startUp();
    void mouseClick_data();
    void mouseClick();
    void commands_data();
    void commands();
    void presetsComeOutReversed();
    void capture();
    void refusedCard();
    void rampFromTheContextMenu();
    void typingKeepsCrLf();
    void typingKeepsLoneLineFeeds();
    void delayBox_data();
    void delayBox();
    void refusedDelayArgument();
    void anchorsAfterAPreset();
    void doubleClickActsAsOneClick_data();
    void doubleClickActsAsOneClick();
    void fixFromTheCheckList();

private:
    app::ProgramView& view() { return m_window->programView(); }
    Ui::Form1& ui() { return m_window->ui(); }
    QPlainTextEdit* box() { return ui().Text1; }
    void clickAt(qsizetype modelOffset);
    void clickButton(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }
    // The characters the box shows selected, line breaks as "¶".
    QString boxSelection()
    {
        // selectedText() gives a break as one separator character, not as a line feed. A mark in
        // front, as in "¶END¶", shows that the selection begins on the break before the line.
        return box()->textCursor().selectedText().replace(editor::kWidgetBreak, u'¶');
    }

    testing::WindowFixture m_fixture;
    // Borrowed from m_fixture; usable only between its start() and stop().
    app::MainWindow* m_window = nullptr;
};

void TestEditorWindow::init()
{
    m_window = m_fixture.start();
    // Clicks are aimed by pixel, so the window must be on screen first. If this check fails, Qt
    // Test skips the test function.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void TestEditorWindow::cleanup()
{
    m_fixture.stop();
    m_window = nullptr;
}

// Turns a model offset into a pixel and clicks there. Offset 12 of kWorked has one CR LF before
// it, so it is position 11 in the box. cursorRect() answers in viewport coordinates, hence the
// click on the viewport and not on the box. Nothing scrolls here: the offset must already be in
// view.
void TestEditorWindow::clickAt(qsizetype modelOffset)
{
    QTextCursor cursor(box()->document());
    cursor.setPosition(int(editor::widgetPosition(view().text(), modelOffset)));
    const QRect caret = box()->cursorRect(cursor);
    QTest::mouseClick(box()->viewport(), Qt::LeftButton, {}, caret.center());
}

void TestEditorWindow::startUp()
{
    QCOMPARE(view().text(), kInitial);
    // LineStart is the LF that ends the line above, not the first letter of the line, and LineEnd
    // is one past the line's own LF. From 7 to 13 the selection is six characters: LF, E, N, D,
    // CR, LF.
    QCOMPARE(m_window->editorState().LineStart, 7);
    QCOMPARE(m_window->editorState().LineEnd, 13);
    QCOMPARE(m_window->editorState().UndoText, kInitial);
    QCOMPARE(m_window->editorState().ProcCount, 0);
    QCOMPARE(view().caret(), 7);
    QCOMPARE(view().selectionLength(), 6);
    QCOMPARE(boxSelection(), QStringLiteral("¶END¶"));
    const QStringList captions{"DELAYMS 50", "DELAYMS 100", "DELAYMS 250",
                               "DELAYSEC 1", "DELAYSEC 3",  "DELAYSEC 10"};
    const std::array<QLabel*, 6> presets{ui().Label8_0, ui().Label8_1, ui().Label8_2,
                                         ui().Label8_3, ui().Label8_4, ui().Label8_5};
    for (int i = 0; i < 6; ++i)
        QCOMPARE(presets[i]->text(), captions[i]);
}

void TestEditorWindow::mouseClick_data()
{
    QTest::addColumn<qsizetype>("first"); // a click before, to set the earlier LineStart
    QTest::addColumn<qsizetype>("offset");
    QTest::addColumn<qsizetype>("lineStart");
    QTest::addColumn<qsizetype>("lineEnd");
    QTest::addColumn<QString>("shown");
    QTest::newRow("inside DELAYMS 100")
        << qsizetype(12) << qsizetype(12) << qsizetype(7) << qsizetype(21) << "¶DELAYMS 100¶";
    // Right before the first letter, the click takes only the break above, 7 to 8, and not the
    // line. The end of the text behaves the same way, with 25 to 26.
    QTest::newRow("start of DELAYMS 100")
        << qsizetype(12) << qsizetype(8) << qsizetype(7) << qsizetype(8) << "¶";
    QTest::newRow("inside END") << qsizetype(12) << qsizetype(23) << qsizetype(20) << qsizetype(26)
                                << "¶END¶";
    QTest::newRow("end of the text")
        << qsizetype(12) << qsizetype(26) << qsizetype(25) << qsizetype(26) << "¶";
    // No break comes before START:, so LineStart keeps the value of the earlier click, while
    // LineEnd becomes 8, one past the LF of START:.
    QTest::newRow("inside START: after LineStart 7")
        << qsizetype(12) << qsizetype(3) << qsizetype(7) << qsizetype(8) << "¶";
    // The earlier click in END left LineStart at 20, so the anchors cross, 20 and 8, and nothing
    // is selected.
    QTest::newRow("inside START: after LineStart 20")
        << qsizetype(23) << qsizetype(3) << qsizetype(20) << qsizetype(8) << "";
}

void TestEditorWindow::mouseClick()
{
    QFETCH(qsizetype, first);
    QFETCH(qsizetype, offset);
    QFETCH(qsizetype, lineStart);
    QFETCH(qsizetype, lineEnd);
    view().setText(kWorked);
    clickAt(first);
    clickAt(offset);
    QCOMPARE(m_window->editorState().LineStart, lineStart);
    QCOMPARE(m_window->editorState().LineEnd, lineEnd);
    // The model selection is the one of the line selection; the box shows the same lines.
    QCOMPARE(view().caret(), lineStart);
    // Crossed anchors count as an empty selection: 8 - 20 gives -12, raised to 0. The template
    // argument is needed because the literal 0 is an int and std::max wants both values of one
    // type.
    QCOMPARE(view().selectionLength(), std::max<qsizetype>(0, lineEnd - lineStart));
    QTEST(boxSelection(), "shown");
}

void TestEditorWindow::commands_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown"); // the box's selection after the command
    QTest::addColumn<bool>("lampRed");
    // The rows start from kInitial, with END selected, and the new lines go in above it. The 100
    // in the first two rows comes from the delay box, which is left as it is at start.
    QTest::newRow("delayMs") << "Command3" << kWorked << "¶END¶" << true;
    QTest::newRow("DelaySec") << "Command6" << testing::crlfLines({"START:", "DELAYSEC 100", "END"})
                              << "¶END¶" << true;
    QTest::newRow("ReStart") << "Command5" << testing::crlfLines({"START:", "GOTO START", "END"})
                             << "¶END¶" << true;
    QTest::newRow("END") << "Command7"
                         << testing::crlfLines({"START:", "FOREVER:", "GOTO FOREVER", "END"})
                         << "¶END¶" << true;
    // Three lines go in at once, and the selection ends on the PROC1: label instead of END.
    QTest::newRow("call") << "Command4"
                          << testing::crlfLines({"START:", "CALL PROC1", "PROC1:", "RETURN", "END"})
                          << "¶PROC1:¶" << true;
    // The refused deletion keeps the text but still turns the lamp red, whereas UnDo in the next
    // row leaves it green.
    QTest::newRow("Del refused on END") << "Command2" << kInitial << "¶END¶" << true;
    QTest::newRow("UnDo") << "Command12" << kInitial << "¶END¶" << false;
}

void TestEditorWindow::commands()
{
    QFETCH(QString, control);
    // Set to green first, so that a red lamp afterwards must come from the command.
    panel::setBackground(ui().Label9, common::kGreen);
    // The row names the widget by its objectName, so renaming a control in the form breaks this at
    // run time, not when compiling.
    clickButton(m_window->findChild<QWidget*>(control));
    QTEST(view().text(), "text");
    QTEST(boxSelection(), "shown");
    QFETCH(bool, lampRed);
    QCOMPARE(panel::background(ui().Label9), lampRed ? common::kRed : common::kGreen);
}

void TestEditorWindow::presetsComeOutReversed()
{
    // Each preset goes straight below START:, so the later one ends up above the earlier. The
    // first makes the text 13 + 12 = 25 long. The second makes it 37 and leaves the caret at 25,
    // which is then inside the DELAYMS 50 line.
    clickButton(ui().Label8_0);
    clickButton(ui().Label8_3);
    QCOMPARE(view().text(), testing::crlfLines({"START:", "DELAYSEC 1", "DELAYMS 50", "END"}));
    // Only a caret, at the old length of the text.
    QCOMPARE(view().caret(), 25);
    QCOMPARE(view().selectionLength(), 0);
    QCOMPARE(boxSelection(), QString());
    QCOMPARE(panel::background(ui().Label9), common::kRed);
}

void TestEditorWindow::capture()
{
    view().setText(kWorked);
    clickAt(12);
    // The captured line is built from Combo1 (3), the servo's number (5) and its scroll bar (200).
    // The three differ, so a swapped pair would show. The line goes in above the one clicked.
    ui().Check1_5->click();
    ui().HScroll1_5->setValue(200);
    ui().Combo1->setEditText(QStringLiteral("3"));
    panel::setBackground(ui().Label9, common::kGreen);
    clickButton(ui().Label6_5);
    QCOMPARE(view().text(), testing::crlfLines({"START:", " 3  5  200", "DELAYMS 100", "END"}));
    // The last line is current.
    QCOMPARE(boxSelection(), QStringLiteral("¶END¶"));
    // The new line takes 12 characters with its CR LF, so the LF before END moves from 20 to 32.
    QCOMPARE(m_window->editorState().LineStart, 32);
    QCOMPARE(panel::background(ui().Label9), common::kRed);
}

void TestEditorWindow::refusedCard()
{
    // 12 is outside 0 to 7, so the click must change neither the text nor the lamp. The reason
    // shows as the tooltip of Combo1, the control that holds the bad value.
    ui().Check1_2->click();
    ui().Combo1->setEditText(QStringLiteral("12"));
    panel::setBackground(ui().Label9, common::kGreen);
    clickButton(ui().Label6_2);
    QCOMPARE(view().text(), kInitial);
    QCOMPARE(panel::background(ui().Label9), common::kGreen);
    QVERIFY(ui().Combo1->toolTip().contains(QStringLiteral("chiffre de 0 à 7")));
    ui().Combo1->setEditText(QStringLiteral("2"));
    // Editing the value removes the message at once, before any new click. The 128 in the line
    // written next is the scroll bar's value, which this test never sets.
    QCOMPARE(ui().Combo1->toolTip(), QString());
    clickButton(ui().Label6_2);
    QCOMPARE(view().text(), testing::crlfLines({"START:", " 2  2  128", "END"}));
}

// A right-click on Label6 offers « Insérer une rampe », which puts the servo's RAMP where its
// capture goes, whether its box is ticked or not.
void TestEditorWindow::rampFromTheContextMenu()
{
    view().setText(kWorked);
    clickAt(12);
    ui().HScroll1_5->setValue(200);
    ui().Combo1->setEditText(QStringLiteral("3"));
    if (ui().Check1_5->isChecked())
        ui().Check1_5->click(); // the box plays no part
    const QRect geometry = ui().Label6_5->geometry();
    const QPoint inside = ui().Label6_5->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, inside, ui().Label6_5->mapToGlobal(inside));
    // sendEvent() returns only once the event is handled, so the menu must open without an event
    // loop of its own; one run with exec() would hold the test here.
    QApplication::sendEvent(ui().Label6_5, &event);
    auto* menu = ui().Label6_5->findChild<QMenu*>(QStringLiteral("Menu6"));
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 4);
    QCOMPARE(menu->actions().front()->text(), QStringLiteral("Insérer une rampe"));
    QCOMPARE(menu->actions()[1]->text(), QStringLiteral("Nom et limites…"));
    QCOMPARE(menu->actions()[2]->text(), QStringLiteral("Mâchoire d'après le son…"));
    QCOMPARE(menu->actions().back()->text(), QStringLiteral("Apprendre la commande MIDI"));
    menu->actions().front()->trigger();
    menu->close();
    // 3, 5 and 200 come in the same order as in a captured line. The 1000 after them is set by
    // nothing in this test.
    QCOMPARE(view().text(),
             testing::crlfLines({"START:", "RAMP 3 5 200 1000", "DELAYMS 100", "END"}));
    QCOMPARE(boxSelection(), QStringLiteral("¶END¶"));
    QCOMPARE(ui().Label6_5->geometry(), geometry);
}

void TestEditorWindow::typingKeepsCrLf()
{
    clickAt(11); // in "END": the box's cursor ends after the selected line, at the end
    const editor::EditorState before = m_window->editorState();
    box()->setFocus();
    // End drops the selection and goes to the empty last line. Without it the first key typed
    // would replace the selected END line.
    QTest::keyClick(box(), Qt::Key_End);
    // Characters beyond ASCII arrive as key events with their text.
    for (const QString& typed : {u"É"_qs, u"t"_qs, u"é"_qs, u"😀"_qs})
        QTest::sendKeyEvent(QTest::Click, box(), Qt::Key_unknown, typed, Qt::NoModifier);
    QTest::keyClick(box(), Qt::Key_Return);
    QTest::keyClicks(box(), QStringLiteral("AB"));
    QTest::keyClick(box(), Qt::Key_Enter);
    QCOMPARE(view().text(), QStringLiteral("START:\r\nEND\r\nÉté😀\r\nAB\r\n"));
    // Typing runs no line selection.
    QCOMPARE(m_window->editorState().LineStart, before.LineStart);
    QCOMPARE(m_window->editorState().LineEnd, before.LineEnd);
    // Backspace over a line break takes its CR and LF; over the emoji, both its halves.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(box(), Qt::Key_Backspace);
    // The five presses take the last break, B, A, the break before AB and the emoji. The emoji is
    // two UTF-16 units, and removing only one would leave half a character in the text.
    QCOMPARE(view().text(), QStringLiteral("START:\r\nEND\r\nÉté"));
}

void TestEditorWindow::typingKeepsLoneLineFeeds()
{
    // A loaded text with lone LFs and a lone CR: typing elsewhere leaves them as they were.
    const QString loaded = QStringLiteral("START:\nA\rB\nEND\n");
    view().setText(loaded);
    // The box shows a lone CR as a break like any other, so the kind of each break cannot be read
    // back from it and has to survive in the model.
    QCOMPARE(box()->toPlainText(), QStringLiteral("START:\nA\nB\nEND\n"));
    view().setCaret(8); // after "A"
    QTest::keyClicks(box(), QStringLiteral("xy"));
    QTest::keyClick(box(), Qt::Key_Return);
    // The typed Return puts CR LF at offset 10, directly before the old CR, which must stay a
    // break of its own.
    QCOMPARE(view().text(), QStringLiteral("START:\nAxy\r\n\rB\nEND\n"));
}

void TestEditorWindow::delayBox_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    // The limit acts during typing: 3 and 30 pass, and the third key makes 300, which becomes 255.
    QTest::newRow("300 becomes 255 at once") << "300"
                                             << "255";
    QTest::newRow("letters stay") << "abc"
                                  << "abc";
    QTest::newRow("255 stays") << "255"
                               << "255";
}

void TestEditorWindow::delayBox()
{
    QFETCH(QString, typed);
    // Emptied first, or the keys would add to the value already there.
    ui().Text2->clear();
    QTest::keyClicks(ui().Text2, typed);
    QTEST(ui().Text2->text(), "shown");
}

void TestEditorWindow::refusedDelayArgument()
{
    // Both delay buttons must refuse this value and leave the text, the undo copy and the lamp as
    // they were.
    ui().Text2->setText(QStringLiteral("2.5"));
    panel::setBackground(ui().Label9, common::kGreen);
    clickButton(ui().Command3);
    clickButton(ui().Command6);
    QCOMPARE(view().text(), kInitial);
    QCOMPARE(m_window->editorState().UndoText, kInitial);
    QCOMPARE(panel::background(ui().Label9), common::kGreen);
    QVERIFY(ui().Text2->toolTip().contains(QStringLiteral("0 à 255")));
    ui().Text2->setText(QStringLiteral("25"));
    // A new value brings the usual tooltip back in place of the message.
    QCOMPARE(ui().Text2->toolTip(), QStringLiteral("paramètres des 2 boutons delay"));
    clickButton(ui().Command6);
    QCOMPARE(view().text(), testing::crlfLines({"START:", "DELAYSEC 25", "END"}));
}

void TestEditorWindow::anchorsAfterAPreset()
{
    // "delayMs" with 5, a click in its line, a preset, then Del: the preset line goes, whole.
    ui().Text2->setText(QStringLiteral("5"));
    clickButton(ui().Command3);
    // DELAYMS 5 fills 8 to 16, so this click sets the anchors to 7 and 19.
    clickAt(9);
    clickButton(ui().Label8_0);
    // The preset line, DELAYMS 50, is one character longer than the line clicked and ends at 20.
    // Cutting from 8 up to the old 19 would leave its LF behind.
    clickButton(ui().Command2);
    QCOMPARE(view().text(), testing::crlfLines({"START:", "DELAYMS 5", "END"}));
    QCOMPARE(boxSelection(), QStringLiteral("¶DELAYMS 5¶"));
}

// A double click leaves the state one click leaves: the line selected with its anchors, not
// Qt's word selection, so that "Del" removes that line.
void TestEditorWindow::doubleClickActsAsOneClick_data()
{
    QTest::addColumn<bool>("secondPress"); // the press a real double click sends before it
    QTest::addColumn<qsizetype>("offset");
    QTest::addColumn<qsizetype>("lineStart");
    QTest::addColumn<qsizetype>("lineEnd");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("afterDel");
    QTest::newRow("first word of DELAYMS 100")
        << false << qsizetype(10) << qsizetype(7) << qsizetype(21) << "¶DELAYMS 100¶" << kInitial;
    QTest::newRow("first word, with the second press")
        << true << qsizetype(10) << qsizetype(7) << qsizetype(21) << "¶DELAYMS 100¶" << kInitial;
    // Offset 18 is within the 100, where a word selection would take the number alone.
    QTest::newRow("its number") << false << qsizetype(18) << qsizetype(7) << qsizetype(21)
                                << "¶DELAYMS 100¶" << kInitial;
    // Del refuses END, so the whole text is still there afterwards.
    QTest::newRow("END, with the second press")
        << true << qsizetype(23) << qsizetype(20) << qsizetype(26) << "¶END¶" << kWorked;
}

void TestEditorWindow::doubleClickActsAsOneClick()
{
    QFETCH(bool, secondPress);
    QFETCH(qsizetype, offset);
    view().setText(kWorked);
    QTextCursor cursor(box()->document());
    cursor.setPosition(int(editor::widgetPosition(view().text(), offset)));
    // Worked out once, before the first click, so that all the events fall on the same pixel.
    const QPoint at = box()->cursorRect(cursor).center();
    QWidget* viewport = box()->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    if (secondPress)
        QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    // QPlainTextEdit by itself selects the word under the mouse here, which would leave the box
    // showing something other than the anchors.
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    QTEST(m_window->editorState().LineStart, "lineStart");
    QTEST(m_window->editorState().LineEnd, "lineEnd");
    QTEST(boxSelection(), "shown");
    clickButton(ui().Command2);
    QTEST(view().text(), "afterDel");
}

// A servo line with single blanks: RUN's list says how the chip reads it and offers
// « Corriger », which rewrites the line through the editing commands: the lamp turns red, the
// line is current, and UnDo takes it back. A fix found on an earlier text does nothing.
void TestEditorWindow::fixFromTheCheckList()
{
    // The numbers stand one blank apart here, where a captured line has two.
    const QString misread = testing::crlfLines({"START:", " 0 0 100", "DELAYMS 100", "END"});
    view().setText(misread);
    clickButton(ui().Command8);
    app::DiagnosticsList& list = m_window->runWiring().checkWindow().list();
    int row = -1;
    // The finding is picked by its message, since the list may hold others; if several match, the
    // last one counts.
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        if (list.topLevelItem(i)->text(2).startsWith(QStringLiteral("nombres mal placés")))
            row = i;
    QVERIFY2(row >= 0, qPrintable(list.rowTexts().join(u'\n')));
    clickButton(ui().Command9);
    // Polls with events running, because the driver may need a moment to stop after the click.
    QTRY_VERIFY(!m_window->runWiring().driver().isRunning());
    QTreeWidgetItem* item = list.topLevelItem(row);
    QVERIFY(item->toolTip(2).endsWith(QStringLiteral("Clic droit : « Corriger »")));
    panel::setBackground(ui().Label9, common::kGreen);
    const QPoint at = list.visualItemRect(item).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list.viewport()->mapToGlobal(at));
    QApplication::sendEvent(list.viewport(), &event);
    auto* menu = list.findChild<QMenu*>(QStringLiteral("fixMenu"));
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().front()->text(), QStringLiteral("Corriger"));
    menu->actions().front()->trigger();
    menu->close();
    const QString fixed = testing::crlfLines({"START:", " 0  0  100", "DELAYMS 100", "END"});
    QCOMPARE(view().text(), fixed);
    QCOMPARE(boxSelection(), QStringLiteral("¶ 0  0  100¶"));
    QCOMPARE(panel::background(ui().Label9), common::kRed);
    clickButton(ui().Command12);
    QCOMPARE(view().text(), misread);
    // The text changed since the finding: the fix is not made on a line it was not about.
    view().setText(testing::crlfLines({"START:", " 1 1 100", "END"}));
    // The result is true although nothing is rewritten, so it does not tell whether the text
    // changed; only the comparison after it does.
    QVERIFY(list.fixRow(row));
    QCOMPARE(view().text(), testing::crlfLines({"START:", " 1 1 100", "END"}));
}

// The class is declared in a .cpp file, so its moc output has to be included here, or the
// meta-object would be missing when linking.
QTEST_MAIN(TestEditorWindow)
#include "tst_editorwindow.moc"
