// SPDX-License-Identifier: GPL-3.0-or-later
// The run driver with real timers: frames on a real pseudo-terminal, STOP during a wait,
// Quit during a wait, the end of a run on a message, RUN during a run.
#include "link/frame.h"
#include "link/link.h"
#include "runner/rundriver.h"
#include "runner/runmessages.h"
#include "runner/timerscheduler.h"
#include "testing/pacedreader.h"
#include "testing/pseudoterminal.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>

using namespace movaldo;
using runner::RunDriver;

namespace {

// A driver whose beep is always the silent one, and C-locale operands.
struct Bench {
    runner::FixedRunSettings settings;
    runner::TimerScheduler scheduler;
    RunDriver driver{settings, scheduler};
    QStringList log; // "select 0 7", "frame 2 5 200", "message ...", "lamp green", ...
    bool acknowledgeAtOnce = true; // as movaldo-run does

    Bench()
    {
        settings.beep = false;
        driver.setLocale(QLocale::c());
        scheduler.beeper().setDevice(QAudioDevice());
        QObject::connect(&driver, &RunDriver::selectRequested, &driver,
                         [this](qsizetype s, qsizetype l) {
                             log << QStringLiteral("select %1 %2").arg(s).arg(l);
                         });
        QObject::connect(&driver, &RunDriver::frameRequested, &driver, [this](int c, int s, int p) {
            log << QStringLiteral("frame %1 %2 %3").arg(c).arg(s).arg(p);
        });
        QObject::connect(&driver, &RunDriver::messageRequested, &driver,
                         [this](const QString& text) {
                             log << "message " + text;
                             if (acknowledgeAtOnce)
                                 driver.acknowledgeMessage();
                         });
        QObject::connect(&driver, &RunDriver::lampChanged, &driver, [this](bool green) {
            log << (green ? QStringLiteral("lamp green") : QStringLiteral("lamp red"));
        });
        QObject::connect(&driver, &RunDriver::runningChanged, &driver, [this](bool running) {
            log << (running ? QStringLiteral("running") : QStringLiteral("ended"));
        });
    }
};

} // namespace

class TestRunDriver : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void framesReachTheLineInOrder();
    void stopDuringWait_data();
    void stopDuringWait();
    void quitDuringWait();
    void stackCrashEndsAfterTheMessage();
    void noLineEndsAtOnce();
    void runDuringRunIsIgnored();
    void zeroWaitsLetEventsThrough();
    void startBeepTakesItsTime();
    void pacedToACardReadingAt2400Baud();
    void delayLastsAtLeast_data();
    void delayLastsAtLeast();
};

void TestRunDriver::framesReachTheLineInOrder()
{
    testing::PseudoTerminal pty;
    QVERIFY(pty.isOpen());
    link::Link line;
    QVERIFY2(line.open(pty.deviceName()), qPrintable(line.statusText()));
    Bench b;
    connect(&b.driver, &RunDriver::frameRequested, &line, [&line](int c, int s, int p) {
        const auto frame = link::commandFrame(c, s, p);
        QVERIFY(frame);
        QVERIFY(line.write(frame->bytes));
    });
    QVERIFY(b.driver.run("START:\r\n 2  5  200\r\nDELAYMS 20\r\n 7  7  255\r\n 0  3  1\r\n"
                         "GOTO START\r\n"));
    const QByteArray pass("\xFF\x02\x05\xC8\xFF\x07\x07\xFF\xFF\x00\x03\x04", 12);
    QCOMPARE(pty.readPumping(36, 10000).left(36), pass + pass + pass);
    b.driver.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!b.driver.isRunning(), 5000);
    QCOMPARE(b.log.first(), QStringLiteral("running"));
    QCOMPARE(b.log.at(1), QStringLiteral("lamp green"));
    QCOMPARE(b.log.last(), QStringLiteral("ended"));
}

void TestRunDriver::stopDuringWait_data()
{
    QTest::addColumn<bool>("delayExec");
    QTest::addColumn<int>("leastMs");
    QTest::newRow("the wait runs out") << false << 400;
    QTest::newRow("the wait, then the pause after the line") << true << 550;
}

// STOP turns the lamp red at once, but the run ends only once the wait under way (and the
// pause after its line) has elapsed; the next line never runs.
void TestRunDriver::stopDuringWait()
{
    QFETCH(bool, delayExec);
    QFETCH(int, leastMs);
    Bench b;
    b.settings.delay = delayExec;
    b.settings.pause = "150";
    QElapsedTimer clock;
    clock.start();
    QVERIFY(b.driver.run("DELAYMS 400\r\n 1  1  100\r\n"));
    QTest::qWait(100);
    b.driver.stop();
    QVERIFY(!b.driver.lampGreen());
    QCOMPARE(b.log.last(), QStringLiteral("lamp red"));
    QVERIFY(b.driver.isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!b.driver.isRunning(), 10000);
    QVERIFY2(clock.elapsed() >= leastMs, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(b.log, (QStringList{"running", "lamp green", "select 0 12", "lamp red", "lamp red",
                                 "ended"}));
}

// The driver never holds the event loop: quitting during a long wait returns at once, and
// the driver can go away with its wait.
void TestRunDriver::quitDuringWait()
{
    auto b = std::make_unique<Bench>();
    QVERIFY(b->driver.run("DELAYSEC 10\r\n"));
    QEventLoop loop;
    QTimer::singleShot(100, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    loop.exec();
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(b->driver.isRunning());
    b.reset();
    QTest::qWait(50);
}

// The message is shown while the run still holds, with no event loop of its own: the box
// is closed later, and only then does the lamp turn red and the run end.
void TestRunDriver::stackCrashEndsAfterTheMessage()
{
    Bench b;
    b.acknowledgeAtOnce = false;
    connect(&b.driver, &RunDriver::messageRequested, &b.driver, [&b] {
        QTimer::singleShot(50, &b.driver, [&b] {
            QVERIFY(b.driver.awaitingAcknowledgement());
            QVERIFY(b.driver.isRunning());
            QVERIFY(b.driver.lampGreen());
            b.log << "closed";
            b.driver.acknowledgeMessage();
        });
    });
    QVERIFY(b.driver.run("START:\r\nCALL PROC1\r\nPROC1:\r\nRETURN\r\nEND\r\n"));
    QTRY_VERIFY_WITH_TIMEOUT(!b.driver.isRunning(), 5000);
    QVERIFY(!b.driver.awaitingAcknowledgement());
    const QStringList tail = b.log.mid(b.log.size() - 5);
    QCOMPARE(tail, (QStringList{"select 28 7", "message " + runner::kStackCrash, "closed",
                                "lamp red", "ended"}));
}

void TestRunDriver::noLineEndsAtOnce()
{
    Bench b;
    QVERIFY(b.driver.run("START:"));
    QVERIFY(!b.driver.isRunning());
    QCOMPARE(b.log,
             (QStringList{"running", "message " + runner::kNoLineMessage, "lamp red", "ended"}));
}

void TestRunDriver::runDuringRunIsIgnored()
{
    Bench b;
    QVERIFY(b.driver.run("DELAYMS 50\r\n"));
    const runner::Interpreter* first = b.driver.interpreter();
    QVERIFY(!b.driver.run(" 1  1  100\r\n"));
    QCOMPARE(b.driver.interpreter(), first);
    QTest::qWait(120);
    QVERIFY(!b.log.join(u'|').contains(u"frame"));
    b.driver.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!b.driver.isRunning(), 5000);
}

// A program of waits of 0 ms (and an empty pause) spins through its lines, yet timers and
// STOP still get through.
void TestRunDriver::zeroWaitsLetEventsThrough()
{
    Bench b;
    b.settings.delay = true;
    b.settings.pause = "";
    QVERIFY(b.driver.run("DELAYMS 0\r\nDELAYMS -3\r\n"));
    bool fired = false;
    QTimer::singleShot(20, &b.driver, [&fired] { fired = true; });
    QTRY_VERIFY_WITH_TIMEOUT(fired, 5000);
    b.driver.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!b.driver.isRunning(), 5000);
    QVERIFY(b.log.count(QStringLiteral("select 0 10")) > 1);
}

void TestRunDriver::startBeepTakesItsTime()
{
    Bench b;
    b.settings.beep = true;
    QElapsedTimer clock;
    qint64 secondLine = -1;
    connect(&b.driver, &RunDriver::selectRequested, &b.driver, [&](qsizetype start) {
        if (start == 8 && secondLine < 0)
            secondLine = clock.elapsed();
    });
    clock.start();
    QVERIFY(b.driver.run("START:\r\nDELAYMS 1\r\n"));
    QTRY_VERIFY_WITH_TIMEOUT(secondLine >= 0, 5000);
    QVERIFY2(secondLine >= runner::Beeper::kDurationMs, qPrintable(QString::number(secondLine)));
    b.driver.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!b.driver.isRunning(), 5000);
}

// A program that asks for about 800 bytes a second, on a card that reads 240: the send buffer
// fills within a second, then no frame is refused or lost, the queue never goes beyond the
// buffer, the line is never called stuck, and the run is told once that it was slowed.
void TestRunDriver::pacedToACardReadingAt2400Baud()
{
    testing::PseudoTerminal pty;
    link::Link line;
    QVERIFY2(line.open(pty.deviceName()), qPrintable(line.statusText()));
    testing::PacedReader card(pty, 240);
    Bench b;
    b.driver.setLineBacklog([&line] { return line.bytesWaiting(); });
    QByteArray sent;
    qint64 largestQueue = 0;
    bool refused = false;
    connect(&b.driver, &RunDriver::frameRequested, &line, [&](int c, int s, int p) {
        largestQueue = std::max(largestQueue, line.bytesWaiting());
        const QByteArray bytes = link::commandFrame(c, s, p)->bytes;
        refused = refused || !line.write(bytes);
        sent += bytes;
    });
    QList<runner::LineSaturation> told;
    connect(&b.driver, &RunDriver::lineSaturated, &b.driver,
            [&](const runner::LineSaturation& figures) { told << figures; });
    QList<link::Line::State> states;
    connect(&line, &link::Line::statusChanged, &line, [&] { states << line.state(); });

    QVERIFY(b.driver.run("START:\r\n 0  1  100\r\n 0  1  200\r\nDELAYMS 10\r\nGOTO START\r\n"));
    QTest::qWait(4500);
    b.driver.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!b.driver.isRunning(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(card.count(), sent.size(), 10000);

    QVERIFY(!refused);
    QVERIFY(states.isEmpty());
    QCOMPARE(card.received(), sent);
    QVERIFY(sent.size() > 4 * 100);
    QVERIFY2(largestQueue + 4 <= runner::kSendBufferBytes,
             qPrintable(QString::number(largestQueue)));
    QCOMPARE(told.size(), 1);
    QVERIFY(told.first().slowdown() > 1);
    QVERIFY(b.driver.wasHeldByTheLine());
}

void TestRunDriver::delayLastsAtLeast_data()
{
    QTest::addColumn<int>("ms");
    QTest::newRow("negative") << -5;
    QTest::newRow("zero") << 0;
    QTest::newRow("1 ms") << 1;
    QTest::newRow("37 ms") << 37;
}

void TestRunDriver::delayLastsAtLeast()
{
    QFETCH(int, ms);
    runner::DelayTimer delay;
    QSignalSpy done(&delay, &runner::DelayTimer::done);
    QElapsedTimer clock;
    clock.start();
    delay.start(ms);
    QVERIFY(!delay.TimerDone());
    QVERIFY(done.wait(5000));
    QVERIFY(clock.nsecsElapsed() >= qint64(std::max(0, ms)) * 1000000);
    QVERIFY(delay.TimerDone());
    QCOMPARE(done.count(), 1);
}

QTEST_GUILESS_MAIN(TestRunDriver)
#include "tst_rundriver.moc"
