// SPDX-License-Identifier: GPL-3.0-or-later
// The command frame, its echo, and the link on a real pseudo-terminal.
#include "link/frame.h"
#include "link/link.h"
#include "link/porttexts.h"
#include "testing/pacedreader.h"
#include "testing/pseudoterminal.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace movaldo;

// Qt Test runs the private slots in the order declared here and feeds each test from the slot of
// the same name ending in _data, row by row. The tests build their own links and pseudo-terminals,
// so no port state passes from one to the next. The frame and text tests need no device; the
// others depend on pseudo-terminals or device nodes of the system.
class TestLink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void frame_data();
    void frame();
    void outOfRange_data();
    void outOfRange();
    void framesReachTheLine();
    void missingDevice();
    void reopenMovesToTheNewDevice();
    void lostPortIsReported();
    void stuckLineRecovers();
    void longQueueOnAMovingLineIsNotStuck();
    void bytesWaitingFollowTheLinePace();
    void stateTexts_data();
    void stateTexts();
    void commandLineTexts_data();
    void commandLineTexts();
    void realStates_data();
    void realStates();
};

void TestLink::frame_data()
{
    QTest::addColumn<int>("card");
    QTest::addColumn<int>("servo");
    QTest::addColumn<int>("position");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("echo");
    // The explicit length matters: built from the literal alone, the array would end at the first
    // zero byte and hold just 0xFF. Position 0 stays 0, unlike the small positions in the next
    // rows.
    QTest::newRow("off") << 0 << 3 << 0 << QByteArray("\xFF\x00\x03\x00", 4) << "255, 0, 3, 0";
    QTest::newRow("1 becomes 4") << 1 << 2 << 1 << QByteArray("\xFF\x01\x02\x04", 4)
                                 << "255, 1, 2, 4";
    QTest::newRow("3 becomes 4") << 1 << 2 << 3 << QByteArray("\xFF\x01\x02\x04", 4)
                                 << "255, 1, 2, 4";
    QTest::newRow("4 unchanged") << 2 << 5 << 4 << QByteArray("\xFF\x02\x05\x04", 4)
                                 << "255, 2, 5, 4";
    QTest::newRow("card 7 servo 7 at 255")
        << 7 << 7 << 255 << QByteArray("\xFF\x07\x07\xFF", 4) << "255, 7, 7, 255";
    // Values above 127 catch a byte treated as signed: 200, 128 and 130 must go out as C8, 80 and
    // 82 and be echoed as positive decimals. The row also shows that a frame may carry card and
    // servo numbers above 7.
    QTest::newRow("runner bytes 128-255")
        << 200 << 128 << 130 << QByteArray("\xFF\xC8\x80\x82", 4) << "255, 200, 128, 130";
}

void TestLink::frame()
{
    QFETCH(int, card);
    QFETCH(int, servo);
    QFETCH(int, position);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, echo);
    const auto f = link::commandFrame(card, servo, position);
    // Stops the test on a refused frame, before the lines below dereference it.
    QVERIFY(f);
    QCOMPARE(f->bytes, bytes);
    QCOMPARE(link::echoText(*f), echo);
}

// Each row puts one value outside 0..255 and keeps the other two valid, so the refusal can come
// from that value alone. Cut down to a byte, these values would pass for real ones: 256 as 0, -1
// as 255, 300 as 44, -5 as 251.
void TestLink::outOfRange_data()
{
    QTest::addColumn<int>("card");
    QTest::addColumn<int>("servo");
    QTest::addColumn<int>("position");
    QTest::newRow("card 256") << 256 << 0 << 100;
    QTest::newRow("servo -1") << 0 << -1 << 100;
    QTest::newRow("position 300") << 0 << 0 << 300;
    QTest::newRow("position -5") << 0 << 0 << -5;
}

void TestLink::outOfRange()
{
    QFETCH(int, card);
    QFETCH(int, servo);
    QFETCH(int, position);
    QVERIFY(!link::commandFrame(card, servo, position));
}

void TestLink::framesReachTheLine()
{
    testing::PseudoTerminal pty;
    QVERIFY(pty.isOpen());
    link::Link line;
    QVERIFY2(line.open(pty.deviceName()), qPrintable(line.statusText()));
    QVERIFY(line.isOpen());
    QVERIFY(line.write(link::commandFrame(2, 5, 200)->bytes));
    QVERIFY(line.write(link::commandFrame(7, 7, 255)->bytes));
    // The two frames follow each other with no separator, 4 + 4 bytes, in the order written;
    // position 200 is C8.
    const QByteArray expected("\xFF\x02\x05\xC8\xFF\x07\x07\xFF", 8);
    QCOMPARE(pty.readPumping(8, 5000), expected);
}

void TestLink::missingDevice()
{
    link::Link line;
    QSignalSpy spy(&line, &link::Link::statusChanged);
    QVERIFY(!line.open(QStringLiteral("/dev/movaldo-no-such-port")));
    // A refused open ends in Failed rather than Closed, which keeps the reason in the status text.
    QCOMPARE(line.state(), link::Link::State::Failed);
    // At least one signal is asked for, not an exact number, so open() may announce steps on the
    // way to the failure.
    QVERIFY(spy.count() >= 1);
    QVERIFY(line.statusText().contains(QStringLiteral("introuvable")));
    QVERIFY(line.statusText().contains(QStringLiteral("/dev/movaldo-no-such-port")));
    // A write on a port that did not open fails quietly, it never blocks.
    QVERIFY(!line.write(QByteArray("\xFF\x00\x00\x80", 4)));
}

void TestLink::reopenMovesToTheNewDevice()
{
    testing::PseudoTerminal first;
    testing::PseudoTerminal second;
    link::Link line;
    QVERIFY(line.open(first.deviceName()));
    // No close() in between: open() itself must let go of the first device.
    QVERIFY(line.open(second.deviceName()));
    QCOMPARE(line.deviceName(), second.deviceName());
    QVERIFY(line.write(link::commandFrame(0, 1, 128)->bytes));
    QCOMPARE(second.readPumping(4, 5000), QByteArray("\xFF\x00\x01\x80", 4));
    // Nothing may arrive at the first device, which shows that the frame moved to the new one
    // rather than going to both.
    QCOMPARE(first.read(1, 100), QByteArray());
}

void TestLink::lostPortIsReported()
{
    auto pty = std::make_unique<testing::PseudoTerminal>();
    link::Link line;
    QSignalSpy spy(&line, &link::Link::statusChanged);
    QVERIFY(line.open(pty->deviceName()));
    pty.reset(); // the far end goes away, as when the adapter is pulled out
    // The result is left unchecked: the link may or may not have noticed the loss yet, so either
    // answer is acceptable. The write gives the port a reason to run into the error.
    line.write(link::commandFrame(0, 0, 128)->bytes);
    // The error may be reported later from the event loop, so the state is polled while events are
    // processed.
    QTRY_COMPARE_WITH_TIMEOUT(line.state(), link::Link::State::Failed, 5000);
    QVERIFY(line.statusText().contains(QStringLiteral("perdu")));
    QVERIFY(!line.write(link::commandFrame(0, 0, 128)->bytes));
    // Once a device is back, opening it again works.
    testing::PseudoTerminal back;
    QVERIFY(line.open(back.deviceName()));
    // Position 130 (82) differs from the 128 (80) written before the loss, so a leftover frame
    // from the old port could not pass for this one.
    QVERIFY(line.write(link::commandFrame(0, 0, 130)->bytes));
    QCOMPARE(back.readPumping(4, 5000), QByteArray("\xFF\x00\x00\x82", 4));
}

void TestLink::stuckLineRecovers()
{
    testing::PseudoTerminal pty;
    link::Link line;
    QVERIFY(line.open(pty.deviceName()));
    // Nobody reads the far end: once the system's buffers are full, no byte leaves, and a
    // few seconds later the link calls the line stuck. A long queue alone never is.
    const QByteArray frame = link::commandFrame(1, 2, 128)->bytes;
    // 16000 frames make 64000 bytes, some 267 seconds of line time at 240 bytes a second. Each
    // write must still be accepted, since length alone is no reason to refuse.
    for (int i = 0; i < 16000; ++i)
        QVERIFY(line.write(frame));
    QVERIFY(line.isOpen());
    bool stuck = false;
    // The macro evaluates the expression again on each try, so each try hands over one more frame
    // until a write is refused. The 20 seconds leave ample room beyond kStuckAfter (3 seconds),
    // which starts counting when the last byte leaves.
    QTRY_VERIFY_WITH_TIMEOUT((stuck = !line.write(frame)), 20000);
    QVERIFY(stuck);
    // The refusal must come with bytes still held back, which is what separates a stuck line from
    // an idle one.
    QVERIFY(line.bytesHanded() > line.bytesLeft());
    QVERIFY(line.statusText().contains(QStringLiteral("bloqué")));
    // Once the far end reads again, the next frame goes out and the status says so.
    QTRY_VERIFY_WITH_TIMEOUT((pty.readAvailable(), line.write(frame)), 10000);
    // The port was not opened again: a successful write alone brought the state back from the
    // stuck status to open.
    QVERIFY(line.isOpen());
    QVERIFY(line.shortStatus().contains(QStringLiteral("ouvert")));
}

// Five seconds of frames handed over at once to a card that reads at 2400 baud: the queue is
// long but bytes keep leaving, so the line is never called stuck and every byte arrives.
void TestLink::longQueueOnAMovingLineIsNotStuck()
{
    testing::PseudoTerminal pty;
    link::Link line;
    QVERIFY(line.open(pty.deviceName()));
    // 240 bytes a second is 2400 baud with ten bits per byte: a start bit, eight data bits and a
    // stop bit.
    testing::PacedReader card(pty, 240);
    // Connected after open(), so the list holds later changes only. It would keep a brief stuck
    // status even if the line had recovered by the end, which a look at the final state would
    // miss.
    QList<link::Line::State> states;
    connect(&line, &link::Line::statusChanged, &line, [&] { states << line.state(); });
    QByteArray sent;
    // 300 frames of 4 bytes make 1200 bytes, five seconds at the reader's pace and so longer than
    // kStuckAfter. Servos run through 0..7 and positions through 4..253, which makes neighbouring
    // frames differ, so a lost or swapped one shows up in the comparison.
    for (int i = 0; i < 300; ++i) {
        const QByteArray frame = link::commandFrame(1, i % 8, 4 + i % 250)->bytes;
        QVERIFY(line.write(frame));
        sent += frame;
    }
    // With 1200 bytes handed over, this holds as long as the loop took less than about 0.8 seconds
    // of line time (200 bytes).
    QVERIFY(line.bytesWaiting() > 1000);
    QTRY_COMPARE_WITH_TIMEOUT(card.count(), sent.size(), 20000);
    QCOMPARE(card.received(), sent);
    QVERIFY(states.isEmpty());
    QVERIFY(line.isOpen());
    // Polled apart from the reader's count, because the 2400-baud model may still count a few
    // bytes as being sent after the reader has them all.
    QTRY_COMPARE_WITH_TIMEOUT(line.bytesWaiting(), 0, 2000);
    QCOMPARE(line.bytesLeft(), sent.size());
}

// A pseudo-terminal swallows kilobytes at once; what waits is still counted at the pace of
// the line, so that a writer paced on it never runs ahead of a real card.
void TestLink::bytesWaitingFollowTheLinePace()
{
    testing::PseudoTerminal pty;
    link::Link line;
    QVERIFY(line.open(pty.deviceName()));
    // Started before the first write, so the measured time covers at least the time the link has
    // had to count bytes as sent.
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 30; ++i)
        QVERIFY(line.write(link::commandFrame(0, 1, 100)->bytes));
    // The far end takes every byte at once: the system holds none of them any more.
    QCOMPARE(pty.readPumping(120, 5000).size(), 120);
    // Read before clock.elapsed() below: the time measured is then no shorter than the time the
    // link reckoned with, and the lower bound cannot be too strict.
    const qint64 waiting = line.bytesWaiting();
    // 120 bytes take half a second of line time; at most that much has passed.
    const qint64 leftAtLinePace = clock.elapsed() * 240 / 1000 + 1;
    // If 100 ms have passed, 100 * 240 / 1000 + 1 gives 25, so at least 95 of the 120 bytes must
    // still count as waiting. The extra 1 makes up for the integer division.
    QVERIFY2(waiting >= 120 - leftAtLinePace, qPrintable(QString::number(waiting)));
    // The count may not exceed the 30 * 4 bytes handed over either.
    QVERIFY(waiting <= 120);
}

// One row per condition, with Unusable twice, and the full wording for the Com button. Changing a
// sentence in portTexts means changing its row here.
void TestLink::stateTexts_data()
{
    QTest::addColumn<link::PortCondition>("condition");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shortText");
    using C = link::PortCondition;
    const QString dev = QStringLiteral("/dev/ttyUSB0");
    QTest::newRow("no device") << C::NoDevice << QString()
                               << "Aucun port choisi : les trames n'atteignent pas la ligne."
                               << "Aucun port choisi";
    QTest::newRow("open") << C::Open << QString() << "Port /dev/ttyUSB0 ouvert (2400 bauds, 8N1)."
                          << "ttyUSB0 : ouvert";
    QTest::newRow("closed") << C::Closed << QString()
                            << "Port /dev/ttyUSB0 fermé : les trames n'atteignent pas la ligne."
                            << "ttyUSB0 : fermé";
    QTest::newRow("not found") << C::NotFound << QString()
                               << "Port /dev/ttyUSB0 introuvable : branchez l'adaptateur série "
                                  "ou choisissez un autre port."
                               << "ttyUSB0 : introuvable";
#ifdef Q_OS_WIN
    // The permission advice differs by platform, so the expected text is chosen by the same
    // condition as in fixForPermission.
    const QString permissionFix = QStringLiteral(
        "fermez le programme qui l'utilise peut-être, puis cliquez sur le bouton Com.");
#else
    const QString permissionFix =
        QStringLiteral("ajoutez votre compte au groupe dialout (sudo adduser $USER dialout, "
                       "puis reconnectez-vous) ou fermez le programme qui l'utilise.");
#endif
    QTest::newRow("permission denied")
        << C::PermissionDenied << QString()
        << "Accès refusé au port /dev/ttyUSB0 : " + permissionFix << "ttyUSB0 : accès refusé";
    QTest::newRow("lost") << C::Lost << QString()
                          << "Port /dev/ttyUSB0 perdu (adaptateur débranché ?) : rebranchez-le "
                             "puis cliquez sur le bouton Com."
                          << "ttyUSB0 : perdu";
    QTest::newRow("write failed")
        << C::WriteFailed << QString()
        << "Écriture impossible sur le port /dev/ttyUSB0 : les trames n'atteignent pas la ligne. "
           "Cliquez sur le bouton Com pour le rouvrir."
        << "ttyUSB0 : écriture impossible";
    QTest::newRow("stuck") << C::Stuck << QString()
                           << "Port /dev/ttyUSB0 bloqué : les trames ne partent plus sur la "
                              "ligne (câble ou adaptateur ?). Cliquez sur le bouton Com pour le "
                              "rouvrir."
                           << "ttyUSB0 : bloqué";
    QTest::newRow("unusable, with the system's words")
        << C::Unusable << "Inappropriate ioctl for device"
        << "Port /dev/ttyUSB0 inutilisable (Inappropriate ioctl for device) : les trames "
           "n'atteignent pas la ligne."
        << "ttyUSB0 : inutilisable";
    // Paired with the row above: with no detail, the parentheses and their leading space must
    // vanish.
    QTest::newRow("unusable, without")
        << C::Unusable << QString()
        << "Port /dev/ttyUSB0 inutilisable : les trames n'atteignent pas la ligne."
        << "ttyUSB0 : inutilisable";
}

void TestLink::stateTexts()
{
    QFETCH(link::PortCondition, condition);
    QFETCH(QString, detail);
    QFETCH(QString, text);
    QFETCH(QString, shortText);
    // The advice is left out, so these rows also hold the default, ComButton.
    const link::PortTexts texts =
        link::portTexts(condition, QStringLiteral("/dev/ttyUSB0"), detail);
    QCOMPARE(texts.text, text);
    QCOMPARE(texts.shortText, shortText);
}

// movaldo-run has no Com button: its user gives the port again on the command line.
void TestLink::commandLineTexts_data()
{
    QTest::addColumn<link::PortCondition>("condition");
    QTest::addColumn<QString>("text");
    using C = link::PortCondition;
    // The rows are the conditions whose wording follows the advice on all platforms.
    // PermissionDenied follows it on Windows alone and is left to the loop in the test.
    QTest::newRow("not found") << C::NotFound
                               << "Port /dev/ttyUSB0 introuvable : branchez l'adaptateur série "
                                  "ou donnez un autre port avec --port.";
    QTest::newRow("lost") << C::Lost
                          << "Port /dev/ttyUSB0 perdu (adaptateur débranché ?) : rebranchez-le "
                             "puis relancez movaldo-run.";
    QTest::newRow("write failed")
        << C::WriteFailed
        << "Écriture impossible sur le port /dev/ttyUSB0 : les trames n'atteignent pas la ligne. "
           "Relancez movaldo-run pour le rouvrir.";
    QTest::newRow("stuck") << C::Stuck
                           << "Port /dev/ttyUSB0 bloqué : les trames ne partent plus sur la "
                              "ligne (câble ou adaptateur ?). Relancez movaldo-run pour le "
                              "rouvrir.";
}

void TestLink::commandLineTexts()
{
    QFETCH(link::PortCondition, condition);
    QFETCH(QString, text);
    QCOMPARE(link::portTexts(condition, QStringLiteral("/dev/ttyUSB0"), QString(),
                             link::PortAdvice::CommandLine)
                 .text,
             text);
    using C = link::PortCondition;
    // The list is written by hand: a new PortCondition must be added here to be covered.
    for (const link::PortCondition any :
         {C::NoDevice, C::Open, C::Closed, C::NotFound, C::PermissionDenied, C::Lost,
          C::WriteFailed, C::Stuck, C::Unusable}) {
        // The search is case-sensitive, so the device name "COM1" does not match "Com", while a
        // leftover "bouton Com" would.
        QVERIFY(
            !link::portTexts(any, QStringLiteral("COM1"), QString(), link::PortAdvice::CommandLine)
                 .text.contains(QStringLiteral("Com")));
    }
}

void TestLink::realStates_data()
{
    // A setup is a keyword handled in realStates() or, failing that, the path of a device to open,
    // as with "/dev/null".
    QTest::addColumn<QString>("setup");
    QTest::addColumn<link::Line::State>("state");
    QTest::addColumn<QString>("shortText");
    QTest::newRow("never opened") << "fresh" << link::Line::State::Closed << "Aucun port ouvert";
    // An empty name counts as a failed open, whereas the untouched link in the row above is merely
    // Closed.
    QTest::newRow("no device named") << "empty" << link::Line::State::Failed << "Aucun port choisi";
    // Pseudo-terminal names change from run to run, so these rows give just the part of the label
    // after the name.
    QTest::newRow("open pty") << "pty" << link::Line::State::Open << "ouvert";
    QTest::newRow("closed") << "close" << link::Line::State::Closed << "fermé";
    QTest::newRow("missing device")
        << "missing" << link::Line::State::Failed << "movaldo-no-such-port : introuvable";
    // Root passes file modes, but not the lock another port holds on the device: the system
    // refuses the device as it refuses a user outside the dialout group.
    QTest::newRow("device held by another program")
        << "locked" << link::Line::State::Failed << "accès refusé";
    // /dev/null exists but is no terminal, so it must end as Unusable, not as NotFound.
    QTest::newRow("not a serial port")
        << "/dev/null" << link::Line::State::Failed << "null : inutilisable";
    QTest::newRow("lost while open") << "lost" << link::Line::State::Failed << "perdu";
}

void TestLink::realStates()
{
    QFETCH(QString, setup);
    QFETCH(link::Line::State, state);
    QFETCH(QString, shortText);
    // Declared before the links, so it is destroyed after them and the far end outlives them in
    // the rows that do not drop it. The pointer lets the "lost" row destroy it early.
    auto pty = std::make_unique<testing::PseudoTerminal>();
    link::Link holder;
    link::Link line;
    if (setup == QLatin1String("empty")) {
        line.open(QString());
    } else if (setup == QLatin1String("pty")) {
        line.open(pty->deviceName());
    } else if (setup == QLatin1String("close")) {
        line.open(pty->deviceName());
        line.close();
    } else if (setup == QLatin1String("missing")) {
        line.open(QStringLiteral("/dev/movaldo-no-such-port"));
    } else if (setup == QLatin1String("locked")) {
        // The holder keeps the device open while the second link tries it; the refusal works
        // between two ports of the same process too.
        QVERIFY(holder.open(pty->deviceName()));
        QVERIFY(!line.open(pty->deviceName()));
    } else if (setup == QLatin1String("lost")) {
        QVERIFY(line.open(pty->deviceName()));
        pty.reset();
        line.write(link::commandFrame(0, 0, 128)->bytes);
        QTRY_COMPARE_WITH_TIMEOUT(line.state(), link::Link::State::Failed, 5000);
    } else if (setup != QLatin1String("fresh")) {
        // Any setup not matched above is opened as a device name, so a misspelt keyword would show
        // up as a missing device. "fresh" does nothing and leaves the link as constructed.
        line.open(setup);
    }
    QCOMPARE(line.state(), state);
    QVERIFY2(line.shortStatus().contains(shortText), qPrintable(line.shortStatus()));
    // Every state has both texts.
    QVERIFY(!line.shortStatus().isEmpty());
    // The sentence must be longer than the label, which would catch the two texts being swapped.
    QVERIFY(line.statusText().size() > line.shortStatus().size());
}

// Runs the tests under a QCoreApplication: the port gets the event loop it needs, and no display
// is required.
QTEST_GUILESS_MAIN(TestLink)
#include "tst_link.moc"
