// SPDX-License-Identifier: GPL-3.0-or-later
// RUN and STOP in the real main window: the lamp, the running line's selection, frames on a
// real pseudo-terminal, the settings read from the controls, the message boxes, a window
// that stays live during a run, Delay, and Quit during a wait.
#include "app/mainwindow.h"
#include "app/pinswindow.h"
#include "app/programview.h"
#include "app/runwiring.h"
#include "common/colours.h"
#include "compiler/chiptimeline.h"
#include "compiler/codegenerator.h"
#include "link/frame.h"
#include "panel/lamp.h"
#include "runner/runmessages.h"
#include "storage/soundlatency.h"
#include "testing/pseudoterminal.h"
#include "testing/testhelpers.h"
#include "testing/windowfixture.h"
#include "ui_form1.h"
#include <QContextMenuEvent>
#include <QDialog>
#include <QMenu>
#include <QSpinBox>
#include <QTemporaryDir>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

using namespace movaldo;

namespace {

// Each text the box selects, once, in the order first selected.
void collectSelections(QPlainTextEdit* box, QStringList& seen, QObject* context)
{
    QObject::connect(box, &QPlainTextEdit::selectionChanged, context, [box, &seen] {
        const QString s = box->textCursor().selectedText().trimmed();
        if (!s.isEmpty() && !seen.contains(s))
            seen << s;
    });
}

// Counts the paints of a widget and the longest time between two of them.
class PaintClock : public QObject {
public:
    int count = 0;
    qint64 longestGapMs = 0;
    void reset()
    {
        count = 0;
        longestGapMs = 0;
        m_last.start();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && m_last.isValid()) {
            ++count;
            longestGapMs = std::max(longestGapMs, m_last.restart());
        }
        return false;
    }

private:
    QElapsedTimer m_last;
};

} // namespace

class TestRunWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void runShowsLinesAndStopTurnsTheLampRed();
    void framesReachTheLine();
    void rampGroupReachesTheLine();
    void rampStartsFromThePanel();
    void pauseSettingsAreReadAtEachUse();
    void messageBoxes_data();
    void messageBoxes();
    void runDuringRunIsIgnored();
    void windowStaysLiveDuringAWait();
    void runningLineIsPaintedWhileTheRunWaits_data();
    void runningLineIsPaintedWhileTheRunWaits();
    void heldLineShowsOnceTheRunWaitsOrEnds_data();
    void heldLineShowsOnceTheRunWaitsOrEnds();
    void panelEchoIsNotCoveredByTheRunsEarlierOne();
    void eachLineIsShownBeforeItsFrameGoes_data();
    void eachLineIsShownBeforeItsFrameGoes();
    void framesWaitOnlyForAFullSendBuffer_data();
    void framesWaitOnlyForAFullSendBuffer();
    void delayReturnsAtOnceAndCallsBackLater();
    void stopDuringAWaitSaysWhenItEnds();
    void stopJustAfterAFrameKeepsTheStopText();
    void saturationWithoutWaitsHasNoFigures();
    void soundLatencyIsSetFromThePortLabel();
    void waitGoesOnOnceItsPinButtonIsClicked();
    void pulseShowsOnItsLamp();
    void pinButtonsAndKeys();
    void programWithoutPinsOpensNoPinsWindow();
    void pinsWindowOpensFromThePortLabel();
    void noAudioOutputIsSaidInTheEcho();
    void quitDuringAWaitEndsAtOnce(); // last: it ends every event loop

private:
    Ui::Form1& ui() { return m_window->ui(); }
    std::uint32_t lamp() { return panel::background(ui().Label5); }
    runner::RunDriver& driver() { return m_window->runWiring().driver(); }
    void run(const QString& program)
    {
        m_window->programView().setText(program);
        QTest::mouseClick(ui().Command8, Qt::LeftButton);
    }
    void stopAndWait()
    {
        QTest::mouseClick(ui().Command9, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!driver().isRunning(), 10000);
    }

    testing::WindowFixture m_fixture;
    app::MainWindow* m_window = nullptr;
    testing::PseudoTerminal* m_pty = nullptr;
};

void TestRunWindow::init()
{
    // The beep is silent here (no sound server) and takes its 100 ms either way.
    m_window = m_fixture.start(testing::WindowFixture::Options().withPty().withoutBeep());
    m_pty = &m_fixture.pty();
    QVERIFY(m_window->line().isOpen());
}

void TestRunWindow::cleanup()
{
    m_fixture.watchWrites({});
    m_fixture.stop();
    m_window = nullptr;
}

// The start-up program: the lamp turns green, the two lines are selected in turn without
// moving the insertion point, STOP turns the lamp red at once and the run then ends.
void TestRunWindow::runShowsLinesAndStopTurnsTheLampRed()
{
    QCOMPARE(lamp(), common::kRed);
    const editor::EditorState before = m_window->editorState();
    QStringList seen;
    collectSelections(ui().Text1, seen, this);
    QTest::mouseClick(ui().Command8, Qt::LeftButton);
    QCOMPARE(lamp(), common::kGreen);
    QTRY_VERIFY_WITH_TIMEOUT(seen.contains("START:") && seen.contains("END"), 5000);
    QCOMPARE(m_window->editorState().LineStart, before.LineStart);
    QCOMPARE(m_window->editorState().LineEnd, before.LineEnd);
    QTest::mouseClick(ui().Command9, Qt::LeftButton);
    QCOMPARE(lamp(), common::kRed);
    QTRY_VERIFY_WITH_TIMEOUT(!driver().isRunning(), 5000);
    QCOMPARE(lamp(), common::kRed);
    QCOMPARE(m_pty->read(1, 100), QByteArray()); // the start-up program sends nothing
}

void TestRunWindow::framesReachTheLine()
{
    run(" 2  5  200\r\nDELAYMS 30\r\n 7  7  3\r\n");
    const QByteArray pass("\xFF\x02\x05\xC8\xFF\x07\x07\x04", 8);
    QCOMPARE(m_pty->readPumping(16, 10000).left(16), pass + pass);
    stopAndWait();
    QVERIFY(ui().LMess->text().startsWith("255, "));
}

// A RAMP group: selected whole before its first frame, then its steps on the line, each
// member in line order; with the group of 4 after it, the frames that the chip burned with
// the same program sends.
void TestRunWindow::rampGroupReachesTheLine()
{
    QStringList seen;
    collectSelections(ui().Text1, seen, this);
    const QString program = QStringLiteral(
        "START:\r\n 0  1  100\r\n 0  2  50\r\nRAMP 0 1 150 100\r\nRAMP 0 2 20 50\r\n 0  3  10\r\n"
        "RAMP 0 0 200 200\r\nRAMP 0 1 100 200\r\nRAMP 0 2 60 200\r\nRAMP 0 3 30 200\r\n"
        "DELAYMS 300\r\n");
    run(program);
    const QByteArray expected("\xFF\x00\x01\x64\xFF\x00\x02\x32"  // the servo lines
                              "\xFF\x00\x01\x74\xFF\x00\x02\x28"  // step 1: 116, 40
                              "\xFF\x00\x01\x85\xFF\x00\x02\x1E"  // step 2: 133, 30
                              "\xFF\x00\x01\x96\xFF\x00\x02\x14", // step 3: 150, 20
                              32);
    // Then the servo line and the group of 4, 3 steps.
    constexpr int kFrames = 2 + 6 + 1 + 12;
    const QByteArray line = m_pty->readPumping(4 * kFrames, 10000).left(4 * kFrames);
    QCOMPARE(line.left(32), expected);
    QVERIFY2(seen.contains(QStringLiteral("RAMP 0 1 150 100\u2029RAMP 0 2 20 50")),
             qPrintable(seen.join(u" | ")));
    stopAndWait();
    const compiler::ChipTimeline chip = compiler::chipTimeline(
        compiler::GenerateCode(program), true, 2 * compiler::kCyclesPerSecond);
    QVERIFY(chip.frames.size() >= kFrames);
    QByteArray chipLine;
    for (std::size_t i = 0; i < kFrames; ++i)
        chipLine.append(reinterpret_cast<const char*>(chip.frames[i].bytes.data()), 4);
    QCOMPARE(line.toHex(' '), chipLine.toHex(' '));
}

// A frame of the panel during the run is where a later RAMP starts from.
void TestRunWindow::rampStartsFromThePanel()
{
    ui().Combo1->setEditText(QStringLiteral("0"));
    run("DELAYMS 300\r\nRAMP 0 1 200 50\r\nDELAYMS 500\r\n");
    ui().HScroll1_1->setValue(110);
    // The panel's frames (the slider turns the servo on as well), then 140, 170, 200.
    const QByteArray ramp("\xFF\x00\x01\x8C\xFF\x00\x01\xAA\xFF\x00\x01\xC8", 12);
    QByteArray line;
    QElapsedTimer waited;
    waited.start();
    while (!line.contains(ramp) && waited.elapsed() < 10000)
        line += m_pty->readPumping(4, 10000);
    const qsizetype at = line.indexOf(ramp);
    QVERIFY2(at >= 4 && at % 4 == 0, line.toHex(' ').constData());
    QCOMPARE(line.left(at), QByteArray("\xFF\x00\x01\x6E", 4).repeated(int(at / 4)));
    stopAndWait();
}

// "delay exec" and the pause box are read at each pause: ticking and clearing them during
// the run changes the pace at once.
void TestRunWindow::pauseSettingsAreReadAtEachUse()
{
    QList<qint64> times;
    QElapsedTimer clock;
    clock.start();
    connect(&driver(), &runner::RunDriver::frameRequested, this, [&] { times << clock.elapsed(); });
    ui().Text3->setText("150");
    ui().Check2->setChecked(true);
    run(" 0  0  100\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(times.size() >= 3, 10000);
    for (qsizetype i = 1; i < times.size(); ++i)
        QVERIFY2(times[i] - times[i - 1] >= 150, qPrintable(QString::number(times[i])));
    ui().Check2->setChecked(false);
    const qsizetype before = times.size();
    QTRY_VERIFY_WITH_TIMEOUT(times.size() >= before + 20, 10000);
    stopAndWait();
}

void TestRunWindow::messageBoxes_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wasGreen");
    QTest::addColumn<QString>("line"); // selected when the box shows
    QTest::newRow("Stack crash") << "START:\r\nCALL PROC1\r\nPROC1:\r\nRETURN\r\nEND\r\n"
                                 << runner::kStackCrash << true << "RETURN";
    QTest::newRow("servo line outside 0-255")
        << "START:\r\n 2  5  300\r\n"
        << runner::servoRangeMessage(runner::quoteLine(1, " 2  5  300")) << true << "2  5  300";
    QTest::newRow("no LF: nothing to run") << "START:" << runner::kNoLineMessage << false << "";
}

// The box: title "Erreur", the text, one OK button, no icon, shown while the lamp is still
// green, the line it is about selected; the lamp turns red and the run ends once it is
// closed. Nothing goes to the line.
void TestRunWindow::messageBoxes()
{
    QFETCH(QString, program);
    QFETCH(QString, text);
    QFETCH(bool, wasGreen);
    QFETCH(QString, line);
    QObject context;
    QString selected = QStringLiteral("(no message)");
    connect(&driver(), &runner::RunDriver::messageRequested, &context,
            [&] { selected = ui().Text1->textCursor().selectedText().trimmed(); });
    run(program);
    QMessageBox* box = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((box = m_window->findChild<QMessageBox*>("runError")), 5000);
    QVERIFY(box->isVisible());
    QCOMPARE(box->windowTitle(), QStringLiteral("Erreur"));
    QCOMPARE(box->text(), text);
    QCOMPARE(box->buttons().size(), 1);
    QCOMPARE(box->icon(), QMessageBox::NoIcon);
    QCOMPARE(lamp() == common::kRed, !wasGreen);
    QCOMPARE(selected, line);
    // The run holds while the box is shown, and ends once it is closed.
    QVERIFY(driver().isRunning());
    box->button(QMessageBox::Ok)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!driver().isRunning(), 5000);
    QCOMPARE(lamp(), common::kRed);
    QCOMPARE(m_pty->read(1, 100), QByteArray());
}

void TestRunWindow::runDuringRunIsIgnored()
{
    run("DELAYMS 100\r\n");
    const runner::Interpreter* first = driver().interpreter();
    QVERIFY(first);
    m_window->programView().setText(" 1  1  100\r\n");
    QTest::mouseClick(ui().Command8, Qt::LeftButton);
    QCOMPARE(driver().interpreter(), first);
    QTest::qWait(250);
    // The run goes on with the text it was given; the new text never ran.
    QCOMPARE(m_pty->readAvailable(), QByteArray());
    stopAndWait();
}

// During a wait the panel still sends, the text can be edited (the run keeps the text it
// started with) and STOP answers.
void TestRunWindow::windowStaysLiveDuringAWait()
{
    run("DELAYSEC 1.5\r\nDELAYMS 1\r\n");
    QVERIFY(driver().isRunning());
    ui().Check1_2->click();
    QCOMPARE(m_pty->readPumping(4, 1000), QByteArray("\xFF\x00\x02\x80", 4));
    m_window->programView().setText(" 3  3  33\r\n");
    QTest::mouseClick(ui().Command9, Qt::LeftButton);
    QCOMPARE(lamp(), common::kRed);
    QVERIFY(driver().isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!driver().isRunning(), 10000);
    QCOMPARE(m_pty->readAvailable(), QByteArray());
}

void TestRunWindow::runningLineIsPaintedWhileTheRunWaits_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("beep");
    QTest::newRow("a program with a wait")
        << QStringLiteral(" 1  1  100\r\nDELAYMS 100\r\n") << false;
    QTest::newRow("a program that never waits") << QStringLiteral("START:\r\nEND\r\n") << false;
    QTest::newRow("the start beep") << QStringLiteral("START:\r\nEND\r\n") << true;
}

// The running line's paint is held between the end of a wait and the next frame, but never for
// long: it is painted while the run waits, and at the screen's rate in a program that never
// waits.
void TestRunWindow::runningLineIsPaintedWhileTheRunWaits()
{
    QFETCH(QString, program);
    QFETCH(bool, beep);
    ui().Check3->setChecked(beep);
    QWidget* viewport = ui().Text1->viewport();
    PaintClock paints;
    viewport->installEventFilter(&paints);
    QStringList selected;
    connect(&driver(), &runner::RunDriver::selectRequested, this,
            [&] { selected << ui().Text1->textCursor().selectedText().trimmed(); });
    run(program);
    QTest::qWait(100);
    paints.reset();
    QTest::qWait(700);
    QVERIFY2(paints.count >= 3, qPrintable(QString::number(paints.count)));
    QVERIFY2(paints.longestGapMs < 300, qPrintable(QString::number(paints.longestGapMs)));
    QVERIFY(ui().Text1->textCursor().hasSelection());
    stopAndWait();
    QVERIFY(viewport->updatesEnabled());
    QVERIFY(ui().LMess->updatesEnabled());
    QVERIFY(!selected.isEmpty());
}

void TestRunWindow::heldLineShowsOnceTheRunWaitsOrEnds_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("beep");
    // Looked at when this wait begins (not the first: a first run may be slow enough for
    // the screen's refresh to show it anyway); 0: when the run ends, on STOP at `stopAt`.
    QTest::addColumn<int>("wait");
    QTest::addColumn<QString>("stopAt");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("echo");
    QTest::newRow("a wait after a frame")
        << " 1  1  100\r\nDELAYMS 50\r\n 1  1  200\r\nDELAYMS 60\r\n"
        << false << 2 << ""
        << "DELAYMS 60"
        << "255, 1, 1, 200";
    QTest::newRow("the start beep")
        << " 2  3  50\r\nSTART:\r\n 2  3  60\r\nDELAYMS 50\r\nGOTO START\r\n"
        << true << 3 << ""
        << "START:"
        << "255, 2, 3, 60";
    QTest::newRow("STOP in a program that never waits") << " 4  4  44\r\nP1:\r\nP2:\r\nGOTO P1\r\n"
                                                        << false << 0 << "P2:"
                                                        << "P2:"
                                                        << "255, 4, 4, 44";
}

// What the run shows of its lines is there as soon as the run waits, or the moment it ends:
// the line in Text1 and its frame's echo in LMess, not earlier ones.
void TestRunWindow::heldLineShowsOnceTheRunWaitsOrEnds()
{
    QFETCH(QString, program);
    QFETCH(bool, beep);
    QFETCH(int, wait);
    QFETCH(QString, stopAt);
    QFETCH(QString, line);
    QFETCH(QString, echo);
    ui().Check3->setChecked(beep);
    QObject context;
    bool looked = false;
    QString shownLine;
    QString shownEcho;
    const auto look = [&] {
        if (looked)
            return;
        looked = true;
        shownLine = ui().Text1->textCursor().selectedText().trimmed();
        shownEcho = ui().LMess->text();
    };
    if (wait > 0) {
        connect(&driver(), &runner::RunDriver::waitStarted, &context, [&, waits = 0]() mutable {
            if (++waits == wait)
                look();
        });
    } else {
        const qsizetype at = program.indexOf(stopAt);
        connect(&driver(), &runner::RunDriver::selectRequested, &context,
                [this, at](qsizetype start) {
                    if (start == at)
                        driver().stop();
                });
        connect(&driver(), &runner::RunDriver::runningChanged, &context, [&](bool running) {
            if (!running)
                look();
        });
    }
    run(program);
    QTRY_VERIFY_WITH_TIMEOUT(looked, 5000);
    QCOMPARE(shownLine, line);
    QCOMPARE(shownEcho, echo);
    stopAndWait();
}

// A slider moved just after a frame of the run: its echo stays, the run's earlier one does not
// come over it when the run waits.
void TestRunWindow::panelEchoIsNotCoveredByTheRunsEarlierOne()
{
    QObject context;
    connect(&driver(), &runner::RunDriver::frameRequested, &context,
            [this] { ui().HScroll1_4->setValue(90); });
    QString shownEcho;
    connect(&driver(), &runner::RunDriver::waitStarted, &context,
            [&] { shownEcho = ui().LMess->text(); });
    run(" 1  1  100\r\nDELAYMS 300\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(!shownEcho.isEmpty(), 5000);
    QCOMPARE(shownEcho, QStringLiteral("255, 0, 4, 90"));
    stopAndWait();
}

void TestRunWindow::eachLineIsShownBeforeItsFrameGoes_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("pause"); // empty: no pause after each line
    QTest::newRow("two frames, then a wait")
        << QStringLiteral(" 1  1  100\r\n 2  2  2\r\nDELAYMS 50\r\n") << QString();
    QTest::newRow("a label, a frame and the pause after it")
        << QStringLiteral("START:\r\n 3  3  33\r\nDELAYMS 20\r\n") << QStringLiteral("10");
    // The frames beyond the send buffer wait for room, their line selected meanwhile.
    QTest::newRow("frames that wait for room on the line")
        << testing::servoLines(140) + QStringLiteral("DELAYMS 50\r\n") << QString();
}

// Each line in the run's order: it is selected in Text1; then, for a servo line, LMess shows
// its frame's echo; then the frame goes to the line. Whatever reads the widgets sees that
// order: at each selection the echo is still the earlier frame's, at each write the line and
// the echo are the frame's own.
void TestRunWindow::eachLineIsShownBeforeItsFrameGoes()
{
    QFETCH(QString, program);
    QFETCH(QString, pause);
    ui().Check2->setChecked(!pause.isEmpty());
    ui().Text3->setText(pause);
    m_window->programView().setText(program);
    const auto selected = [this] { return ui().Text1->textCursor().selectedText().trimmed(); };
    QStringList seen;
    QObject context;
    connect(ui().Text1, &QPlainTextEdit::selectionChanged, &context,
            [&] { seen << QStringLiteral("select %1 / %2").arg(selected(), ui().LMess->text()); });
    m_fixture.watchWrites([&](const QByteArray& bytes) {
        QStringList values;
        for (const char byte : bytes)
            values << QString::number(quint8(byte));
        seen << QStringLiteral("write %1 / %2 / %3")
                    .arg(values.join(QStringLiteral(", ")), selected(), ui().LMess->text());
    });
    // One pass through the program.
    QStringList expected;
    QString echo = ui().LMess->text();
    for (const QString& line : program.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        expected << QStringLiteral("select %1 / %2").arg(line.trimmed(), echo);
        if (!line.startsWith(u' '))
            continue;
        const QStringList n = line.split(u' ', Qt::SkipEmptyParts);
        echo = link::echoText(*link::commandFrame(n[0].toInt(), n[1].toInt(), n[2].toInt()));
        expected << QStringLiteral("write %1 / %2 / %1").arg(echo, line.trimmed());
    }
    QTest::mouseClick(ui().Command8, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(seen.size() >= expected.size(), 10000);
    stopAndWait();
    QCOMPARE(seen.mid(0, expected.size()), expected);
}

void TestRunWindow::framesWaitOnlyForAFullSendBuffer_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("held");
    // 80 bytes, a third of a second of line.
    QTest::newRow("a 20-line burst") << 20 << false;
    // 800 bytes: the 128 frames the send buffer holds, then one each 16.7 ms as it makes room.
    QTest::newRow("more than the send buffer holds") << 200 << true;
}

// A burst the send buffer holds goes out at once and the run is never held; a larger one waits
// for room, frame by frame, and the port's tooltip tells once that the line was saturated.
// Either way every frame reaches the line, in order.
void TestRunWindow::framesWaitOnlyForAFullSendBuffer()
{
    QFETCH(int, lines);
    QFETCH(bool, held);
    const QString program = testing::servoLines(lines) + QStringLiteral("DELAYMS 300\r\n");
    QObject context;
    const qsizetype wait = program.indexOf(QStringLiteral("DELAYMS"));
    connect(&driver(), &runner::RunDriver::selectRequested, &context, [this, wait](qsizetype at) {
        if (at == wait)
            driver().stop(); // the run ends once the wait has run out
    });
    QByteArray expected;
    for (const QString& line : program.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        const QStringList numbers = line.split(u' ', Qt::SkipEmptyParts);
        if (line.startsWith(u' '))
            expected +=
                testing::frameBytes(numbers[0].toInt(), numbers[1].toInt(), numbers[2].toInt());
    }
    run(program);
    QCOMPARE(m_pty->readPumping(expected.size(), 15000), expected);
    QTRY_VERIFY_WITH_TIMEOUT(!driver().isRunning(), 10000);
    QCOMPARE(m_pty->read(1, 100), QByteArray());
    QCOMPARE(driver().wasHeldByTheLine(), held);
    QCOMPARE(ui().LPort->toolTip().contains(QStringLiteral("Ligne saturée")), held);
}

void TestRunWindow::delayReturnsAtOnceAndCallsBackLater()
{
    QElapsedTimer clock;
    clock.start();
    qint64 calledAt = -1;
    m_window->Delay(60, [&] { calledAt = clock.elapsed(); });
    QCOMPARE(calledAt, -1);
    QTRY_VERIFY_WITH_TIMEOUT(calledAt >= 0, 5000);
    QVERIFY2(calledAt >= 60, qPrintable(QString::number(calledAt)));
}

// STOP during a long wait: the lamp turns red at once, its tooltip, the echo's and the port
// label say when the run ends, the window's caption staying "Movaldo"; RUN meanwhile says why
// it waits; once the run has ended they go.
void TestRunWindow::stopDuringAWaitSaysWhenItEnds()
{
    ui().LMess->setToolTip(QStringLiteral("avant"));
    const QString title = m_window->windowTitle();
    const QString port = ui().LPort->text();
    run("DELAYSEC 2\r\n");
    QTRY_VERIFY(driver().remainingWaitMs() > 1000);
    QTest::mouseClick(ui().Command9, Qt::LeftButton);
    QCOMPARE(lamp(), common::kRed);
    const QString said = ui().Label5->toolTip();
    QVERIFY2(said.startsWith(QStringLiteral("arrêt à la fin de l'attente (encore ")),
             qPrintable(said));
    QVERIFY2(said.endsWith(QStringLiteral(" s)")), qPrintable(said));
    QCOMPARE(ui().LMess->toolTip(), said);
    QCOMPARE(m_window->windowTitle(), title);
    QVERIFY2(ui().LPort->text().startsWith(port + QStringLiteral("\nSTOP : fin dans ")),
             qPrintable(ui().LPort->text()));
    QTest::mouseClick(ui().Command8, Qt::LeftButton);
    const QString why = ui().Command8->property("refusedBecause").toString();
    QVERIFY2(why.contains(QStringLiteral("arrêt à la fin de l'attente")), qPrintable(why));
    QVERIFY(driver().isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!driver().isRunning(), 10000);
    QCOMPARE(ui().Label5->toolTip(), QString());
    QCOMPARE(ui().LMess->toolTip(), QStringLiteral("avant"));
    QCOMPARE(m_window->windowTitle(), title);
    QCOMPARE(ui().LPort->text(), port);
}

// STOP between a frame and the pause after it: the frame's echo, shown once the pause begins,
// leaves the stop text in the echo's tooltip.
void TestRunWindow::stopJustAfterAFrameKeepsTheStopText()
{
    ui().Text3->setText("1500");
    ui().Check2->setChecked(true);
    QObject context;
    connect(&driver(), &runner::RunDriver::frameRequested, &context,
            [this] { QTest::mouseClick(ui().Command9, Qt::LeftButton); });
    QString tip = QStringLiteral("(no wait)");
    connect(&driver(), &runner::RunDriver::waitStarted, &context,
            [&] { tip = ui().LMess->toolTip(); });
    run(" 1  1  100\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(tip != QStringLiteral("(no wait)"), 5000);
    QVERIFY2(tip.startsWith(QStringLiteral("arrêt à la fin de l'attente")), qPrintable(tip));
    QCOMPARE(ui().LMess->text(), QStringLiteral("255, 1, 1, 100"));
    QTRY_VERIFY_WITH_TIMEOUT(!driver().isRunning(), 10000);
}

// A program that never waits, paced by the real line: the port label's tooltip says the line
// alone sets its pace, with no figure (the machine's own speed would be all it measured).
void TestRunWindow::saturationWithoutWaitsHasNoFigures()
{
    run("START:\r\n 0  1  100\r\nGOTO START\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(ui().LPort->toolTip().contains(u"Ligne saturée"), 10000);
    QCOMPARE(ui().LPort->toolTip(),
             m_window->line().statusText() +
                 QStringLiteral("\nLigne saturée : le programme envoie ses trames sans attendre, "
                                "plus vite que les 240 octets par seconde de la ligne à 2400 "
                                "bauds. Aucune trame n'est sautée : elles partent au rythme de "
                                "la ligne."));
    stopAndWait();
}

// « Latence du son » from the port label's menu, kept in the settings file, read at RUN.
void TestRunWindow::soundLatencyIsSetFromThePortLabel()
{
    bool dialogSeen = false;
    QTimer::singleShot(0, this, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 2);
        QCOMPARE(menu->actions().front()->text(), QStringLiteral("Latence du son…"));
        QTimer::singleShot(0, this, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Latence du son"));
            auto* box = dialog->findChild<QSpinBox*>(QStringLiteral("SoundLatency"));
            QVERIFY(box);
            QCOMPARE(box->value(), 0);
            QCOMPARE(box->minimum(), -2000);
            QCOMPARE(box->maximum(), 2000);
            box->setValue(250);
            dialogSeen = true;
            qobject_cast<QDialog*>(dialog)->accept();
        });
        menu->actions().front()->trigger();
        menu->close();
    });
    const QPoint at = ui().LPort->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, ui().LPort->mapToGlobal(at));
    QApplication::sendEvent(ui().LPort, &event);
    QTRY_VERIFY(dialogSeen);
    QCOMPARE(storage::readSoundLatency(m_fixture.iniPath()), qint64(250));
}

// ATTENDRE on an input of « Broches »: no frame until its button is clicked, then the frame
// once the pin has held the level for the debounce time.
void TestRunWindow::waitGoesOnOnceItsPinButtonIsClicked()
{
    QElapsedTimer clock;
    clock.start();
    qint64 frameAt = -1;
    connect(&driver(), &runner::RunDriver::frameRequested, this,
            [&] { frameAt = frameAt < 0 ? clock.elapsed() : frameAt; });
    // GP3 reads 1 at rest, as its pull-up holds it: a visitor pulls it low.
    run("ATTENDRE GP3 0\r\n 0  1  100\r\n");
    app::PinsWindow* pins = m_window->runWiring().pinsWindow();
    QVERIFY(pins && pins->isVisible());
    QCOMPARE(pins->windowTitle(), QStringLiteral("Broches"));
    auto* gp3 = pins->findChild<QPushButton*>(QStringLiteral("GP3"));
    QVERIFY(gp3 && gp3->isEnabled());
    // The other pins are not the program's: greyed.
    QVERIFY(!pins->findChild<QPushButton*>(QStringLiteral("GP1"))->isEnabled());
    QCOMPARE(m_pty->readPumping(4, 300), QByteArray());
    QCOMPARE(frameAt, qint64(-1));
    const qint64 clickedAt = clock.elapsed();
    QTest::mouseClick(gp3, Qt::LeftButton);
    QCOMPARE(m_pty->readPumping(4, 10000), QByteArray("\xFF\x00\x01\x64", 4));
    QVERIFY2(frameAt - clickedAt >= editor::kDebounceMs, qPrintable(QString::number(frameAt)));
    stopAndWait();
}

// IMPULSION GP2 0: the lamp lit at its rest level, off during the pulse, lit again after it.
void TestRunWindow::pulseShowsOnItsLamp()
{
    run("DELAYMS 200\r\nIMPULSION GP2 0 100\r\nDELAYMS 2000\r\n");
    app::PinsWindow* pins = m_window->runWiring().pinsWindow();
    QVERIFY(pins && pins->isVisible());
    auto* lamp = pins->findChild<QLabel*>(QStringLiteral("GP2Lamp"));
    QVERIFY(lamp && lamp->isVisibleTo(pins));
    QVERIFY(!pins->findChild<QPushButton*>(QStringLiteral("GP2"))->isVisibleTo(pins));
    QCOMPARE(panel::background(lamp), common::kGreen);
    QList<bool> lit;
    connect(&driver(), &runner::RunDriver::outputRequested, this,
            [&] { lit << (panel::background(lamp) == common::kGreen); });
    QTRY_COMPARE_WITH_TIMEOUT(lit.size(), 2, 5000);
    QCOMPARE(lit, (QList<bool>{false, true}));
    stopAndWait();
}

// A short click toggles an input, a long press is a push button, keys 1-5 toggle; only
// inputs move.
void TestRunWindow::pinButtonsAndKeys()
{
    run("SI GP1 1 GOTO A\r\nA:\r\nATTENDRE GP5 0\r\nSORTIE GP4 1\r\n");
    app::PinsWindow* pins = m_window->runWiring().pinsWindow();
    QVERIFY(pins);
    auto* gp1 = pins->findChild<QPushButton*>(QStringLiteral("GP1"));
    const common::Time t{};
    // Open inputs read 1, as their pull-ups hold them.
    QCOMPARE(pins->level(1, t), 1);
    QCOMPARE(gp1->text(), QStringLiteral("GP1 : 1"));
    QTest::mouseClick(gp1, Qt::LeftButton);
    QCOMPARE(pins->level(1, t), 0);
    QTest::mousePress(gp1, Qt::LeftButton);
    QCOMPARE(pins->level(1, t), 1);
    QTest::qWait(app::PinsWindow::kHoldMs + 50);
    QTest::mouseRelease(gp1, Qt::LeftButton);
    QCOMPARE(pins->level(1, t), 0);
    QTest::keyClick(pins, Qt::Key_5);
    QCOMPARE(pins->level(5, t), 0);
    QTest::keyClick(pins, Qt::Key_5);
    QCOMPARE(pins->level(5, t), 1);
    QTest::keyClick(pins, Qt::Key_4); // an output
    QCOMPARE(pins->level(4, t), 0);
    QTest::keyClick(pins, Qt::Key_5);
    QTRY_COMPARE_WITH_TIMEOUT(
        panel::background(pins->findChild<QLabel*>(QStringLiteral("GP4Lamp"))), common::kGreen,
        5000);
    stopAndWait();
    // The next RUN keeps an input that stays one; the others start at 1.
    run("SI GP5 0 GOTO B\r\nB:\r\nSI GP2 0 GOTO B\r\nATTENDRE GP1 1\r\n");
    QCOMPARE(pins->level(1, t), 0);
    QCOMPARE(pins->level(5, t), 0);
    QCOMPARE(pins->level(2, t), 1);
    stopAndWait();
}

void TestRunWindow::programWithoutPinsOpensNoPinsWindow()
{
    run(" 0  1  100\r\nDELAYMS 50\r\n");
    QCOMPARE(m_pty->readPumping(4, 10000), QByteArray("\xFF\x00\x01\x64", 4));
    stopAndWait();
    QVERIFY(!m_window->runWiring().pinsWindow());
}

// On a real port there is no card window: « Broches… » of the port label's menu shows the
// pins of the program in the editor.
void TestRunWindow::pinsWindowOpensFromThePortLabel()
{
    m_window->programView().setText("ATTENDRE GP3 1\r\n");
    QTimer::singleShot(0, this, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 2);
        QCOMPARE(menu->actions().back()->text(), QStringLiteral("Broches…"));
        menu->actions().back()->trigger();
        menu->close();
    });
    const QPoint at = ui().LPort->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, ui().LPort->mapToGlobal(at));
    QApplication::sendEvent(ui().LPort, &event);
    QTRY_VERIFY(m_window->runWiring().pinsWindow());
    app::PinsWindow* pins = m_window->runWiring().pinsWindow();
    QTRY_VERIFY(pins->isVisible());
    QVERIFY(pins->findChild<QPushButton*>(QStringLiteral("GP3"))->isEnabled());
    QVERIFY(!pins->findChild<QPushButton*>(QStringLiteral("GP2"))->isEnabled());
    QVERIFY(!pins->frameGeometry().intersects(m_window->frameGeometry()));
}

// Without a sound server, RUN of a program with SON lines says so once in the echo and runs;
// a box that leaves the window usable says it too, once a session.
void TestRunWindow::noAudioOutputIsSaidInTheEcho()
{
    QTemporaryDir dir;
    const QByteArray saved = qgetenv("PULSE_SERVER");
    qputenv("PULSE_SERVER", ("unix:" + dir.filePath("aucun")).toLocal8Bit());
    QStringList notices;
    connect(&driver(), &runner::RunDriver::soundNotice, this,
            [&](const QString&) { notices << ui().LMess->text(); });
    const auto boxes = [this] {
        return m_window->findChildren<QMessageBox*>(QStringLiteral("soundNotice"));
    };
    for (int pass = 1; pass <= 2; ++pass) {
        run(QStringLiteral("SON /sons/porte.wav\r\n 1  1  10\r\nDELAYMS 50\r\n"));
        QTRY_VERIFY_WITH_TIMEOUT(notices.count(runner::noSoundOutputMessage()) == pass, 5000);
        QCOMPARE(m_pty->readPumping(4, 5000).size(), 4); // the run goes on
        QCOMPARE(boxes().size(), 1);
        QVERIFY(boxes().front()->isVisible());
        QCOMPARE(boxes().front()->text(), runner::noSoundOutputMessage());
        QVERIFY(!boxes().front()->isModal());
        stopAndWait();
    }
    QCOMPARE(notices.count(runner::noSoundOutputMessage()), 2);
    boxes().front()->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(boxes().isEmpty());
    qputenv("PULSE_SERVER", saved);
}

void TestRunWindow::quitDuringAWaitEndsAtOnce()
{
    run("DELAYSEC 10\r\n");
    QVERIFY(driver().isRunning());
    QEventLoop application;
    QTimer::singleShot(100, ui().Command1, [this] { ui().Command1->click(); });
    QElapsedTimer clock;
    clock.start();
    application.exec();
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
}

QTEST_MAIN(TestRunWindow)
#include "tst_runwindow.moc"
