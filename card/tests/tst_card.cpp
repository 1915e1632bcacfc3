// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated card on a fake clock: when frames reach the cards at 2400 baud, and what the
// eight cards make of the byte stream.
#include "card/simulatedcard.h"

#include <QTest>

using namespace movaldo::card;
using namespace std::chrono_literals;

namespace {

// Checks the simulated card at three levels. frameTiming() steps a ManualClock through a
// SimulatedCard, lineLoad() asks a bare LineModel about one instant, and stream() feeds bytes
// straight to a CardBank with no line between. Each test takes its rows from the _data() slot of
// the same name, which QTest runs first. Expected times are cut to whole nanoseconds: byte n of a
// run arrives n × 10^9 / 240 ns after the run starts.
struct Write {
    Time at;
    QByteArray bytes;
};

// A frame as the cards received it: card, servo, position, effect, and when.
struct Seen {
    int card = 0;
    int servo = 0;
    int position = 0;
    FrameEffect effect = FrameEffect::Applied;
    Time arrival{-1}; // -1: not looked at
    // Arrival is compared too, so stream() leaves it at -1 on both sides.
    bool operator==(const Seen&) const = default;
};

// The state of one servo after the stream: card, servo, on, position.
struct Servo {
    int card = 0;
    int servo = 0;
    bool on = false;
    int position = 128;
};

QByteArray frame(int card, int servo, int position)
{
    // The casts are required: a braced list may not narrow int to char.
    const char bytes[4] = {char(0xFF), char(card), char(servo), char(position)};
    // The length is passed because the array has no terminator and a byte may be 0.
    return QByteArray(bytes, 4);
}

// Frame i goes to card i, servo 7 - i, position 10 + i, so frame 2 is 255, 2, 5, 12. Beyond a
// count of 8 the addresses would leave the range 0 to 7.
QByteArray frames(int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes += frame(i, 7 - i, 10 + i);
    return bytes;
}

// QCOMPARE finds this through the argument's namespace to print values that differ. QTest frees
// the result with delete[], hence qstrdup().
char* toString(const Seen& seen)
{
    return qstrdup(QStringLiteral("card %1 servo %2 position %3 effect %4 at %5 ns")
                       .arg(seen.card)
                       .arg(seen.servo)
                       .arg(seen.position)
                       .arg(int(seen.effect))
                       .arg(seen.arrival.count())
                       .toUtf8()
                       .constData());
}

} // namespace

Q_DECLARE_METATYPE(QList<Write>)
Q_DECLARE_METATYPE(QList<Seen>)
Q_DECLARE_METATYPE(QList<Servo>)

class TestCard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void frameTiming_data();
    void frameTiming();
    void lineLoad_data();
    void lineLoad();
    void stream_data();
    void stream();
};

void TestCard::frameTiming_data()
{
    QTest::addColumn<QList<Write>>("writes");
    QTest::addColumn<QList<qint64>>("arrivalsNs");

    QTest::newRow("single frame arrives 16.67 ms after it is written")
        << QList<Write>{{0ms, frame(2, 5, 200)}} << QList<qint64>{16'666'666};
    QTest::newRow("written at 5 ms")
        << QList<Write>{{5ms, frame(2, 5, 200)}} << QList<qint64>{21'666'666};
    // Each time is cut from the run's start, not added up: frame 3 ends at exactly 50,000,000 ns,
    // where three times 16,666,666 would give 49,999,998.
    const QList<qint64> eightApart{16'666'666, 33'333'333,  50'000'000,  66'666'666,
                                   83'333'333, 100'000'000, 116'666'666, 133'333'333};
    QTest::newRow("eight frames in one write arrive 16.67 ms apart")
        << QList<Write>{{0ms, frames(8)}} << eightApart;
    QList<Write> oneByOne;
    // The same 32 bytes cut into eight writes at one instant, so the times must equal those of the
    // single write.
    for (int i = 0; i < 8; ++i)
        oneByOne.append({0ms, frames(8).mid(4 * i, 4)});
    QTest::newRow("eight writes at once arrive 16.67 ms apart") << oneByOne << eightApart;
    // At 10 ms the first frame still holds the line until 16.67 ms, so the second ends 8 byte
    // times after 0, not 26.67 ms.
    QTest::newRow("frame written while the line is busy queues behind")
        << QList<Write>{{0ms, frame(0, 0, 100)}, {10ms, frame(0, 1, 100)}}
        << QList<qint64>{16'666'666, 33'333'333};
    // The line has been idle since 16.67 ms, so a new run starts at 50 ms and ends at 50 + 16.67
    // ms.
    QTest::newRow("frame written on an idle line leaves at once")
        << QList<Write>{{0ms, frame(0, 0, 100)}, {50ms, frame(0, 1, 100)}}
        << QList<qint64>{16'666'666, 66'666'666};
    // The first two bytes last until 8.33 ms, so the rest, written at 1 ms, follows without a gap.
    QTest::newRow("a frame split over two writes")
        << QList<Write>{{0ms, frame(3, 3, 30).left(2)}, {1ms, frame(3, 3, 30).mid(2)}}
        << QList<qint64>{16'666'666};
}

void TestCard::frameTiming()
{
    QFETCH(QList<Write>, writes);
    QFETCH(QList<qint64>, arrivalsNs);
    // The fake clock moves in steps of 1 ms; each frame must come out at the first step at
    // or after its arrival, carrying its exact arrival time.
    ManualClock clock;
    SimulatedCard card;
    QList<qint64> seen;
    qsizetype next = 0;
    // Runs well past the last expected arrival, 133.3 ms, so that a surplus frame would show up as
    // well.
    while (clock.now() <= 200ms) {
        while (next < writes.size() && writes[next].at <= clock.now()) {
            card.write(writes[next].bytes, writes[next].at);
            ++next;
        }
        // Read before advance() takes the bytes off the queue; afterwards it would speak of the
        // next frame.
        const Time due = card.nextFrameDue();
        const std::vector<ReceivedFrame> received = card.advance(clock.now());
        if (!received.empty())
            QCOMPARE(received.front().arrival, due);
        for (const ReceivedFrame& received : received) {
            QVERIFY(received.arrival <= clock.now());
            // A frame that arrived by the previous step should have come out then, so the lower
            // bound is strict.
            QVERIFY(received.arrival > clock.now() - 1ms);
            seen.append(received.arrival.count());
        }
        clock.advance(1ms);
    }
    QCOMPARE(seen, arrivalsNs);
}

void TestCard::lineLoad_data()
{
    QTest::addColumn<QList<Write>>("writes");
    QTest::addColumn<Time>("at");
    QTest::addColumn<qint64>("waiting");
    QTest::addColumn<qint64>("busyNs");

    const QList<Write> eight{{0ms, frames(8)}};
    QTest::newRow("all 32 bytes waiting at the write") << eight << Time(0) << qint64(32) << 0ll;
    // This row and the next sit either side of the first byte's arrival, 10^9 / 240 cut to
    // 4,166,666 ns. A byte counts as out at its arrival time itself, so the count falls from 32 to
    // 31 there.
    QTest::newRow("first byte not yet out")
        << eight << Time(4'166'665) << qint64(32) << 4'166'665ll;
    QTest::newRow("first byte out after 1/240 s")
        << eight << Time(4'166'666) << qint64(31) << 4'166'666ll;
    QTest::newRow("first frame out") << eight << Time(16'666'666) << qint64(28) << 16'666'666ll;
    // Busy time stops at the 32 bytes' own length, although 200 ms have passed.
    QTest::newRow("all out, idle since") << eight << Time(200ms) << qint64(0) << 133'333'333ll;
    // By 110 ms the second run has delivered two bytes, at 104.17 and 108.33 ms. Busy time is the
    // first run's 16,666,666 ns plus 10 ms of the second.
    QTest::newRow("two runs with a gap")
        << QList<Write>{{0ms, frame(0, 0, 9)}, {100ms, frame(0, 0, 9)}} << Time(110ms) << qint64(2)
        << 26'666'666ll;
    QTest::newRow("nothing written") << QList<Write>{} << Time(1s) << qint64(0) << 0ll;
}

void TestCard::lineLoad()
{
    QFETCH(QList<Write>, writes);
    QFETCH(Time, at);
    QFETCH(qint64, waiting);
    QFETCH(qint64, busyNs);
    LineModel line;
    for (const Write& write : writes)
        line.write(write.bytes, write.at);
    QCOMPARE(line.bytesWaiting(at), waiting);
    QCOMPARE(line.busyTime(at).count(), busyNs);
    // Taking what has arrived does not change what is still waiting.
    line.take(at);
    QCOMPARE(line.bytesWaiting(at), waiting);
}

void TestCard::stream_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<Seen>>("frames");
    QTest::addColumn<QList<Servo>>("servos");

    const auto A = FrameEffect::Applied;
    QTest::newRow("position 0 then a position")
        << frame(2, 5, 0) + frame(2, 5, 200) << QList<Seen>{{2, 5, 0, A}, {2, 5, 200, A}}
        << QList<Servo>{{2, 5, true, 200}};
    QTest::newRow("a position then 0 keeps the position")
        << frame(2, 5, 200) + frame(2, 5, 0) << QList<Seen>{{2, 5, 200, A}, {2, 5, 0, A}}
        << QList<Servo>{{2, 5, false, 200}};
    // The second 255 falls in the servo place and drops the frame begun for card 2, whose servo 0
    // must stay untouched.
    QTest::newRow("partial frame then a new 255")
        << QByteArray("\xFF\x02", 2) + frame(1, 3, 100) << QList<Seen>{{1, 3, 100, A}}
        << QList<Servo>{{1, 3, true, 100}, {2, 0, false, 128}};
    QTest::newRow("255 in the servo place restarts the frame")
        << QByteArray("\xFF\x02\xFF\x01\x03\x64", 6) << QList<Seen>{{1, 3, 100, A}}
        << QList<Servo>{{1, 3, true, 100}};
    // 255 is a valid position, so in the fourth place it starts nothing. The 1, 3, 100 left over
    // then have no start byte and are dropped, and servo 3 of card 1 stays off.
    QTest::newRow("frame cut before its position takes the next 255 as the position")
        << QByteArray("\xFF\x02\x05", 3) + frame(1, 3, 100) << QList<Seen>{{2, 5, 255, A}}
        << QList<Servo>{{2, 5, true, 255}, {1, 3, false, 128}};
    QTest::newRow("frames for two cards interleaved")
        << frame(0, 1, 128) + frame(7, 7, 255) + frame(0, 1, 0) + frame(7, 6, 10)
        << QList<Seen>{{0, 1, 128, A}, {7, 7, 255, A}, {0, 1, 0, A}, {7, 6, 10, A}}
        << QList<Servo>{
               {0, 1, false, 128}, {7, 7, true, 255}, {7, 6, true, 10}, {0, 7, false, 128}};
    QTest::newRow("bytes before the first start are dropped")
        << QByteArray("\x00\x01\x7F", 3) + frame(3, 4, 5) << QList<Seen>{{3, 4, 5, A}}
        << QList<Servo>{{3, 4, true, 5}, {0, 1, false, 128}};
    QTest::newRow("positions 1 to 3 are taken as positions")
        << frame(4, 0, 1) + frame(4, 1, 3) << QList<Seen>{{4, 0, 1, A}, {4, 1, 3, A}}
        << QList<Servo>{{4, 0, true, 1}, {4, 1, true, 3}};
    // Card 1 is checked because 9 cut to its low three bits would be 1.
    QTest::newRow("no card beyond address 7")
        << frame(9, 0, 80) << QList<Seen>{{9, 0, 80, FrameEffect::NoSuchCard}}
        << QList<Servo>{{1, 0, false, 128}};
    // Servo 8 of card 0 must neither wrap round to servo 0 nor run on into servo 0 of card 1.
    QTest::newRow("no servo beyond 7")
        << frame(0, 8, 80) << QList<Seen>{{0, 8, 80, FrameEffect::NoSuchServo}}
        << QList<Servo>{{0, 0, false, 128}, {1, 0, false, 128}};
}

void TestCard::stream()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QList<Seen>, frames);
    QFETCH(QList<Servo>, servos);
    CardBank cards;
    QList<Seen> seen;
    // The byte's index serves as its time, which makes the last byte of a frame easy to recognise.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (const auto received = cards.feed(std::uint8_t(bytes[i]), Time(i))) {
            // The arrival of a frame is that of its last byte.
            QCOMPARE(received->arrival, Time(i));
            seen.append(
                {received->card(), received->servo(), received->position(), received->effect});
        }
    }
    QCOMPARE(seen, frames);
    // Each stream ends with a whole frame or with dropped bytes, so no frame may be left open.
    QVERIFY(!cards.inFrame());
    for (const Servo& expected : servos) {
        const ServoState& state = cards.servo(expected.card, expected.servo);
        QCOMPARE(state.on, expected.on);
        QCOMPARE(state.position, expected.position);
    }
}

// Nothing here opens a window, so the test runs without a display.
QTEST_GUILESS_MAIN(TestCard)
#include "tst_card.moc"
