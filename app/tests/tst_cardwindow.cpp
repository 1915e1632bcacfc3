// SPDX-License-Identifier: GPL-3.0-or-later
// The "Carte simulée" window on the real widgets: frames that reach the simulated cards are
// drawn and logged, the log pauses, clears and saves as CSV, repaints are coalesced, the
// place is kept; and the main window opens it whenever the simulated card is the line, which
// is Com1 until a USB-serial adapter is plugged in.
#include "app/cardview.h"
#include "app/cardwindow.h"
#include "app/cardwindowlauncher.h"
#include "app/framelogmodel.h"
#include "app/mainwindow.h"
#include "app/programview.h"
#include "app/runwiring.h"
#include "app/servoprofiles.h"
#include "card/cardlayout.h"
#include "card/clock.h"
#include "common/colours.h"
#include "link/frame.h"
#include "link/simulatedline.h"
#include "link/switchingline.h"
#include "panel/lamp.h"
#include "runner/rundriver.h"
#include "storage/moduleini.h"
#include "storage/servosettings.h"
#include "storage/wholefile.h"
#include "testing/pseudoterminal.h"
#include "testing/windowfixture.h"
#include "ui_form1.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

using namespace movaldo;
using namespace std::chrono_literals;

class TestCardWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void framesAreDrawnAndLogged();
    void logPausesAndClears();
    void logCountsFromRun();
    void logFollowsTheNewestFrame();
    void logSavedAsCsv();
    void repaintsAreCoalesced();
    void placeIsKept();
    void mainWindowOpensItForTheSimulatedCard();
    void simulatedCardChosenInThePortMenu();
    void servoNamesFromTheSettingsFile();
    void com1FollowsTheAdapters_data();
    void com1FollowsTheAdapters();
    void adapterPluggedInAfterTheStart();
    void stopDuringAWaitOnTheStatusRow();

private:
    QString settingsFile() const { return m_dir.filePath(QStringLiteral("Zaruz.ini")); }
    QString logCell(int row, int column) const;
    // Writes the frames, moves the fake clock past them and lets the window refresh.
    void deliver(const QByteArray& bytes);
    QColor pixelAt(const QPointF& point);
    // The text of the port menu's "Par défaut" entry for button `index`, "" without one.
    static QString defaultEntry(app::MainWindow& window, int index);

    QTemporaryDir m_dir;
    std::unique_ptr<card::ManualClock> m_clock;
    std::unique_ptr<link::SimulatedLine> m_line;
    std::unique_ptr<QWidget> m_owner;
    app::CardWindow* m_window = nullptr;
};

void TestCardWindow::init()
{
    QFile::remove(settingsFile());
    m_clock = std::make_unique<card::ManualClock>();
    m_clock->set(1s);
    m_line = std::make_unique<link::SimulatedLine>(*m_clock);
    QVERIFY(m_line->open(link::kSimulationDevice));
    m_owner = std::make_unique<QWidget>();
    m_owner->resize(540, 413);
    m_owner->show();
    m_window = new app::CardWindow(*m_line, settingsFile(), m_owner.get());
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void TestCardWindow::cleanup()
{
    m_owner.reset();
    m_line.reset();
    m_clock.reset();
}

QString TestCardWindow::logCell(int row, int column) const
{
    const app::FrameLogModel& model = m_window->logModel();
    return model.data(model.index(row, column)).toString();
}

void TestCardWindow::deliver(const QByteArray& bytes)
{
    QVERIFY(m_line->write(bytes));
    m_clock->advance(1s);
    m_line->poll();
    m_window->refresh();
}

QColor TestCardWindow::pixelAt(const QPointF& point)
{
    const QImage image = m_window->view().grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    return image.pixelColor((point * ratio).toPoint());
}

void TestCardWindow::framesAreDrawnAndLogged()
{
    deliver(link::commandFrame(2, 5, 200)->bytes + link::commandFrame(2, 6, 0)->bytes +
            link::commandFrame(9, 1, 50)->bytes);
    QCOMPARE(m_window->logModel().rowCount(), 3);
    QCOMPARE(logCell(0, 0), QStringLiteral("0,0"));
    QCOMPARE(logCell(0, 1), QStringLiteral("255, 2, 5, 200"));
    QCOMPARE(logCell(0, 2), QStringLiteral("carte 2, servo 5 → 200"));
    QCOMPARE(logCell(1, 0), QStringLiteral("16,7"));
    QCOMPARE(logCell(1, 2), QStringLiteral("carte 2, servo 6 → désactivé"));
    QCOMPARE(logCell(2, 2), QStringLiteral("carte 9 : aucune carte"));
    QCOMPARE(m_window->loadLabel().text(),
             QStringLiteral("Ligne : 0 octet en attente, occupée 5 %"));

    // Servo 5 of card 2 shows its horn towards 200 (right of up); servo 6, off, is grey with
    // nothing drawn at the place a horn would point to.
    m_window->view().grab(); // laid out for the cards the frames reached
    const card::CardLayout layout = m_window->view().layout();
    const QPointF centre = layout.centres[2][5];
    const QPointF alongHorn = *card::hornTip(centre, layout.radius * 0.7, 200);
    const QColor horn = pixelAt(alongHorn);
    QVERIFY2(horn.blue() > horn.red() + 60, qPrintable(horn.name()));
    const QPointF offCentre = layout.centres[2][6];
    const QPointF wouldBeHorn = offCentre + QPointF(0, -layout.radius * 0.7);
    const QColor off = pixelAt(wouldBeHorn);
    QVERIFY2(off.red() == off.green() && off.green() == off.blue() && off.red() < 230,
             qPrintable(off.name()));
    // A servo never commanded is off as well.
    QCOMPARE(pixelAt(layout.centres[0][0] + QPointF(0, -layout.radius * 0.7)), off);

    // The highlighted card is the one the panel drives; drawn whole, as are those that
    // frames reached, while the others are tiles.
    QVERIFY(layout.whole[0] && layout.whole[2] && !layout.whole[3]);
    const QColor plain = pixelAt(layout.cards[2].topLeft() + QPointF(6, 6));
    m_window->setHighlightedCard(3);
    QCOMPARE(m_window->view().highlightedCard(), 3);
    m_window->view().grab();
    const card::CardLayout highlighted = m_window->view().layout();
    QVERIFY(highlighted.whole[3]);
    QVERIFY(pixelAt(highlighted.cards[3].topLeft() + QPointF(6, 6)) != plain);
}

void TestCardWindow::logPausesAndClears()
{
    auto* pause = m_window->findChild<QPushButton*>(QStringLiteral("pauseLog"));
    auto* clear = m_window->findChild<QPushButton*>(QStringLiteral("clearLog"));
    QVERIFY(pause && clear);
    deliver(link::commandFrame(0, 0, 10)->bytes);
    QTest::mouseClick(pause, Qt::LeftButton);
    QCOMPARE(pause->text(), QStringLiteral("Reprendre"));
    deliver(link::commandFrame(0, 1, 20)->bytes);
    // Paused: not logged, but the card still shows what it received.
    QCOMPARE(m_window->logModel().rowCount(), 1);
    QCOMPARE(m_line->cards().servo(0, 1).position, 20);
    QTest::mouseClick(pause, Qt::LeftButton);
    QCOMPARE(pause->text(), QStringLiteral("Pause"));
    // The gap is in the log, where it began, and so in the CSV.
    QCOMPARE(m_window->logModel().rowCount(), 2);
    QCOMPARE(logCell(1, 2), QStringLiteral("pause : 1 trame non enregistrée"));
    QCOMPARE(logCell(1, 1), QString());
    QVERIFY(QString::fromUtf8(card::csvText(m_window->logModel().log()))
                .contains(QStringLiteral(";;;;;pause : 1 trame non enregistrée\r\n")));
    deliver(link::commandFrame(0, 2, 30)->bytes);
    QCOMPARE(m_window->logModel().rowCount(), 3);
    QCOMPARE(logCell(2, 1), QStringLiteral("255, 0, 2, 30"));
    QCOMPARE(logCell(2, 0), QStringLiteral("2000,0"));
    QTest::mouseClick(clear, Qt::LeftButton);
    QCOMPARE(m_window->logModel().rowCount(), 0);
    deliver(link::commandFrame(0, 3, 40)->bytes);
    QCOMPARE(logCell(0, 0), QStringLiteral("0,0"));
}

// After RUN a frame's time is counted from RUN: the same run shows the same times here and
// in movaldo-run --simulate (the line time, 16,7 ms, for a first frame sent at once).
void TestCardWindow::logCountsFromRun()
{
    deliver(link::commandFrame(0, 0, 10)->bytes);
    m_window->markRun();
    deliver(link::commandFrame(0, 1, 20)->bytes);
    QCOMPARE(m_window->logModel().rowCount(), 3);
    QCOMPARE(logCell(1, 0), QStringLiteral("0,0"));
    QCOMPARE(logCell(1, 1), QString());
    QCOMPARE(logCell(1, 2), QStringLiteral("RUN : les temps repartent de 0"));
    QCOMPARE(logCell(2, 0), QStringLiteral("16,7"));
    QVERIFY(QString::fromUtf8(card::csvText(m_window->logModel().log()))
                .contains(QStringLiteral("0,000;;;;;RUN : les temps repartent de 0\r\n16,667;")));
}

// A long run keeps its newest frame in sight, refresh after refresh, until the user scrolls
// up to read an older one; back at the end, the log follows again.
void TestCardWindow::logFollowsTheNewestFrame()
{
    QTableView& view = m_window->logView();
    QScrollBar* scroll = view.verticalScrollBar();
    const auto lastRowShown = [&] {
        const int bottom = view.viewport()->height() - 2;
        return view.indexAt(QPoint(4, bottom)).row() == m_window->logModel().rowCount() - 1 ||
               view.indexAt(QPoint(4, bottom - view.verticalHeader()->defaultSectionSize()))
                       .row() == m_window->logModel().rowCount() - 1;
    };
    for (int i = 0; i < 40; ++i) {
        deliver(link::commandFrame(0, i % 8, 10 + i)->bytes);
        QCoreApplication::processEvents();
    }
    QVERIFY(scroll->maximum() > 0);
    QCOMPARE(scroll->value(), scroll->maximum());
    QVERIFY(lastRowShown());
    // The view grows and shrinks between two refreshes (the window resized, the line's load
    // wrapped over more lines): the log still follows.
    for (const int change : {-37, 60}) {
        m_window->resize(m_window->width(), m_window->height() + change);
        QCoreApplication::processEvents();
        deliver(link::commandFrame(0, 0, 90)->bytes);
        QCoreApplication::processEvents();
        QCOMPARE(scroll->value(), scroll->maximum());
        QVERIFY(lastRowShown());
    }

    scroll->setValue(0);
    deliver(link::commandFrame(1, 0, 100)->bytes);
    QCoreApplication::processEvents();
    QCOMPARE(scroll->value(), 0);

    scroll->setValue(scroll->maximum());
    for (int i = 0; i < 10; ++i) {
        deliver(link::commandFrame(1, 1, 100 + i)->bytes);
        QCoreApplication::processEvents();
    }
    QCOMPARE(scroll->value(), scroll->maximum());
    QVERIFY(lastRowShown());
}

void TestCardWindow::logSavedAsCsv()
{
    deliver(link::commandFrame(2, 5, 200)->bytes + link::commandFrame(7, 7, 0)->bytes);
    const QString path = m_dir.filePath(QStringLiteral("trames.csv"));
    QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("saveLog")), Qt::LeftButton);
    auto* dialog = m_window->findChild<QFileDialog*>(QStringLiteral("csvDialog"));
    QVERIFY(dialog);
    dialog->selectFile(path);
    static_cast<QDialog*>(dialog)->accept(); // what the Save button does
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(),
             QByteArray("\xEF\xBB\xBF") +
                 QStringLiteral("temps (ms);octet 1;octet 2;octet 3;octet 4;trame\r\n"
                                "0,000;255;2;5;200;carte 2, servo 5 → 200\r\n"
                                "16,667;255;7;7;0;carte 7, servo 7 → désactivé\r\n")
                     .toUtf8());
    // A place that cannot be written says why, and leaves nothing behind.
    const auto why = m_window->saveCsv(m_dir.filePath(QStringLiteral("no/such/folder/t.csv")));
    QVERIFY(why);
    QVERIFY(!why->isEmpty());
}

void TestCardWindow::repaintsAreCoalesced()
{
    // On the machine's clock, with the window's own timers: sixteen frames back to back
    // take 267 ms of line; the drawing follows them in fewer paints than frames.
    link::SimulatedLine line;
    QVERIFY(line.open(link::kSimulationDevice));
    app::CardWindow window(line, QString(), m_owner.get());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(50);
    const qint64 before = window.view().paints();
    QByteArray bytes;
    for (int i = 0; i < 16; ++i)
        bytes += link::commandFrame(1, i % 8, 10 + 10 * i)->bytes;
    QVERIFY(line.write(bytes));
    QTRY_COMPARE_WITH_TIMEOUT(window.logModel().rowCount(), 16, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(line.bytesWaiting(), 0, 5000);
    const qint64 paints = window.view().paints() - before;
    QVERIFY2(paints >= 1 && paints < 16, qPrintable(QString::number(paints)));
    QCOMPARE(line.cards().servo(1, 7).position, 160);
    // The pointer on a servo tells its number and position; one off says so.
    window.view().grab();
    const card::CardLayout layout = window.view().layout();
    const auto pointed = window.view().servoAt(layout.centres[1][7] + QPointF(2, 2));
    QVERIFY(pointed);
    QCOMPARE(*pointed, (std::pair{1, 7}));
    QCOMPARE(window.view().servoText(1, 7), QStringLiteral("Carte 1, servo 7 : position 160"));
    QCOMPARE(window.view().servoText(3, 2), QStringLiteral("Carte 3, servo 2 : éteint"));
    QVERIFY(!window.view().servoAt(layout.titles[0].center()));
    // Told while the pointer stays, and following the frames that come meanwhile.
    const QPoint at = layout.centres[1][7].toPoint();
    QHelpEvent help(QEvent::ToolTip, at, window.view().mapToGlobal(at));
    QCoreApplication::sendEvent(&window.view(), &help);
    QTRY_COMPARE(QToolTip::text(), window.view().toolTipText(1, 7));
    QVERIFY(QToolTip::text().startsWith(QStringLiteral("Carte 1, servo 7 : position 160\n")));
    QVERIFY(line.write(link::commandFrame(1, 7, 200)->bytes));
    QTRY_VERIFY_WITH_TIMEOUT(
        QToolTip::text().startsWith(QStringLiteral("Carte 1, servo 7 : position 200\n")), 5000);
    QToolTip::hideText();
}

void TestCardWindow::placeIsKept()
{
    m_window->setGeometry(QRect(123, 145, 610, 470));
    m_window->hide();
    QCOMPARE(
        storage::ReadIniKey(settingsFile(), QStringLiteral("fenetres"), QStringLiteral("carte")),
        QStringLiteral("%1,%2,%3,%4")
            .arg(m_window->geometry().x())
            .arg(m_window->geometry().y())
            .arg(m_window->geometry().width())
            .arg(m_window->geometry().height()));
    const QRect kept = m_window->geometry();
    app::CardWindow again(*m_line, settingsFile(), m_owner.get());
    QCOMPARE(again.geometry(), kept);
}

void TestCardWindow::mainWindowOpensItForTheSimulatedCard()
{
    QVERIFY(storage::WriteIniKey(settingsFile(), QStringLiteral("ports"), QStringLiteral("COM1"),
                                 link::kSimulationDevice));
    testing::WindowFixture fixture;
    app::MainWindow& window =
        *fixture.start(testing::WindowFixture::Options().withSettingsFile(settingsFile()));
    link::SwitchingLine& line = fixture.line();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Ui::Form1& ui = window.ui();
    QVERIFY(line.isSimulated());
    QCOMPARE(ui.LPort->text(), QStringLiteral("Carte simulée"));
    QCOMPARE(panel::background(ui.LPort), common::kLightBlue);
    // Opened just after the main window's first frame.
    QTRY_VERIFY(window.cardWindows().window());
    app::CardWindow* cards = window.cardWindows().window();
    QTRY_VERIFY(cards->isVisible());
    QVERIFY(cards->windowFlags().testFlag(Qt::Tool));
    QCOMPARE(cards->parentWidget(), &window);
    // Beside the main window where the screen has room, and on the screen.
    const QRect screen = window.screen()->availableGeometry();
    QVERIFY(screen.contains(cards->frameGeometry().topLeft()));
    if (window.frameGeometry().right() + 8 + cards->frameGeometry().width() <= screen.right())
        QVERIFY(cards->frameGeometry().left() > window.frameGeometry().right());
    else
        QCOMPARE(cards->frameGeometry().right(), screen.right());

    // Ticking a box moves the drawn servo once its frame has reached the card.
    QTest::mouseClick(ui.Check1_3, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(line.simulation()->cards().servo(0, 3).on, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(cards->logModel().rowCount(), 1, 5000);
    QCOMPARE(cards->logModel().data(cards->logModel().index(0, 2)).toString(),
             QStringLiteral("carte 0, servo 3 → 128"));

    // RUN marks the log, and its frames count from there, as movaldo-run --simulate counts;
    // a SON line has its row, at its time.
    window.programView().setText(
        QStringLiteral("START:\r\nSON porte.wav\r\n 0  4  90\r\nDELAYSEC 5\r\nEND\r\n"));
    QTest::mouseClick(ui.Command8, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(cards->logModel().rowCount(), 4, 5000);
    QCOMPARE(cards->logModel().data(cards->logModel().index(1, 2)).toString(),
             QStringLiteral("RUN : les temps repartent de 0"));
    QCOMPARE(cards->logModel().data(cards->logModel().index(2, 2)).toString(),
             QStringLiteral("SON : porte.wav"));
    QCOMPARE(cards->logModel().data(cards->logModel().index(2, 1)).toString(), QString());
    QVERIFY(cards->logModel().log().rows()[2].sinceFirst < std::chrono::milliseconds(500));
    QCOMPARE(cards->logModel().data(cards->logModel().index(3, 2)).toString(),
             QStringLiteral("carte 0, servo 4 → 90"));
    QTest::mouseClick(ui.Command9, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window.runWiring().driver().isRunning(), 10000);

    // The card Combo1 addresses is highlighted.
    ui.Combo1->setCurrentIndex(2);
    Q_EMIT ui.Combo1->activated(2);
    QCOMPARE(cards->view().highlightedCard(), 2);

    // A port takes over: the window goes; back to the card, a click on LPort shows it again.
    testing::PseudoTerminal pty;
    QVERIFY(line.open(pty.deviceName()));
    QVERIFY(!cards->isVisible());
    QCOMPARE(panel::background(ui.LPort), common::kGreen);
    QTest::mouseClick(ui.LPort, Qt::LeftButton);
    QVERIFY(!cards->isVisible());
    QVERIFY(line.open(link::kSimulationDevice));
    QTRY_VERIFY(cards->isVisible());
    cards->hide();
    QTest::mouseClick(ui.LPort, Qt::LeftButton);
    QVERIFY(cards->isVisible());
    QVERIFY(ui.LPort->toolTip().contains(QStringLiteral("clic")));
}

void TestCardWindow::servoNamesFromTheSettingsFile()
{
    QVERIFY(storage::WriteIniKey(settingsFile(), QStringLiteral("ports"), QStringLiteral("COM1"),
                                 link::kSimulationDevice));
    QCOMPARE(storage::writeServoProfile(settingsFile(), 0, 3,
                                        {QStringLiteral("mâchoire"), std::nullopt, std::nullopt}),
             storage::ServoWrite::Written);
    QCOMPARE(storage::writeServoProfile(settingsFile(), 1, 2, {QStringLiteral("porte"), 10, 200}),
             storage::ServoWrite::Written);
    testing::WindowFixture fixture;
    app::MainWindow& window =
        *fixture.start(testing::WindowFixture::Options().withSettingsFile(settingsFile()));
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Ui::Form1& ui = window.ui();
    // The rows of card 0 tell its servos' names; an unnamed row reads as before.
    QCOMPARE(ui.Label4_3->toolTip(), QStringLiteral("mâchoire"));
    QCOMPARE(ui.Label4_3->accessibleName(), QStringLiteral("3 « mâchoire »"));
    QCOMPARE(ui.Check1_3->accessibleName(), QStringLiteral("Servo 3 « mâchoire » en marche"));
    QCOMPARE(ui.HScroll1_3->accessibleName(), QStringLiteral("Position du servo 3 « mâchoire »"));
    QCOMPARE(ui.Label4_2->toolTip(), QString());
    QCOMPARE(ui.Check1_2->accessibleName(), QStringLiteral("Servo 2 en marche"));

    // The frame reaches the card: the log names the servo once, its card and number after the
    // name; the CSV has the name in a column of its own; the drawing's pointer text names it.
    QTRY_VERIFY(window.cardWindows().window());
    app::CardWindow* cards = window.cardWindows().window();
    QTest::mouseClick(ui.Check1_3, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(cards->logModel().rowCount(), 1, 5000);
    QCOMPARE(cards->logModel().data(cards->logModel().index(0, 2)).toString(),
             QStringLiteral("mâchoire (0·3) → 128"));
    QCOMPARE(cards->view().servoText(0, 3),
             QStringLiteral("Carte 0, servo 3 (« mâchoire ») : position 128"));
    QCOMPARE(cards->view().servoText(0, 4), QStringLiteral("Carte 0, servo 4 : éteint"));
    const QString csv = m_dir.filePath(QStringLiteral("noms.csv"));
    QCOMPARE(cards->saveCsv(csv), std::nullopt);
    const QString saved = QString::fromUtf8(storage::readWholeFile(csv, 1 << 20).bytes);
    QVERIFY2(saved.contains(QStringLiteral(";trame;nom\r\n")), qPrintable(saved));
    QVERIFY2(saved.contains(QStringLiteral(";carte 0, servo 3 → 128;mâchoire → 128\r\n")),
             qPrintable(saved));

    // Another card in Combo1: the rows tell that card's names.
    ui.Combo1->setCurrentIndex(1);
    Q_EMIT ui.Combo1->activated(1);
    QCOMPARE(ui.Label4_2->toolTip(), QStringLiteral("porte"));
    QCOMPARE(ui.Check1_2->accessibleName(), QStringLiteral("Servo 2 « porte » en marche"));
    QCOMPARE(ui.Label4_3->toolTip(), QString());
    QCOMPARE(ui.HScroll1_3->accessibleName(), QStringLiteral("Position du servo 3"));

    // A name given as « Nom et limites… » stores it shows at once, in the rows and the log.
    QVERIFY(window.servoProfiles()
                .store(1, 3, {QStringLiteral("paupière"), std::nullopt, 200})
                .isEmpty());
    QCOMPARE(ui.Label4_3->toolTip(), QStringLiteral("paupière"));
    QCOMPARE(ui.Check1_3->accessibleName(), QStringLiteral("Servo 3 « paupière » en marche"));
    QCOMPARE(cards->view().servoText(1, 3),
             QStringLiteral("Carte 1, servo 3 (« paupière ») : éteint"));
    QVERIFY(window.servoProfiles().store(1, 3, {}).isEmpty());
    QCOMPARE(ui.Label4_3->toolTip(), QString());
    QCOMPARE(ui.Check1_3->accessibleName(), QStringLiteral("Servo 3 en marche"));
}

void TestCardWindow::simulatedCardChosenInThePortMenu()
{
    testing::WindowFixture fixture;
    app::MainWindow& window = *fixture.start(testing::WindowFixture::Options().withPty());
    link::SwitchingLine& line = fixture.line();
    Ui::Form1& ui = window.ui();
    QVERIFY(!line.isSimulated());
    QCOMPARE(panel::background(ui.LPort), common::kGreen);

    // "Carte simulée" stands next to the real ports in Com1's right-click menu.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5),
                                ui.Option1_0->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(ui.Option1_0, &menuEvent);
    auto* menu = window.findChild<QMenu*>(QStringLiteral("portMenu"));
    QVERIFY(menu);
    QAction* simulated = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == QStringLiteral("Carte simulée"))
            simulated = action;
    }
    QVERIFY(simulated);
    QVERIFY(!simulated->isChecked());
    simulated->trigger();
    menu->close();

    // Stored as the device "simulation", and Com1, in use, moves to the simulated card.
    QCOMPARE(
        storage::ReadIniKey(fixture.iniPath(), QStringLiteral("ports"), QStringLiteral("COM1")),
        QStringLiteral("simulation"));
    QVERIFY(line.isSimulated());
    QCOMPARE(ui.LPort->text(), QStringLiteral("Carte simulée"));
    QCOMPARE(panel::background(ui.LPort), common::kLightBlue);
    QTRY_VERIFY(window.cardWindows().window() && window.cardWindows().window()->isVisible());
    // The frames now reach the simulated card, not the port.
    QTest::mouseClick(ui.Check1_2, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(line.simulation()->cards().servo(0, 2).on, 5000);
    QCOMPARE(fixture.pty().read(1, 100), QByteArray());
}

QString TestCardWindow::defaultEntry(app::MainWindow& window, int index)
{
    QRadioButton* button = window.controls().Option1[index];
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5),
                                button->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(button, &menuEvent);
    auto* menu = window.findChild<QMenu*>(QStringLiteral("portMenu"));
    if (!menu)
        return QString();
    QString text;
    for (QAction* action : menu->actions()) {
        if (action->text().startsWith(QStringLiteral("Par défaut")))
            text = action->text();
    }
    menu->close();
    delete menu;
    return text;
}

void TestCardWindow::com1FollowsTheAdapters_data()
{
    QTest::addColumn<QStringList>("adapters");
    QTest::addColumn<QString>("device");
    QTest::newRow("none: the simulated card") << QStringList{} << "simulation";
    QTest::newRow("a USB-serial adapter") << QStringList{"ttyS0", "ttyUSB0"} << "/dev/ttyUSB0";
    QTest::newRow("USB-serial before ACM") << QStringList{"ttyACM0", "ttyUSB1"} << "/dev/ttyUSB1";
}

void TestCardWindow::com1FollowsTheAdapters()
{
    QFETCH(QStringList, adapters);
    QFETCH(QString, device);
    testing::WindowFixture fixture;
    app::MainWindow& window =
        *fixture.start(testing::WindowFixture::Options().withAdapters(adapters));
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    Ui::Form1& ui = window.ui();
    const bool simulated = device == link::kSimulationDevice;
    QCOMPARE(fixture.line().deviceName(), device);
    QCOMPARE(fixture.line().isSimulated(), simulated);
    QVERIFY2(ui.Option1_0->toolTip().startsWith(QStringLiteral("Com1 : %1,").arg(device)),
             qPrintable(ui.Option1_0->toolTip()));
    // The other buttons keep their own ports.
    QVERIFY(ui.Option1_1->toolTip().startsWith(QStringLiteral("Com2 : /dev/ttyS1,")));
    if (simulated)
        QTRY_VERIFY(window.cardWindows().window() && window.cardWindows().window()->isVisible());
    else
        QVERIFY(!window.cardWindows().window());
    QCOMPARE(defaultEntry(window, 0),
             QStringLiteral("Par défaut : %1")
                 .arg(simulated ? QStringLiteral("Carte simulée") : device));
    QCOMPARE(defaultEntry(window, 1), QStringLiteral("Par défaut : /dev/ttyS1"));
}

void TestCardWindow::adapterPluggedInAfterTheStart()
{
    testing::WindowFixture fixture;
    app::MainWindow& window = *fixture.start();
    Ui::Form1& ui = window.ui();
    QVERIFY(fixture.line().isSimulated());
    QTRY_VERIFY(window.cardWindows().window() && window.cardWindows().window()->isVisible());

    // Looked for again at the next look: the tooltip and the menu name it before any click.
    QVERIFY(fixture.plugAdapter(QStringLiteral("ttyUSB0")));
    QCOMPARE(defaultEntry(window, 0), QStringLiteral("Par défaut : /dev/ttyUSB0"));
    QVERIFY(fixture.line().isSimulated());

    // A click on Com1 opens it, and the card window goes.
    QTest::mouseClick(ui.Option1_0, Qt::LeftButton);
    QCOMPARE(fixture.line().deviceName(), QStringLiteral("/dev/ttyUSB0"));
    QVERIFY(!fixture.line().isSimulated());
    QVERIFY(!window.cardWindows().window()->isVisible());
    QVERIFY(ui.Option1_0->toolTip().startsWith(QStringLiteral("Com1 : /dev/ttyUSB0,")));
}

// STOP during a long wait: the card window's status row says when the run ends, beside the
// line's load, and the note goes with the run.
void TestCardWindow::stopDuringAWaitOnTheStatusRow()
{
    QVERIFY(storage::WriteIniKey(settingsFile(), QStringLiteral("ports"), QStringLiteral("COM1"),
                                 link::kSimulationDevice));
    testing::WindowFixture fixture;
    app::MainWindow& window = *fixture.start(
        testing::WindowFixture::Options().withSettingsFile(settingsFile()).withoutBeep());
    QTRY_VERIFY(window.cardWindows().window());
    app::CardWindow* cards = window.cardWindows().window();
    window.programView().setText(QStringLiteral("DELAYSEC 2\r\n"));
    QTest::mouseClick(window.ui().Command8, Qt::LeftButton);
    runner::RunDriver& driver = window.runWiring().driver();
    QTRY_VERIFY(driver.remainingWaitMs() > 1000);
    QVERIFY(!cards->stopNote().isVisibleTo(cards));
    QTest::mouseClick(window.ui().Command9, Qt::LeftButton);
    QVERIFY(cards->stopNote().isVisibleTo(cards));
    QVERIFY2(cards->stopNote().text().startsWith(QStringLiteral("STOP : fin dans ")),
             qPrintable(cards->stopNote().text()));
    QVERIFY(window.ui().LPort->text().endsWith(cards->stopNote().text()));
    QCOMPARE(window.windowTitle(), QStringLiteral("Movaldo"));
    QTRY_VERIFY_WITH_TIMEOUT(!driver.isRunning(), 10000);
    QVERIFY(!cards->stopNote().isVisibleTo(cards));
}

QTEST_MAIN(TestCardWindow)
#include "tst_cardwindow.moc"
