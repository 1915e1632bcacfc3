// SPDX-License-Identifier: GPL-3.0-or-later
// The one findings window of RUN and the Compile window, on the real widgets: it follows the
// editor's text whatever changed it, a click never selects a line of another text, during a
// RUN it tells the text being run, and RUN opens it only for what concerns the PC.
#include "app/compilelauncher.h"
#include "app/compilewindow.h"
#include "app/diagnosticslist.h"
#include "app/editorwiring.h"
#include "app/mainwindow.h"
#include "app/programfindings.h"
#include "app/programview.h"
#include "app/runwiring.h"
#include "checks/programchecks.h"
#include "runner/rundriver.h"
#include "testing/testhelpers.h"
#include "testing/windowfixture.h"
#include "ui_form1.h"

#include <algorithm>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace movaldo;
using namespace movaldo::app;

namespace {

QString program(const QStringList& lines)
{
    return movaldo::testing::crlfLines(lines);
}

// What the checks find of the editor's text, in the list's words.
QStringList expectedRows(MainWindow& main)
{
    DiagnosticsList list;
    list.setDiagnostics(
        checks::checkProgram(main.programView().text(), main.findings().currentOptions()));
    return list.rowTexts();
}

void clickRow(DiagnosticsList& list, int row)
{
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualItemRect(list.topLevelItem(row)).center());
}

const QString kFaulty =
    program({"START:", "delayms 100", " 0  1  100", "DELAYMS 1000", "GOTO START", "END"});

} // namespace

class TestFindingsWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void followsTheEditor_data();
    void followsTheEditor();
    void noLineOfAnotherText();
    void duringRunTheTextRun();
    void runOpensForThePcAlone_data();
    void runOpensForThePcAlone();
    void oneWindowForRunCompileAndPreview();
    void soundsBesideTheProgramFile();
};

void TestFindingsWindow::followsTheEditor_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("Load") << "load";
    QTest::newRow("typing") << "type";
    QTest::newRow("Del") << "del";
    QTest::newRow("UnDo") << "undo";
}

void TestFindingsWindow::followsTheEditor()
{
    QFETCH(QString, change);
    testing::WindowFixture fixture;
    MainWindow& main = *fixture.start(testing::WindowFixture::Options().withoutBeep());
    main.programView().setText(kFaulty);
    QTest::mouseClick(main.ui().Command8, Qt::LeftButton);
    QTest::mouseClick(main.ui().Command9, Qt::LeftButton);
    QTRY_VERIFY(!main.runWiring().driver().isRunning());
    DiagnosticsWindow& window = main.runWiring().checkWindow();
    QVERIFY(window.isVisible());
    const QStringList before = window.list().rowTexts();

    if (change == u"load") {
        main.programView().setText(program({"START:", " 0  1  100", "GOTO NULLEPART", "END"}));
    } else if (change == u"type") {
        main.ui().Text1->setFocus();
        QTextCursor cursor = main.ui().Text1->textCursor();
        cursor.setPosition(0);
        main.ui().Text1->setTextCursor(cursor);
        QTest::keyClicks(main.ui().Text1, QStringLiteral("xx"));
    } else {
        // The line selection on "delayms 100", then Del; UnDo puts it back.
        main.programView().setCaret(8);
        main.editorWiring().Command2_Click();
        if (change == u"undo") {
            QTRY_COMPARE(main.findings().describedText(), main.programView().text());
            main.editorWiring().Command12_Click();
            QCOMPARE(main.programView().text(), kFaulty);
        }
    }
    QTRY_VERIFY(!main.findings().isMaking());
    QCOMPARE(main.findings().describedText(), main.programView().text());
    QCOMPARE(window.list().rowTexts(), expectedRows(main));
    if (change != u"undo")
        QVERIFY(window.list().rowTexts() != before);
    QVERIFY(window.status().isEmpty());
    QVERIFY(window.list().isEnabled());
}

// Findings of a text just replaced: a click on one selects nothing until they are made again.
void TestFindingsWindow::noLineOfAnotherText()
{
    testing::WindowFixture fixture;
    MainWindow& main = *fixture.start(testing::WindowFixture::Options().withoutBeep());
    main.programView().setText(kFaulty);
    QTest::mouseClick(main.ui().Command8, Qt::LeftButton);
    QTest::mouseClick(main.ui().Command9, Qt::LeftButton);
    QTRY_VERIFY(!main.runWiring().driver().isRunning());
    DiagnosticsList& list = main.runWiring().checkWindow().list();
    QVERIFY(list.rowTexts().value(0).startsWith(QStringLiteral("Ligne 2 : ")));

    const QString other = program({"START:", " 0  1  100", "RAMP 0 1 200 500", "delayms 9", "END"});
    main.programView().setText(other);
    main.programView().setCaret(0);
    clickRow(list, 0);
    QCOMPARE(main.programView().caret(), qsizetype(0));
    QCOMPARE(main.programView().selectionLength(), qsizetype(0));
    // Made again: the row is the new text's, and selects its line.
    QTRY_VERIFY(!main.findings().isMaking());
    QVERIFY(list.rowTexts().value(0).startsWith(QStringLiteral("Ligne 4 : ")));
    clickRow(list, 0);
    QCOMPARE(main.programView().caret(), qsizetype(other.indexOf(QStringLiteral("delayms"))));
}

void TestFindingsWindow::duringRunTheTextRun()
{
    testing::WindowFixture fixture;
    MainWindow& main = *fixture.start(testing::WindowFixture::Options().withoutBeep());
    main.programView().setText(
        program({"START:", "delayms 100", " 0  1  100", "DELAYSEC 8", "GOTO START", "END"}));
    const QString run = main.programView().text();
    QTest::mouseClick(main.ui().Command8, Qt::LeftButton);
    DiagnosticsWindow& window = main.runWiring().checkWindow();
    QVERIFY(window.isVisible());
    QVERIFY2(window.status().startsWith(QStringLiteral("Pendant RUN")),
             qPrintable(window.status()));
    const QStringList rows = window.list().rowTexts();

    // Changed while it runs: the list still tells the text run, and says the text has changed.
    main.programView().setText(program({"START:", "GOTO NULLEPART", "END"}));
    QTest::qWait(2 * ProgramFindings::kDebounceMs);
    QVERIFY(!main.findings().isMaking());
    QCOMPARE(main.findings().describedText(), run);
    QCOMPARE(window.list().rowTexts(), rows);
    QVERIFY2(window.status().contains(QStringLiteral("le texte a changé")),
             qPrintable(window.status()));
    QVERIFY(!window.list().isEnabled());

    // The run over, it follows the editor again.
    main.runWiring().driver().end();
    QTRY_VERIFY(!main.runWiring().driver().isRunning());
    QTRY_COMPARE(main.findings().describedText(), main.programView().text());
    QTRY_VERIFY(!main.findings().isMaking());
    QCOMPARE(window.list().rowTexts(), expectedRows(main));
    QVERIFY(window.status().isEmpty());
    QVERIFY(window.list().isEnabled());
}

void TestFindingsWindow::runOpensForThePcAlone_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("opens");
    // The chip runs past END; the PC stops there.
    QTest::newRow("start-up program") << program({"START:", "END"}) << false;
    // Only the chip waits otherwise than written.
    QTest::newRow("chip's wait") << program({"START:", " 0  1  100", "DELAYMS 1000", "GOTO START",
                                             "END"})
                                 << false;
    QTest::newRow("line RUN passes over")
        << program({"START:", "delayms 100", " 0  1  100", "GOTO START", "END"}) << true;
    QTest::newRow("unknown label")
        << program({"START:", " 0  1  100", "GOTO NULLEPART", "END"}) << true;
}

void TestFindingsWindow::runOpensForThePcAlone()
{
    QFETCH(QString, text);
    QFETCH(bool, opens);
    testing::WindowFixture fixture;
    MainWindow& main = *fixture.start(testing::WindowFixture::Options().withoutBeep());
    main.programView().setText(text);
    QTest::mouseClick(main.ui().Command8, Qt::LeftButton);
    QCOMPARE(main.runWiring().checkWindow().isVisible(), opens);
    QTest::mouseClick(main.ui().Command9, Qt::LeftButton);
    QTRY_VERIFY(!main.runWiring().driver().isRunning());
    // The Compile window tells the chip's findings too, in the same window.
    QTest::mouseClick(main.ui().Command14, Qt::LeftButton);
    CompileWindow& compile = *main.compileLauncher().window();
    compile.Command1_Click();
    QCOMPARE(&compile.diagnostics(), &main.runWiring().checkWindow());
    QVERIFY(compile.diagnostics().isVisible());
    QCOMPARE(compile.diagnostics().windowTitle(), QStringLiteral("Messages de la compilation"));
}

// RUN, Compile and the preview: one window, the same rows; the preview follows the text too.
void TestFindingsWindow::oneWindowForRunCompileAndPreview()
{
    testing::WindowFixture fixture;
    MainWindow& main = *fixture.start(testing::WindowFixture::Options().withoutBeep());
    main.programView().setText(kFaulty);
    QTest::mouseClick(main.ui().Command8, Qt::LeftButton);
    QTest::mouseClick(main.ui().Command9, Qt::LeftButton);
    QTRY_VERIFY(!main.runWiring().driver().isRunning());
    DiagnosticsWindow& window = main.runWiring().checkWindow();
    const QStringList atRun = window.list().rowTexts();
    QTest::mouseClick(main.ui().Command14, Qt::LeftButton);
    CompileWindow& compile = *main.compileLauncher().window();
    compile.Command1_Click();
    QCOMPARE(window.list().rowTexts(), atRun);
    compile.ChipPreview_Click();
    QTRY_VERIFY(compile.preview() && !compile.findings().isMaking());
    QCOMPARE(compile.preview()->window(), &window);
    QCOMPARE(window.windowTitle(), QStringLiteral("Aperçu de la puce"));
    QCOMPARE(compile.preview()->chart().laneCount(), 1);

    main.programView().setText(program(
        {"START:", " 0  1  100", " 0  2  100", " 3  4  50", "DELAYMS 50", "GOTO START", "END"}));
    QTRY_VERIFY(!main.findings().isMaking());
    QCOMPARE(compile.preview()->chart().laneCount(), 3);
    QCOMPARE(window.list().rowTexts(), expectedRows(main));
    // Its close box takes the preview away; the next RUN's list is a list alone.
    window.close();
    QTRY_VERIFY(!compile.preview());
    main.programView().setText(kFaulty);
    QTest::mouseClick(main.ui().Command8, Qt::LeftButton);
    QVERIFY(window.isVisible());
    QCOMPARE(window.windowTitle(), QStringLiteral("Vérification du programme"));
    QTest::mouseClick(main.ui().Command9, Qt::LeftButton);
    QTRY_VERIFY(!main.runWiring().driver().isRunning());
}

// RUN looks for the sounds in the folder of the program file the window names, and says which
// one is missing; the run it starts plays them from there.
void TestFindingsWindow::soundsBesideTheProgramFile()
{
    QTemporaryDir dir;
    testing::WindowFixture fixture;
    MainWindow& main = *fixture.start(testing::WindowFixture::Options().withoutBeep());
    main.ui().Text4->setText(dir.filePath(QStringLiteral("spectacle.aut")));
    main.programView().setText(
        program({"START:", "SON porte.wav", " 0  1  100", "DELAYSEC 1", "GOTO START", "END"}));
    QTest::mouseClick(main.ui().Command8, Qt::LeftButton);
    QVERIFY(main.runWiring().driver().isRunning());
    const runner::RunTables& tables = main.runWiring().driver().interpreter()->tables();
    QCOMPARE(tables.RunSounds.size(), 1u);
    QCOMPARE(tables.RunSounds.front().path, dir.filePath(QStringLiteral("porte.wav")));
    QVERIFY(main.runWiring().checkWindow().isVisible());
    const QString missing = QStringLiteral("le fichier son « %1 » est introuvable")
                                .arg(QDir::toNativeSeparators(dir.filePath("porte.wav")));
    const QStringList rows = main.runWiring().checkWindow().list().rowTexts();
    QVERIFY2(std::any_of(rows.begin(), rows.end(),
                         [&](const QString& row) { return row.contains(missing); }),
             qPrintable(rows.join(u'\n')));
    QTest::mouseClick(main.ui().Command9, Qt::LeftButton);
    QTRY_VERIFY(!main.runWiring().driver().isRunning());
}

QTEST_MAIN(TestFindingsWindow)
#include "tst_findingswindow.moc"
