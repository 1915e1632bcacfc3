// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated line on a manual clock and on the machine's clock, the line that switches
// between port and simulated card, the default device of each Com button, and the adapters
// it can stand for, found by name in a made-up /dev.
#include "card/clock.h"
#include "link/frame.h"
#include "link/portnames.h"
#include "link/simulatedline.h"
#include "link/switchingline.h"
#include "testing/pseudoterminal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace movaldo;
using namespace std::chrono_literals;

// Checks the simulated line's timing, its refusal of frames when closed, the switch between port
// and card, and the choice of a default device. On a manual clock nothing moves until a test sets
// the time and calls poll(), so arrivals can be compared to the nanosecond; one test uses the
// machine's clock and leaves delivery to the timer. The device tests need no hardware: one passes
// lists of names, the other builds a small /dev in a temporary folder.
class TestSimulatedLine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void framesReachTheCardsAtLinePace();
    void closedLineRefusesFrames();
    void machineClockDeliversByItself();
    void switchesBetweenPortAndCard();
    void defaultDevice_data();
    void defaultDevice();
    void adaptersFoundByName_data();
    void adaptersFoundByName();
};

void TestSimulatedLine::framesReachTheCardsAtLinePace()
{
    card::ManualClock clock;
    link::SimulatedLine line(clock);
    QSignalSpy status(&line, &link::Line::statusChanged);
    QVERIFY(line.open(link::kSimulationDevice));
    QCOMPARE(status.count(), 1);
    QVERIFY(line.isOpen());
    QVERIFY(line.isSimulated());
    QCOMPARE(line.shortStatus(), QStringLiteral("Carte simulée"));
    QCOMPARE(line.deviceName(), link::kSimulationDevice);

    QSignalSpy frames(&line, &link::SimulatedLine::frameReceived);
    QSignalSpy servos(&line, &link::SimulatedLine::servoChanged);
    // A start other than zero shows that arrivals are times on the clock, not times since the
    // write.
    clock.set(10ms);
    // Two frames in a single write must come out as two, each with its own arrival.
    QVERIFY(line.write(link::commandFrame(2, 5, 200)->bytes + link::commandFrame(3, 1, 0)->bytes));
    QCOMPARE(line.bytesWaiting(), 8);
    // Nothing reaches the cards before its last byte has left the line.
    clock.set(10ms + 16'666'665ns);
    line.poll();
    QCOMPARE(frames.count(), 0);
    // A byte takes 1/240 s, about 4.17 ms. After 16,666,665 ns three bytes have left and the
    // fourth lacks a nanosecond, so 5 of the 8 still wait.
    QCOMPARE(line.bytesWaiting(), 5);
    // 20 ms after the write the first frame (16.7 ms) is in and the second (33.3 ms) is not.
    clock.set(30ms);
    line.poll();
    QCOMPARE(frames.count(), 1);
    const auto first = frames.at(0).at(0).value<card::ReceivedFrame>();
    QCOMPARE(first.arrival, 10ms + 16'666'666ns);
    QCOMPARE(servos.at(0), (QList<QVariant>{2, 5}));
    QVERIFY(line.cards().servo(2, 5).on);
    QCOMPARE(line.cards().servo(2, 5).position, 200);
    // Polling late must not change the arrival: the second frame still reports 33,333,333 ns after
    // the write, the time of 8 bytes.
    clock.set(1s);
    line.poll();
    QCOMPARE(frames.count(), 2);
    QCOMPARE(frames.at(1).at(0).value<card::ReceivedFrame>().arrival, 10ms + 33'333'333ns);
    QVERIFY(!line.cards().servo(3, 1).on);
    QCOMPARE(line.bytesWaiting(), 0);
    // Only the time spent sending counts as busy, not the 990 ms since the write.
    QCOMPARE(line.lineModel().busyTime(clock.now()), 33'333'333ns);
}

void TestSimulatedLine::closedLineRefusesFrames()
{
    card::ManualClock clock;
    link::SimulatedLine line(clock);
    QCOMPARE(line.state(), link::Line::State::Closed);
    QVERIFY(!line.write(link::commandFrame(0, 0, 128)->bytes));
    QVERIFY(line.open(link::kSimulationDevice));
    line.close();
    QVERIFY(!line.isOpen());
    QVERIFY(!line.write(link::commandFrame(0, 0, 128)->bytes));
    // The refused writes must leave nothing in the queue.
    QCOMPARE(line.bytesWaiting(), 0);
    // A writer that outruns the line by minutes loses nothing: every frame waits its turn.
    QVERIFY(line.open(link::kSimulationDevice));
    const QByteArray frame = link::commandFrame(1, 1, 100)->bytes;
    int accepted = 0;
    // The clock stands still, so nothing leaves in the meantime. The count is tested before the
    // write, so exactly 10,000 frames go in: 40,000 bytes, or some 167 seconds of line time.
    while (accepted < 10000 && line.write(frame))
        ++accepted;
    QCOMPARE(accepted, 10000);
    QCOMPARE(line.bytesWaiting(), 40000);
    QVERIFY(line.isOpen());
}

void TestSimulatedLine::machineClockDeliversByItself()
{
    link::SimulatedLine line;
    QVERIFY(line.open(link::kSimulationDevice));
    QSignalSpy frames(&line, &link::SimulatedLine::frameReceived);
    // Read before the write, so the line cannot have started earlier and two frames need at least
    // 33,333,333 ns from here.
    const card::Time written = line.clock().now();
    QVERIFY(line.write(link::commandFrame(7, 7, 255)->bytes + link::commandFrame(7, 6, 4)->bytes));
    // poll() is not called here: the wait runs the event loop, and the line's timer does the rest.
    QTRY_COMPARE_WITH_TIMEOUT(frames.count(), 2, 5000);
    const auto last = frames.at(1).at(0).value<card::ReceivedFrame>();
    QCOMPARE(last.arrival - written >= 33'333'333ns, true);
    // A frame must not be handed over before the clock has reached its arrival.
    QVERIFY(line.clock().now() >= last.arrival);
    QCOMPARE(line.cards().servo(7, 6).position, 4);
}

void TestSimulatedLine::switchesBetweenPortAndCard()
{
    testing::PseudoTerminal pty;
    card::ManualClock clock;
    link::SwitchingLine line(clock);
    QSignalSpy status(&line, &link::Line::statusChanged);

    QVERIFY(line.open(link::kSimulationDevice));
    QVERIFY(line.isSimulated());
    QCOMPARE(line.shortStatus(), QStringLiteral("Carte simulée"));
    QVERIFY(status.count() >= 1);
    QVERIFY(line.write(link::commandFrame(0, 2, 90)->bytes));
    clock.advance(1s);
    // The manual clock arms no timer, so the frame has to be fetched by hand.
    line.simulation()->poll();
    QCOMPARE(line.simulation()->cards().servo(0, 2).position, 90);

    // Cleared so that the count below covers the move to the port alone.
    status.clear();
    QVERIFY2(line.open(pty.deviceName()), qPrintable(line.statusText()));
    QVERIFY(!line.isSimulated());
    QVERIFY(line.isOpen());
    QCOMPARE(line.deviceName(), pty.deviceName());
    QVERIFY(!line.simulation()->isOpen());
    QVERIFY(status.count() >= 1);
    QVERIFY(line.write(link::commandFrame(1, 2, 3)->bytes));
    // Position 3 leaves the port as 4, as for any command frame.
    QCOMPARE(pty.readPumping(4, 5000), QByteArray("\xFF\x01\x02\x04", 4));

    // Back to the card: the port is let go, the card kept its servos.
    QVERIFY(line.open(link::kSimulationDevice));
    QVERIFY(!line.serialPort().isOpen());
    QCOMPARE(line.simulation()->cards().servo(0, 2).position, 90);
    QVERIFY(line.write(link::commandFrame(1, 2, 4)->bytes));
    // The frame just written went to the card, so the far end of the port must see nothing.
    QCOMPARE(pty.read(1, 100), QByteArray());

    // A port that does not open says so through the switching line.
    QVERIFY(!line.open(QStringLiteral("/dev/movaldo-no-such-port")));
    QCOMPARE(line.state(), link::Line::State::Failed);
    QVERIFY(line.shortStatus().contains(QStringLiteral("introuvable")));
}

void TestSimulatedLine::defaultDevice_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("device");
#ifdef Q_OS_LINUX
    const QStringList builtIn{"/dev/ttyS0", "/dev/ttyS1"};
    QTest::newRow("no adapter: Com1 is the simulated card") << 1 << builtIn << "simulation";
    QTest::newRow("nothing at all: Com1 is the simulated card")
        << 1 << QStringList{} << "simulation";
    QTest::newRow("an adapter: Com1 is that adapter")
        << 1 << QStringList{"/dev/ttyS0", "/dev/ttyACM0"} << "/dev/ttyACM0";
    // Numbers are compared as numbers: in text order ttyUSB10 would come before ttyUSB2.
    QTest::newRow("the first adapter, lowest number")
        << 1 << QStringList{"/dev/ttyUSB10", "/dev/ttyUSB2", "/dev/ttyS0"} << "/dev/ttyUSB2";
    // The kind of adapter outweighs the number: ttyUSB3 wins over ttyACM0.
    QTest::newRow("USB-serial before ACM")
        << 1 << QStringList{"/dev/ttyACM0", "/dev/ttyUSB3"} << "/dev/ttyUSB3";
    // The name needs a number at its end and must lie directly in /dev.
    QTest::newRow("not an adapter name")
        << 1 << QStringList{"/dev/ttyUSBx", "/dev/pts/3", "/tmp/ttyUSB0"} << "simulation";
    QTest::newRow("Com2 keeps its port with an adapter")
        << 2 << QStringList{"/dev/ttyUSB0"} << "/dev/ttyS1";
    // Com4 maps to ttyS3 although only ttyS0 and ttyS1 are present: for buttons other than Com1
    // the list plays no part.
    QTest::newRow("Com4 keeps its port without one") << 4 << builtIn << "/dev/ttyS3";
#elif defined(Q_OS_WIN)
    // The name follows the button's number, even though only COM3 is in the list.
    QTest::newRow("Com1") << 1 << QStringList{"COM3"} << "COM1";
    QTest::newRow("Com4") << 4 << QStringList{} << "COM4";
#else
    QTest::newRow("Com1") << 1 << QStringList{} << "/dev/ttyS0";
#endif
}

void TestSimulatedLine::defaultDevice()
{
    QFETCH(int, number);
    QFETCH(QStringList, present);
    QFETCH(QString, device);
    QCOMPARE(link::defaultDeviceForPort(number, present), device);
}

void TestSimulatedLine::adaptersFoundByName_data()
{
    QTest::addColumn<QStringList>("nodes"); // under <root>/dev; a final "/" makes a folder
    QTest::addColumn<QStringList>("adapters");
    QTest::addColumn<QString>("com1");
    const QString simulated = link::kSimulationDevice;
    // With no nodes the test creates no dev folder at all, and the search must cope with that.
    QTest::newRow("no /dev at all") << QStringList{} << QStringList{} << simulated;
    QTest::newRow("built-in ports only")
        << QStringList{"ttyS0", "ttyS1", "tty0", "console", "pts/"} << QStringList{} << simulated;
    QTest::newRow("one USB-serial adapter")
        << QStringList{"ttyS0", "ttyUSB0"} << QStringList{"/dev/ttyUSB0"} << "/dev/ttyUSB0";
    QTest::newRow("an ACM modem") << QStringList{"ttyACM0", "ttyS0"} << QStringList{"/dev/ttyACM0"}
                                  << "/dev/ttyACM0";
    // The adapters are listed in text order, with ttyUSB10 before ttyUSB2, because the test sorts
    // what it finds; the choice for Com1 still goes by number.
    QTest::newRow("USB before ACM, lowest number first")
        << QStringList{"ttyACM0", "ttyUSB10", "ttyUSB2"}
        << QStringList{"/dev/ttyACM0", "/dev/ttyUSB10", "/dev/ttyUSB2"} << "/dev/ttyUSB2";
    // The whole name has to match, in the right case: no number, a letter in its place, a suffix
    // or a prefix each rule a name out.
    QTest::newRow("look-alike names")
        << QStringList{"ttyUSB", "ttyUSBx", "ttyACM0.lock", "xttyUSB0", "ttyusb0"} << QStringList{}
        << simulated;
    QTest::newRow("a folder named like one")
        << QStringList{"ttyUSB5/"} << QStringList{} << simulated;
    QTest::newRow("only /dev itself is looked at")
        << QStringList{"serial/by-id/usb-FTDI_FT232R-if00-port0", "pts/ttyUSB3", "ttyUSB1"}
        << QStringList{"/dev/ttyUSB1"} << "/dev/ttyUSB1";
}

void TestSimulatedLine::adaptersFoundByName()
{
    QFETCH(QStringList, nodes);
    QFETCH(QStringList, adapters);
    QFETCH(QString, com1);
    // Stands for the root of the file system and is removed with its contents when the function
    // ends.
    const QTemporaryDir root;
    QVERIFY(root.isValid());
    for (const QString& node : nodes) {
        const QString path = root.filePath(QStringLiteral("dev/") + node);
        // For a folder the path itself is created, for a file only its parent, which also makes
        // dev and any folders in between.
        QVERIFY(QDir().mkpath(node.endsWith(u'/') ? path : QFileInfo(path).path()));
        if (!node.endsWith(u'/')) {
            // An ordinary empty file is enough, since adapters are recognised by name and not
            // opened.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }
    QStringList found = link::presentAdapters(root.path());
    // The comparison must not depend on the order in which the adapters are found.
    found.sort();
    QCOMPARE(found, adapters);
#ifdef Q_OS_LINUX
    QCOMPARE(link::defaultDeviceNow(1, root.path()), com1);
    // The other buttons never depend on what is plugged in.
    QCOMPARE(link::defaultDeviceNow(2, root.path()), QStringLiteral("/dev/ttyS1"));
#else
    Q_UNUSED(com1);
#endif
}

QTEST_GUILESS_MAIN(TestSimulatedLine)
#include "tst_simulatedline.moc"
