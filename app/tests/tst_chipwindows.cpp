// SPDX-License-Identifier: GPL-3.0-or-later
// The checks where the user sees them, on the real widgets: the Compile window's list of
// reports, "Vérification du programme" beside the main window at RUN, and "Aperçu de la
// puce" with "Jouer comme la puce" on a line that records what it is given.
#include "app/chippreview.h"
#include "app/compilelauncher.h"
#include "app/compilewindow.h"
#include "app/diagnosticslist.h"
#include "app/mainwindow.h"
#include "app/programfindings.h"
#include "app/programsource.h"
#include "app/programview.h"
#include "app/runwiring.h"
#include "link/line.h"
#include "runner/rundriver.h"
#include "storage/servosettings.h"
#include "testing/nestedprocedures.h"
#include "testing/testhelpers.h"
#include "testing/windowfixture.h"
#include "ui_form1.h"
#include "ui_form2.h"

#include <algorithm>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

using namespace movaldo;
using namespace movaldo::app;

namespace {

QString program(const QStringList& lines)
{
    return movaldo::testing::crlfLines(lines);
}

// A line that keeps each write with the time it came, from its creation.
class RecordingLine : public link::Line {
public:
    RecordingLine() { m_clock.start(); }
    bool open(const QString&) override { return true; }
    void close() override {}
    State state() const override { return State::Open; }
    QString deviceName() const override { return QStringLiteral("enregistreur"); }
    QString statusText() const override { return QString(); }
    QString shortStatus() const override { return QString(); }
    bool write(const QByteArray& bytes) override
    {
        writes << bytes;
        times << double(m_clock.nsecsElapsed()) / 1e6;
        return true;
    }
    qint64 bytesWaiting() const override { return 0; }

    QList<QByteArray> writes;
    QList<double> times; // ms
private:
    QElapsedTimer m_clock;
};

struct Source : ProgramSource {
    QString text;
    QList<int> selected;
    RecordingLine line;
    QString programText() const override { return text; }
    QString programFileName() const override { return QStringLiteral("essai.aut"); }
    void selectLine(int n) override { selected << n; }
    link::Line* cardLine() override { return &line; }
};

// The preview, once made off the window's thread.
ChipPreviewWindow* madePreview(CompileWindow& window)
{
    if (!QTest::qWaitFor([&] { return !window.findings().isMaking(); }, 20000))
        return nullptr;
    return window.preview();
}

int visibleMessageBoxes()
{
    int count = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        count += qobject_cast<QMessageBox*>(w) && w->isVisible();
    return count;
}

} // namespace

class TestChipWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void compileListsEveryReport();
    void previewLanesTellServoNames();
    void garbageGivesOneList();
    void aLaterCompileReplacesTheList();
    void notesOnRequest();
    void oneMessagePerProblem_data();
    void oneMessagePerProblem();
    void runShowsTheChecksAndRunsAllTheSame();
    void previewShowsBothTimelines();
    void pinLaneChangesReachTheFindings();
    void playAsTheChip();
    void previewPacesThePcByTheLine();
    void nestedProceduresAnswerAtOnce();
    void playAndRunExcludeEachOther();
};

void TestChipWindows::compileListsEveryReport()
{
    Source source;
    source.text = program({"START:", " 0  1  100", "GOTO NOWHERE", "delayms 5", "END"});
    CompileWindow window(source);
    window.show();
    QTest::mouseClick(window.ui().Command1, Qt::LeftButton);
    QCOMPARE(visibleMessageBoxes(), 0);
    DiagnosticsWindow& pane = window.diagnostics();
    QVERIFY(pane.isVisible());
    QVERIFY(!pane.isModal());
    QCOMPARE(pane.windowTitle(), QStringLiteral("Messages de la compilation"));
    // The compiler's texts, each now with its line; the checks' findings among them.
    QCOMPARE(
        pane.list().rowTexts(),
        (QStringList{"Ligne 3 : erreur : étiquette inconnue : \"NOWHERE\", le saut reste sur "
                     "place ; RUN passe la ligne, la puce y reste",
                     "Ligne 3 : avertissement : boucle sans fin qui n'envoie rien : la puce "
                     "n'envoie plus aucune trame",
                     "Ligne 4 : erreur : fonction inconnu : \"delayms 5\" ; « delayms » n'est pas "
                     "DELAYMS (les mots du langage s'écrivent en majuscules) : RUN passe la ligne "
                     "sans rien faire",
                     "Ligne 5 : note : une boucle : 100 ms sur le PC ; la puce ne la refait "
                     "pas"}));
    // The image is there all the same.
    QVERIFY(window.hexText().contains(QStringLiteral(":00000001FF")));
    // The whole text shows, wrapped to the window, not only in a tooltip.
    DiagnosticsList& list = pane.list();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    int longest = 0;
    int shortest = 0;
    for (int i = 1; i < list.topLevelItemCount(); ++i) {
        const qsizetype length = list.topLevelItem(i)->text(2).size();
        if (length > list.topLevelItem(longest)->text(2).size())
            longest = i;
        if (length < list.topLevelItem(shortest)->text(2).size())
            shortest = i;
    }
    QVERIFY(list.fontMetrics().horizontalAdvance(list.topLevelItem(longest)->text(2)) >
            list.header()->sectionSize(2));
    const int lineHeight = list.fontMetrics().height();
    QTRY_VERIFY(list.visualItemRect(list.topLevelItem(longest)).height() >= 2 * lineHeight);
    QVERIFY(list.visualItemRect(list.topLevelItem(shortest)).height() < 2 * lineHeight);
    // A click on a row selects its line in the main window's editor.
    const QRect row = list.visualItemRect(list.topLevelItem(2));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, row.center());
    QCOMPARE(source.selected, QList<int>{4});
}

void TestChipWindows::garbageGivesOneList()
{
    Source source;
    QByteArray bytes;
    for (int i = 0; i < 20000; ++i)
        bytes.append(char((i * 7919 + i / 13) % 256));
    source.text = QString::fromLatin1(bytes);
    CompileWindow window(source);
    window.show();
    window.Command1_Click();
    QCOMPARE(visibleMessageBoxes(), 0);
    QVERIFY(window.diagnostics().isVisible());
    QVERIFY(window.diagnostics().list().topLevelItemCount() > 50);
}

void TestChipWindows::aLaterCompileReplacesTheList()
{
    Source source;
    source.text = program({"START:", "GOTO NOWHERE", "END"});
    CompileWindow window(source);
    window.show();
    window.Command1_Click();
    QVERIFY(window.diagnostics().isVisible());
    source.text = program({"START:", " 0  1  100", "DELAYMS 100", "GOTO START", "END"});
    window.Command1_Click();
    // Only a note now, the loop's durations (the start beep of a fresh window counted on the
    // PC): the open list shows it in place of the old rows.
    const QStringList notes{"Ligne 4 : note : une boucle : 200 ms sur le PC, 145 ms sur la puce"};
    QCOMPARE(window.diagnostics().list().rowTexts(), notes);
    QVERIFY(window.diagnostics().isVisible());
}

// Notes alone do not open the list; the Compile button's menu shows them.
void TestChipWindows::notesOnRequest()
{
    Source source;
    source.text = program({"START:", " 0  1  100", "DELAYMS 100", "GOTO START", "END"});
    CompileWindow window(source);
    window.show();
    window.Command1_Click();
    DiagnosticsWindow& pane = window.diagnostics();
    QVERIFY(!pane.isVisible());
    QPushButton* compile = window.ui().Command1;
    QMetaObject::invokeMethod(
        compile, [compile] { Q_EMIT compile->customContextMenuRequested(QPoint(4, 4)); },
        Qt::QueuedConnection);
    QMenu* menu = nullptr;
    QTRY_VERIFY((menu = compile->findChild<QMenu*>(QStringLiteral("compileMenu"))));
    QAction* show = menu->actions().value(0);
    QVERIFY(show && show->isEnabled());
    QCOMPARE(show->text(), QStringLiteral("Afficher les messages"));
    show->trigger();
    QVERIFY(pane.isVisible());
    QCOMPARE(pane.list().rowTexts(),
             QStringList{"Ligne 4 : note : une boucle : 200 ms sur le PC, 145 ms sur la puce"});
    menu->close();
    // The output's power-up behaviour is the choice's, told where the choice is made.
    for (QWidget* control :
         {static_cast<QWidget*>(window.ui().Check5), static_cast<QWidget*>(window.ui().Label1)})
        QVERIFY2(control->toolTip().contains(
                     QStringLiteral("le premier bit de départ ne fait pas de front")) ||
                     control->toolTip().contains(
                         QStringLiteral("son bit de départ ne fait pas de front")),
                 qPrintable(control->objectName()));
}

void TestChipWindows::oneMessagePerProblem_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("first"); // how the first row begins
    QTest::newRow("a lower-case keyword")
        << QStringList{"START:", "delayms 100", " 0  1  100", "GOTO START", "END"}
        << QStringLiteral("Ligne 2 : erreur : fonction inconnu : ");
    QTest::newRow("a lower-case RAMP")
        << QStringList{"START:", "ramp 0 1 100 100", " 0  1  100", "GOTO START", "END"}
        << QStringLiteral("Ligne 2 : erreur : fonction inconnu : \"ramp 0 1 100 100\" ; « ramp » "
                          "n'est pas RAMP");
    QTest::newRow("a RAMP with no start")
        << QStringList{"START:", "RAMP 0 1 100 100", "GOTO START", "END"}
        << QStringLiteral("Ligne 2 : avertissement : RAMP sans position de départ connue");
    QTest::newRow("a group the chip refuses")
        << QStringList{"START:",
                       " 0  1  100",
                       " 0  2  100",
                       " 0  3  100",
                       " 0  4  100",
                       " 0  5  100",
                       "RAMP 0 1 200 100",
                       "RAMP 0 2 200 100",
                       "RAMP 0 3 200 100",
                       "RAMP 0 4 200 100",
                       "RAMP 0 5 200 100",
                       "GOTO START",
                       "END"}
        << QStringLiteral("Ligne 7 : erreur : groupe de 5 RAMP");
    QTest::newRow("a stack that overflows under a RAMP")
        << QStringList{"START:", " 0  1  100", "CALL P1", "GOTO START", "P1:", "CALL P2",
                       "RETURN", "P2:",        "CALL P3", "RETURN",     "P3:", "CALL P4",
                       "RETURN", "P4:",        "CALL P5", "RETURN",     "P5:", "RAMP 0 1 200 100",
                       "RETURN", "END"}
        << QStringLiteral("Ligne 18 : erreur : la pile de la puce déborde");
    QTest::newRow("the start-up program")
        << QStringList{"START:", "END"}
        << QStringLiteral("Ligne 2 : erreur : la puce dépasse la fin du programme");
}

// The same mistake in the same words and severity at RUN, in the Compile list and the preview.
void TestChipWindows::oneMessagePerProblem()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, first);
    testing::WindowFixture fixture;
    MainWindow& main = *fixture.start();
    const QString text = program(lines);
    main.programView().setText(text);
    QTest::mouseClick(main.ui().Command8, Qt::LeftButton);
    const QString row = main.runWiring().checkWindow().list().rowTexts().value(0);
    QTest::mouseClick(main.ui().Command9, Qt::LeftButton);
    QTRY_VERIFY(!main.runWiring().driver().isRunning());
    QVERIFY2(row.startsWith(first), qPrintable(row));

    Source source;
    source.text = text;
    CompileWindow window(source);
    window.show();
    window.Command1_Click();
    QVERIFY(window.diagnostics().isVisible());
    QCOMPARE(window.diagnostics().list().rowTexts().value(0), row);
    // The preview joins the same window, over the same list.
    window.ChipPreview_Click();
    QVERIFY(madePreview(window));
    QCOMPARE(window.preview()->window(), &window.diagnostics());
    QCOMPARE(window.diagnostics().list().rowTexts().value(0), row);
}

void TestChipWindows::runShowsTheChecksAndRunsAllTheSame()
{
    testing::WindowFixture fixture;
    MainWindow& main = *fixture.start();
    main.programView().setText(
        program({"START:", "delayms 100", " 0  1  100", "GOTO START", "END"}));
    QTest::mouseClick(main.ui().Command8, Qt::LeftButton);
    DiagnosticsWindow& check = main.runWiring().checkWindow();
    QVERIFY(check.isVisible());
    QVERIFY(!check.isModal());
    QCOMPARE(check.windowTitle(), QStringLiteral("Vérification du programme"));
    QVERIFY(main.runWiring().driver().isRunning());
    QCOMPARE(visibleMessageBoxes(), 0);
    QCOMPARE(check.list().rowTexts().first(),
             QStringLiteral("Ligne 2 : erreur : fonction inconnu : \"delayms 100\" ; « delayms » "
                            "n'est pas DELAYMS (les mots du langage s'écrivent en majuscules) : "
                            "RUN passe la ligne sans rien faire"));
    // A click on the row selects the line in Text1, as RUN shows a line.
    DiagnosticsList& list = check.list();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualItemRect(list.topLevelItem(0)).center());
    QCOMPARE(main.programView().caret(), qsizetype(8));
    QTest::mouseClick(main.ui().Command9, Qt::LeftButton);
    QTRY_VERIFY(!main.runWiring().driver().isRunning());

    // A program the checks find nothing in: the list goes away at the next RUN.
    main.programView().setText(
        program({"START:", " 0  1  100", "DELAYMS 100", "GOTO START", "END"}));
    QTest::mouseClick(main.ui().Command8, Qt::LeftButton);
    QVERIFY(!check.isVisible());
    QTest::mouseClick(main.ui().Command9, Qt::LeftButton);
    QTRY_VERIFY(!main.runWiring().driver().isRunning());
}

// A visitor placed on the preview's pin lane is read by the checks of the same window too:
// the endless wait at rest gives way to the one after the show.
void TestChipWindows::pinLaneChangesReachTheFindings()
{
    Source source;
    source.text = program({"START:", "ATTENDRE GP3 0", "IMPULSION GP2 0 100", " 0  1  200",
                           "ATTENDRE GP3 1", "GOTO START", "END"});
    CompileWindow window(source);
    window.show();
    QTest::mouseClick(window.ui().ChipPreview, Qt::LeftButton);
    ChipPreviewWindow* preview = madePreview(window);
    QVERIFY(preview);
    const QString atRest = QStringLiteral("Ligne 2 : note : les entrées ne changeant pas, RUN "
                                          "attend GP3 = 0 ici sans fin (movaldo-run --simulate "
                                          "--entree pour en changer)");
    QVERIFY2(window.diagnostics().list().rowTexts().contains(atRest),
             qPrintable(window.diagnostics().list().rowTexts().join(u'\n')));
    ChipChart& chart = preview->chart();
    const QRectF row = chart.pinArea(3);
    QVERIFY(!row.isEmpty());
    QTest::mouseClick(&chart, Qt::LeftButton, {},
                      QPoint(int(chart.xAt(1000)), int(row.top() + row.height() / 4)));
    QCOMPARE(preview->inputs().size(), std::size_t(1));
    QTRY_VERIFY_WITH_TIMEOUT(!chart.pins().pcOutputs.empty(), 20000);
    QVERIFY(madePreview(window));
    const QStringList rows = window.diagnostics().list().rowTexts();
    QVERIFY2(!rows.contains(atRest), qPrintable(rows.join(u'\n')));
    QVERIFY2(rows.contains(QStringLiteral("Ligne 5 : note : après les changements des entrées "
                                          "donnés, RUN attend GP3 = 1 ici sans fin")),
             qPrintable(rows.join(u'\n')));
}

void TestChipWindows::previewShowsBothTimelines()
{
    Source source;
    source.text = program(
        {"START:", " 2  5  130", "DELAYMS 100", " 2  6  2", "DELAYSEC 1", "GOTO START", "END"});
    CompileWindow window(source);
    window.show();
    QTest::mouseClick(window.ui().ChipPreview, Qt::LeftButton);
    ChipPreviewWindow* preview = madePreview(window);
    QVERIFY(preview);
    QVERIFY(preview->isVisible());
    QCOMPARE(preview->windowTitle(), QStringLiteral("Aperçu de la puce"));
    QCOMPARE(preview->chart().laneCount(), 2);
    QVERIFY2(preview->summary().contains(
                 QStringLiteral("Ligne 6 : une boucle : 1,20 s sur le PC, 1,44 s sur la puce")),
             qPrintable(preview->summary()));
    QCOMPARE(window.diagnostics().windowTitle(), QStringLiteral("Aperçu de la puce"));
    QVERIFY(window.diagnostics().list().rowTexts().contains(
        QStringLiteral("Ligne 4 : avertissement : position 2 : le PC envoie 4, la puce envoie 2")));
    // The frame under the pointer in the words of movaldo-compile --compare: both times as
    // the frame reaches the card, and how far apart.
    ChipChart& chart = preview->chart();
    QVERIFY(chart.viewTo() >= 3 * 1440); // a few passes of the loop, shown whole
    const double shownFrom = chart.viewFrom(), shownTo = chart.viewTo();
    QCOMPARE(chart.comparisonAt(0),
             QStringLiteral("Trame 1 : PC 116,7 ms, puce 16,5 ms, écart -100,2 ms"));
    QHelpEvent hover(QEvent::ToolTip, QPoint(1, 40), chart.mapToGlobal(QPoint(1, 40)));
    QCoreApplication::sendEvent(&chart, &hover);
    QTRY_COMPARE(QToolTip::text(), chart.comparisonAt(1));
    QCOMPARE(chart.hoverText(QPointF(1, 40)), chart.comparisonAt(1));
    QToolTip::hideText();
    // The second frame differs in its bytes: the tooltip says how.
    chart.setView(0, 300);
    QVERIFY2(chart.comparisonAt(chart.width() - 1)
                 .endsWith(QStringLiteral("Le PC envoie 255, 2, 6, 4, la puce 255, 2, 6, 2.")),
             qPrintable(chart.comparisonAt(chart.width() - 1)));
    // The wheel zooms in about the pointer.
    chart.setView(shownFrom, shownTo);
    // The pointer is told the time and, in a lane, its servo and both positions (position 2
    // as the PC sends it, 4, and as the chip does) with the times they were sent; nothing over
    // the labels.
    const double lane = double(chart.height() - 22) / 2;
    QVERIFY(lane >= 80);
    chart.setView(0, 1000);
    const double at = chart.xAt(500);
    QCOMPARE(chart.pointerText(QPointF(at, 2)),
             QStringLiteral("0,500 s — carte 2 servo 5\nPC : 130 depuis 0,100 s\npuce : 130 "
                            "depuis 0,000 s"));
    QCOMPARE(chart.pointerText(QPointF(at, lane + 2)),
             QStringLiteral("0,500 s — carte 2 servo 6\nPC : 4 depuis 0,200 s\npuce : 2 depuis "
                            "0,145 s"));
    QCOMPARE(chart.hoverText(QPointF(at, 2)),
             chart.pointerText(QPointF(at, 2)) + u'\n' + chart.comparisonAt(at));
    QVERIFY(chart.pointerText(QPointF(3, 2)).isEmpty());
    // The second frame is the first that differs, as --compare says: marked where each side
    // sends it, where the lane draws its step.
    const std::vector<double> marks = chart.differenceMarks();
    QCOMPARE(marks.size(), std::size_t(2));
    QVERIFY2(std::abs(marks[0] - 200) < 0.1 && std::abs(marks[1] - 145) < 0.5,
             qPrintable(QStringLiteral("%1 %2").arg(marks[0]).arg(marks[1])));
    {
        // A dashed line: red along much of the column.
        const QImage drawn = chart.grab().toImage();
        const qreal ratio = drawn.devicePixelRatio();
        int red = 0;
        for (int y = 0; y < int(2 * lane); ++y) {
            bool found = false;
            for (int dx = -1; dx <= 1; ++dx) {
                const QColor mark = drawn.pixelColor(
                    QPoint(int(chart.xAt(marks[0]) * ratio) + dx, qRound(y * ratio)));
                found = found || (mark.red() > 150 && mark.green() < 100);
            }
            red += found ? 1 : 0;
        }
        QVERIFY2(red > lane / 2, qPrintable(QString::number(red)));
    }
    // Hovering near the right edge of the window: the tip stays inside it.
    chart.window()->resize(700, 500);
    const QPoint edge(chart.width() - 3, 20);
    QHelpEvent nearEdge(QEvent::ToolTip, edge, chart.mapToGlobal(edge));
    QCoreApplication::sendEvent(&chart, &nearEdge);
    QWidget* tip = nullptr;
    QTRY_VERIFY((tip = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("QTipLabel") && w->isVisible())
                return w;
        return static_cast<QWidget*>(nullptr);
    }()));
    QVERIFY2(chart.window()->geometry().contains(tip->geometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4 in %5,%6 %7x%8")
                            .arg(tip->x())
                            .arg(tip->y())
                            .arg(tip->width())
                            .arg(tip->height())
                            .arg(chart.window()->x())
                            .arg(chart.window()->y())
                            .arg(chart.window()->width())
                            .arg(chart.window()->height())));
    QToolTip::hideText();
    chart.setView(shownFrom, shownTo);
    const double before = preview->chart().viewTo() - preview->chart().viewFrom();
    QWheelEvent wheel(QPointF(300, 40), preview->chart().mapToGlobal(QPointF(300, 40)), QPoint(),
                      QPoint(0, 240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&preview->chart(), &wheel);
    QVERIFY(preview->chart().viewTo() - preview->chart().viewFrom() < before);
    // Drawn without fault at any zoom.
    QImage image(preview->chart().size(), QImage::Format_ARGB32);
    preview->chart().render(&image);
}

void TestChipWindows::playAsTheChip()
{
    Source source;
    source.text = program({"START:", " 2  5  130", "DELAYMS 40", " 2  6  2", "GOTO START", "END"});
    CompileWindow window(source);
    window.show();
    window.ChipPreview_Click();
    ChipPreviewWindow* preview = madePreview(window);
    QVERIFY(preview);
    auto* play = preview->findChild<QPushButton*>(QStringLiteral("playAsChip"));
    QVERIFY(play);
    QCOMPARE(play->text(), QStringLiteral("Jouer comme la puce"));
    QTest::mouseClick(play, Qt::LeftButton);
    QVERIFY(preview->isPlaying());
    QTRY_VERIFY_WITH_TIMEOUT(source.line.writes.size() >= 5, 5000);
    preview->stop();
    // The chip's bytes (position 2 as it is); one pass is a servo line, the wait, a servo line
    // and the GOTO.
    const QByteArray first("\xFF\x02\x05\x82", 4);
    const QByteArray second("\xFF\x02\x06\x02", 4);
    QCOMPARE(source.line.writes[0], first);
    QCOMPARE(source.line.writes[1], second);
    QCOMPARE(source.line.writes[2], first);
    const qint64 passCycles = 2 * 16458 + 1282 * 40 + 8 + 2;
    // Sent in time order, at the times of the chip's timeline.
    QVERIFY(std::is_sorted(source.line.times.begin(), source.line.times.end()));
    const compiler::ChipTimeline& chip = preview->chipTimeline();
    QCOMPARE(chip.frames[2].startCycle - chip.frames[0].startCycle, passCycles);
}

// Servo lines back to back: RUN's frames leave one after the other at 2400 baud, as they do
// through the port, not all at the same instant.
void TestChipWindows::previewPacesThePcByTheLine()
{
    Source source;
    // No "START:" to come back to: its beep would pace the loop.
    source.text = program({"DEBUT:", " 0  1  100", " 0  2  200", "GOTO DEBUT", "END"});
    CompileWindow window(source);
    window.show();
    QTest::mouseClick(window.ui().ChipPreview, Qt::LeftButton);
    ChipPreviewWindow* preview = madePreview(window);
    QVERIFY(preview);
    const std::vector<checks::ServoTrack>& tracks = preview->chart().pcTracks();
    QCOMPARE(tracks.size(), std::size_t(2));
    for (const checks::ServoTrack& track : tracks) {
        // A pass is two frames: 33.3 ms on the line; the preview shows 10 s of RUN, which has
        // also filled the 512-byte send buffer ahead of the line: 64 frames more per servo.
        QVERIFY2(track.points.size() >= 354 && track.points.size() <= 374,
                 qPrintable(QString::number(track.points.size())));
        for (std::size_t i = 1; i < track.points.size(); ++i)
            QVERIFY(track.points[i].ms - track.points[i - 1].ms > 33.3);
    }
}

// Procedures nested to the stack's depth, a GOTO inside the innermost: RUN starts, Compile
// lists its reports and the preview opens, each analysis saying where it gave up.
void TestChipWindows::nestedProceduresAnswerAtOnce()
{
    testing::NestedProcedures shape;
    shape.gotoInside = true;
    const QString text = testing::nestedProcedures(shape);
    const auto startingWith = [](const QStringList& rows, const QString& start) {
        return std::count_if(rows.begin(), rows.end(),
                             [&](const QString& row) { return row.startsWith(start); });
    };

    testing::WindowFixture fixture;
    MainWindow& main = *fixture.start();
    main.programView().setText(text);
    QTest::mouseClick(main.ui().Command8, Qt::LeftButton);
    QVERIFY(main.runWiring().driver().isRunning());
    QCOMPARE(visibleMessageBoxes(), 0);
    // Notes alone: the list does not come up for them.
    QVERIFY(!main.runWiring().checkWindow().isVisible());
    QTest::mouseClick(main.ui().Command9, Qt::LeftButton);
    QTRY_VERIFY(!main.runWiring().driver().isRunning());

    Source source;
    source.text = text;
    CompileWindow window(source);
    window.show();
    QTest::mouseClick(window.ui().Command1, Qt::LeftButton);
    QVERIFY(!window.hexText().isEmpty());
    const QStringList rows = window.diagnostics().list().rowTexts();
    QCOMPARE(startingWith(rows, QStringLiteral("Ligne 772 : note : analyse arrêtée après ")), 1);
    QCOMPARE(startingWith(rows, QStringLiteral("Ligne 774 : note : analyse arrêtée après ")), 1);

    QTest::mouseClick(window.ui().ChipPreview, Qt::LeftButton);
    ChipPreviewWindow* preview = madePreview(window);
    QVERIFY(preview);
    QVERIFY(preview->isVisible());
    const QStringList summary = preview->summary().split(u'\n');
    QCOMPARE(startingWith(summary, QStringLiteral("Ligne 772 : analyse arrêtée après ")), 1);
    QCOMPARE(startingWith(summary, QStringLiteral("Bleu : analyse arrêtée après ")), 1);
    QCOMPARE(preview->chart().laneCount(), 0);
}

// The names of the window's settings title the preview's lanes and the pointer's text.
void TestChipWindows::previewLanesTellServoNames()
{
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("Zaruz.ini"));
    QCOMPARE(storage::writeServoProfile(settings, 2, 5,
                                        {QStringLiteral("mâchoire"), std::nullopt, std::nullopt}),
             storage::ServoWrite::Written);
    testing::WindowFixture fixture;
    MainWindow& main =
        *fixture.start(testing::WindowFixture::Options().withSettingsFile(settings).withoutBeep());
    main.programView().setText(program(
        {"START:", " 2  5  130", "DELAYMS 100", " 2  6  20", "DELAYSEC 1", "GOTO START", "END"}));
    QTest::mouseClick(main.ui().Command14, Qt::LeftButton);
    CompileWindow& compile = *main.compileLauncher().window();
    compile.ChipPreview_Click();
    ChipChart& chart = madePreview(compile)->chart();
    QCOMPARE(chart.laneCount(), 2);
    QCOMPARE(chart.laneTitle(2, 5), QStringLiteral("mâchoire\ncarte 2\nservo 5"));
    QCOMPARE(chart.laneTitle(2, 6), QStringLiteral("carte 2\nservo 6"));
    const double lane = double(chart.height() - 22) / 2;
    const QString upper = chart.pointerText(QPointF(chart.width() / 2.0, 2));
    QVERIFY2(
        upper.contains(QStringLiteral(" s — carte 2 servo 5 (« mâchoire »)\nPC : 130 depuis ")),
        qPrintable(upper));
    const QString lower = chart.pointerText(QPointF(chart.width() / 2.0, lane + 2));
    QVERIFY2(lower.contains(QStringLiteral(" s — carte 2 servo 6\nPC : 20 depuis ")),
             qPrintable(lower));
}

void TestChipWindows::playAndRunExcludeEachOther()
{
    testing::WindowFixture fixture;
    MainWindow& main = *fixture.start(testing::WindowFixture::Options().withoutBeep());
    main.programView().setText(
        program({"START:", " 0  1  100", "DELAYSEC 8", " 0  1  200", "GOTO START", "END"}));
    runner::RunDriver& run = main.runWiring().driver();
    QTest::mouseClick(main.ui().Command8, Qt::LeftButton);
    QTRY_VERIFY(run.remainingWaitMs() > 1000);
    QTest::mouseClick(main.ui().Command14, Qt::LeftButton);
    CompileWindow& compile = *main.compileLauncher().window();
    compile.ChipPreview_Click();
    ChipPreviewWindow& preview = *madePreview(compile);

    // Playing ends the run at once, not at the end of its 8 s wait as STOP would.
    QTest::mouseClick(preview.findChild<QPushButton*>(QStringLiteral("playAsChip")),
                      Qt::LeftButton);
    QVERIFY(preview.isPlaying());
    QVERIFY(!run.isRunning());
    QCOMPARE(run.remainingWaitMs(), 0);

    // RUN stops the playing at once.
    QTest::mouseClick(main.ui().Command8, Qt::LeftButton);
    QVERIFY(run.isRunning());
    QVERIFY(!preview.isPlaying());
    QTest::mouseClick(main.ui().Command9, Qt::LeftButton);
}

QTEST_MAIN(TestChipWindows)
#include "tst_chipwindows.moc"
