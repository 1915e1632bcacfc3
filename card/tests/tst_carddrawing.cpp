// SPDX-License-Identifier: GPL-3.0-or-later
// What the simulated card's window draws and lists: the layout of the 64 servos, the horn's
// angle for a position, the frame log with its CSV, and the line's load.
#include "card/cardlayout.h"
#include "card/framelog.h"
#include "card/lineload.h"

#include <QTest>

using namespace movaldo::card;
using namespace std::chrono_literals;

// Readings of (time, busy time) in ms.
using Readings = QList<QPair<int, int>>;

// Checks the drawing geometry, the frame log with its texts and CSV, and the line load, all
// without opening a window. Qt Test runs each slot that has a matching _data slot once per row of
// that table, and the others once. The log tests feed made-up frames at chosen times, so each
// expected time is a plain difference from the first frame or the last RUN. Each test builds its
// own log or load, so no state passes from one to another.
class TestCardDrawing : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hornAngle_data();
    void hornAngle();
    void hornTip_data();
    void hornTip();
    void layout_data();
    void layout();
    void frameText_data();
    void frameText();
    void logPausesClearsAndTrims();
    void csv();
    void soundRows();
    void namedFrames_data();
    void namedFrames();
    void csvWithNames();
    void lineLoad_data();
    void lineLoad();
};

// The expected angles follow (position - 128) × 90 / 127, in degrees clockwise from upright.
// Position 200 gives 72 × 90 / 127 = 51.024, and position 4 gives -124 × 90 / 127 = -87.874.
void TestCardDrawing::hornAngle_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("on");
    QTest::addColumn<double>("degrees");
    QTest::newRow("0 is off, no horn") << 0 << false << 0.0;
    QTest::newRow("128 points up") << 128 << true << 0.0;
    QTest::newRow("255 a quarter turn right") << 255 << true << 90.0;
    QTest::newRow("1 a quarter turn left") << 1 << true << -90.0;
    QTest::newRow("4, the slider's low end") << 4 << true << -87.874;
    QTest::newRow("200") << 200 << true << 51.024;
}

void TestCardDrawing::hornAngle()
{
    QFETCH(int, position);
    QFETCH(bool, on);
    QFETCH(double, degrees);
    // The qualified name is needed because the test slot of the same name hides the free function
    // inside the class.
    const std::optional<qreal> angle = movaldo::card::hornAngle(position);
    QCOMPARE(angle.has_value(), on);
    // The table gives the angles to three decimals, so they are compared within 0.001 and not
    // exactly. Position 0 has no angle to read, hence the test on `on`.
    if (on)
        QVERIFY2(std::abs(*angle - degrees) < 0.001, qPrintable(QString::number(*angle)));
}

// The horn is 10 long around the centre (50, 50). As y grows downwards on screen, pointing up
// means a smaller y: (50, 40).
void TestCardDrawing::hornTip_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QPointF>("tip");
    QTest::newRow("up") << 128 << QPointF(50, 40);
    QTest::newRow("right") << 255 << QPointF(60, 50);
    QTest::newRow("left") << 1 << QPointF(40, 50);
}

void TestCardDrawing::hornTip()
{
    QFETCH(int, position);
    QFETCH(QPointF, tip);
    const auto end = movaldo::card::hornTip(QPointF(50, 50), 10, position);
    // Stops the test here when there is no tip, before the lines below dereference it.
    QVERIFY(end);
    // Allows for floating-point rounding in the computed tip.
    QVERIFY2((*end - tip).manhattanLength() < 1e-9,
             qPrintable(QStringLiteral("%1, %2").arg(end->x()).arg(end->y())));
    // Position 0 means the servo is off, so there must be no horn at all.
    QVERIFY(!movaldo::card::hornTip(QPointF(50, 50), 10, 0));
}

// Each smallest radius is a lower bound and not an exact size, so the layout may change as long as
// the servos do not get smaller than this.
void TestCardDrawing::layout_data()
{
    QTest::addColumn<QSizeF>("area");
    QTest::addColumn<int>("inUse"); // bit c: card c drawn whole
    QTest::addColumn<bool>("texts");
    QTest::addColumn<double>("smallestRadius");
    QTest::newRow("the window's first size, all eight") << QSizeF(570, 230) << 0xFF << false << 6.0;
    QTest::newRow("tall and narrow") << QSizeF(200, 600) << 0xFF << false << 4.0;
    QTest::newRow("wide") << QSizeF(1600, 300) << 0xFF << true << 9.0;
    QTest::newRow("tiny") << QSizeF(40, 30) << 0xFF << false << 0.1;
    // The cards in use take the room; their positions fit beside the bodies.
    QTest::newRow("one card in use") << QSizeF(570, 230) << 0x01 << true << 30.0;
    // 0x05 has bits 0 and 2 set, so cards 0 and 2 are in use and card 1 between them is not. That
    // also tests the order of cards that are not neighbours.
    QTest::newRow("two cards in use") << QSizeF(570, 230) << 0x05 << true << 18.0;
    // With no bit set, every card is expected whole, as if all were in use.
    QTest::newRow("none in use: all drawn") << QSizeF(570, 230) << 0x00 << true << 6.0;
}

// Checks rules that any good layout must meet, such as containment, no overlap and reading order,
// and not exact coordinates. One body can therefore serve areas from 40 × 30 to 1600 × 300.
void TestCardDrawing::layout()
{
    QFETCH(QSizeF, area);
    QFETCH(int, inUse);
    QFETCH(bool, texts);
    QFETCH(double, smallestRadius);
    CardsInUse used{};
    for (int c = 0; c < kCards; ++c)
        used[c] = (inUse >> c) & 1;
    // Rows without texts pass a default room; the checks below then require that no values are
    // shown.
    const ServoTextRoom room = texts ? ServoTextRoom{20, 15} : ServoTextRoom{};
    CardsInUse named{};
    // Only card 0 is given names, so the same run covers cards with and without room for them.
    named[0] = true;
    const CardLayout layout = cardLayout(area, used, room, named);
    const QRectF whole(QPointF(0, 0), area);
    QVERIFY2(layout.radius >= smallestRadius, qPrintable(QString::number(layout.radius)));
    for (int c = 0; c < kCards; ++c) {
        const QRectF card = layout.cards[c];
        QVERIFY(whole.contains(card));
        QVERIFY(card.contains(layout.titles[c]));
        // A card is drawn whole when it is in use, or when none is.
        QCOMPARE(layout.whole[c], inUse == 0 || used[c]);
        // No two cards overlap; those in use are in reading order.
        for (int d = 0; d < c; ++d) {
            QVERIFY(!card.intersects(layout.cards[d]));
            // With d < c, the later card must be lower or further to the right. Small tiles are
            // left out, since they follow the cards in use whatever their number.
            if (layout.whole[c] && layout.whole[d])
                QVERIFY(card.top() > layout.cards[d].top() || card.left() > layout.cards[d].left());
        }
        // The servo checks below apply to whole cards only, so a tile ends its turn here.
        if (!layout.whole[c]) {
            // A card not in use is a tile along the foot, smaller than any card in use.
            QVERIFY(card.height() < 30);
            continue;
        }
        for (int s = 0; s < kServos; ++s) {
            // The body is the square around the servo's circle, with sides of twice the radius.
            const QPointF centre = layout.centres[c][s];
            // The whole servo, its position and its name stay on its card, under the title.
            const QRectF body(centre - QPointF(layout.radius, layout.radius),
                              QSizeF(2 * layout.radius, 2 * layout.radius));
            QVERIFY(card.contains(body));
            QVERIFY(body.top() >= layout.titles[c].bottom());
            if (layout.showsValues) {
                QVERIFY(card.contains(layout.values[c][s]));
                QVERIFY(layout.values[c][s].left() > body.right());
            }
            // An empty rectangle means that this servo has no place for a name, so there is
            // nothing to check.
            if (!layout.names[c][s].isEmpty()) {
                QVERIFY(card.contains(layout.names[c][s]));
                QVERIFY(layout.names[c][s].top() >= body.bottom());
            }
            for (int t = 0; t < s; ++t) {
                const QPointF d = centre - layout.centres[c][t];
                // Centres at least two radii apart mean that the circles may touch but not
                // overlap.
                QVERIFY(std::hypot(d.x(), d.y()) >= 2 * layout.radius);
                QVERIFY(!layout.values[c][s].intersects(layout.values[c][t]));
            }
        }
        // Values may appear only if the caller gave them room and the radius is at least 9.
        if (layout.showsValues)
            QVERIFY(texts && layout.radius >= 9);
        // When some cards but not all are in use, the space gained must be enough to show the
        // values. With all or none in use there is no such promise.
        if (texts && inUse != 0 && inUse != 0xFF)
            QVERIFY(layout.showsValues);
        // Servos 0..3 on the first row, 4..7 under them.
        QVERIFY(layout.centres[c][1].x() > layout.centres[c][0].x());
        QVERIFY(layout.centres[c][4].y() > layout.centres[c][0].y());
        QCOMPARE(layout.centres[c][4].x(), layout.centres[c][0].x());
    }
}

// Covers the three outcomes of a frame, with position 0 as a separate case because it reads as a
// word.
void TestCardDrawing::frameText_data()
{
    QTest::addColumn<QList<int>>("bytes");
    QTest::addColumn<FrameEffect>("effect");
    QTest::addColumn<QString>("text");
    QTest::newRow("position") << QList<int>{255, 2, 5, 200} << FrameEffect::Applied
                              << "carte 2, servo 5 → 200";
    QTest::newRow("off") << QList<int>{255, 2, 5, 0} << FrameEffect::Applied
                         << "carte 2, servo 5 → désactivé";
    QTest::newRow("no such card") << QList<int>{255, 9, 0, 80} << FrameEffect::NoSuchCard
                                  << "carte 9 : aucune carte";
    QTest::newRow("no such servo") << QList<int>{255, 0, 8, 80} << FrameEffect::NoSuchServo
                                   << "carte 0, servo 8 : aucun servo";
}

void TestCardDrawing::frameText()
{
    QFETCH(QList<int>, bytes);
    QFETCH(FrameEffect, effect);
    QFETCH(QString, text);
    // The table holds plain ints, so they are narrowed to the bytes of a frame here; the bytes
    // text is then checked against the original ints.
    std::array<std::uint8_t, 4> frame{};
    for (int i = 0; i < 4; ++i)
        frame[i] = std::uint8_t(bytes[i]);
    QCOMPARE(movaldo::card::frameText(frame, effect), text);
    QCOMPARE(
        bytesText(frame),
        QStringLiteral("%1, %2, %3, %4").arg(bytes[0]).arg(bytes[1]).arg(bytes[2]).arg(bytes[3]));
}

namespace {

// The effect is left at its default; tests that need a frame without a card or servo set it
// afterwards.
ReceivedFrame received(int card, int servo, int position, Time arrival)
{
    ReceivedFrame frame;
    frame.bytes = {255, std::uint8_t(card), std::uint8_t(servo), std::uint8_t(position)};
    frame.arrival = arrival;
    return frame;
}

} // namespace

void TestCardDrawing::logPausesClearsAndTrims()
{
    FrameLog log;
    QVERIFY(log.append(received(0, 1, 100, 5s)));
    QVERIFY(log.append(received(0, 2, 100, 5s + 16'666'666ns)));
    // Times count from the first frame logged.
    QCOMPARE(log.rows().front().sinceFirst, Time(0));
    QCOMPARE(timeText(log.rows().back().sinceFirst), QStringLiteral("16,7"));
    // Paused, frames are counted; resuming marks the gap with one row where they began.
    QVERIFY(!log.setPaused(true));
    QVERIFY(!log.append(received(0, 3, 100, 6s)));
    QVERIFY(!log.append(received(0, 3, 110, 6500ms)));
    QCOMPARE(log.rows().size(), 2u);
    QVERIFY(log.setPaused(false));
    QCOMPARE(log.rows().size(), 3u);
    // The first missed frame came at 6 s and the zero is 5 s, so the gap stands at 1 s, whatever
    // the time of the second.
    QCOMPARE(log.rows().back().sinceFirst, 1s);
    QCOMPARE(rowText(log.rows().back()), QStringLiteral("pause : 2 trames non enregistrées"));
    QVERIFY(!log.setPaused(true));
    QVERIFY(!log.setPaused(false)); // nothing came: no gap
    QVERIFY(log.append(received(0, 4, 100, 7s)));
    QCOMPARE(log.rows().back().sinceFirst, 2s);
    // Four rows stand here: two frames, the gap and the frame at 7 s. Trimming to 3 removes one,
    // and servo 2 becomes the first.
    QCOMPARE(log.trimTo(3), 1);
    QCOMPARE(log.rows().front().bytes[2], 2);
    // After a clear the next frame is the new first.
    log.clear();
    QVERIFY(log.rows().empty());
    QVERIFY(log.append(received(1, 1, 1, 9s)));
    QCOMPARE(log.rows().front().sinceFirst, Time(0));
    // RUN: a mark, then the times count from it; paused, the mark waits for the resume.
    log.markRun(10s);
    QVERIFY(log.rows().back().runStart);
    QVERIFY(log.append(received(1, 1, 2, 10s + 16'666'666ns)));
    QCOMPARE(timeText(log.rows().back().sinceFirst), QStringLiteral("16,7"));
    log.setPaused(true);
    QVERIFY(!log.append(received(1, 1, 3, 15s)));
    // RUN during a pause closes the gap of the frame missed at 15 s, which is 5 s after the RUN at
    // 10 s, and moves the zero to 20 s. The frame at 21 s then opens a new gap at 1 s.
    log.markRun(20s);
    // Still three rows: the gap and the mark are held and not yet in the log.
    QCOMPARE(log.rows().size(), 3u);
    QVERIFY(!log.append(received(1, 1, 3, 21s)));
    // The frame before RUN, the mark, the frame after it: times never go back without a mark.
    QCOMPARE(log.setPaused(false), 3);
    QCOMPARE(log.rows().size(), 6u);
    QCOMPARE(log.rows()[3].sinceFirst, 5s);
    QCOMPARE(log.rows()[3].missed, 1);
    QVERIFY(log.rows()[4].runStart);
    QCOMPARE(log.rows().back().sinceFirst, 1s);
}

// Compares the whole output byte for byte, so the header, the separators, the decimal comma and
// the line ends are all fixed by it.
void TestCardDrawing::csv()
{
    FrameLog log;
    log.append(received(2, 5, 200, 1s));
    log.append(received(2, 5, 0, 1s + 16'666'666ns));
    ReceivedFrame stray = received(9, 0, 80, 1s + 33'333'333ns);
    stray.effect = FrameEffect::NoSuchCard;
    log.append(stray);
    // A byte-order mark, then the rows.
    const QByteArray bom("\xEF\xBB\xBF");
    QCOMPARE(csvText(log),
             bom + QStringLiteral("temps (ms);octet 1;octet 2;octet 3;octet 4;trame\r\n"
                                  "0,000;255;2;5;200;carte 2, servo 5 → 200\r\n"
                                  "16,667;255;2;5;0;carte 2, servo 5 → désactivé\r\n"
                                  "33,333;255;9;0;80;carte 9 : aucune carte\r\n")
                       .toUtf8());
    // An empty log still gives the header line.
    QCOMPARE(csvText(FrameLog()), bom + "temps (ms);octet 1;octet 2;octet 3;octet 4;trame\r\n");
}

// A SON line of the run: a row at its time from RUN, no bytes; paused, it waits in its place.
void TestCardDrawing::soundRows()
{
    FrameLog log;
    log.markRun(10s);
    // Same instant as RUN, so its time is 0; it must still come after the mark.
    log.markSound(10s, QStringLiteral("crâne qui parle.wav"));
    QVERIFY(log.append(received(0, 1, 100, 10s + 16'666'666ns)));
    // An empty file name is a sound row that stops the sound, not a missing one.
    log.markSound(11s, QString());
    QCOMPARE(log.rows().size(), 4u);
    QCOMPARE(log.rows()[1].sinceFirst, Time(0));
    QCOMPARE(rowText(log.rows()[1]), QStringLiteral("SON : crâne qui parle.wav"));
    QCOMPARE(rowText(log.rows()[3]), QStringLiteral("SON : arrêt du son"));
    QCOMPARE(timeText(log.rows()[3].sinceFirst), QStringLiteral("1000,0"));
    log.setPaused(true);
    QVERIFY(!log.append(received(0, 1, 110, 12s)));
    log.markSound(13s, QStringLiteral("porte.wav"));
    QVERIFY(!log.append(received(0, 1, 120, 14s)));
    QCOMPARE(log.rows().size(), 4u);
    // The frame missed before it, the SON, the frame missed after it.
    QCOMPARE(log.setPaused(false), 3);
    QCOMPARE(rowText(log.rows()[5]), QStringLiteral("SON : porte.wav"));
    QCOMPARE(log.rows()[5].sinceFirst, 3s);
    QCOMPARE(log.rows()[6].missed, 1);
    const QByteArray csv = csvText(log);
    // Five semicolons in a row: one after the time and one after each of the four empty byte
    // fields.
    QVERIFY(csv.contains(QStringLiteral("0,000;;;;;SON : crâne qui parle.wav\r\n").toUtf8()));
    QVERIFY(csv.contains(QStringLiteral("1000,000;;;;;SON : arrêt du son\r\n").toUtf8()));
}

void TestCardDrawing::namedFrames_data()
{
    QTest::addColumn<int>("card");
    QTest::addColumn<int>("servo");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("effect");
    QTest::addColumn<QString>("row");
    QTest::newRow("named servo") << 0 << 5 << 200 << int(FrameEffect::Applied)
                                 << QStringLiteral("mâchoire (0·5) → 200");
    QTest::newRow("named servo off")
        << 0 << 5 << 0 << int(FrameEffect::Applied) << QStringLiteral("mâchoire (0·5) → désactivé");
    // Names belong to a card and servo pair, so servo 5 of card 1 does not take the name given to
    // servo 5 of card 0.
    QTest::newRow("same servo of another card")
        << 1 << 5 << 200 << int(FrameEffect::Applied) << QStringLiteral("carte 1, servo 5 → 200");
    // A profile with an empty name counts as unnamed, so the row falls back to card and servo
    // numbers.
    QTest::newRow("servo with limits only")
        << 0 << 6 << 90 << int(FrameEffect::Applied) << QStringLiteral("carte 0, servo 6 → 90");
    // A frame that reached no servo moved nothing named.
    QTest::newRow("no such servo") << 0 << 5 << 90 << int(FrameEffect::NoSuchServo)
                                   << QStringLiteral("carte 0, servo 5 : aucun servo");
}

namespace {

// Gives servo 5 of card 0 a name without limits, and servo 6 limits without a name, so that each
// can be tested alone.
movaldo::common::ServoTable jawAndLimit()
{
    movaldo::common::ServoTable table;
    table.setProfile(0, 5, {QStringLiteral("mâchoire"), std::nullopt, std::nullopt});
    table.setProfile(0, 6, {QString(), 10, 200});
    return table;
}

} // namespace

// Checks each row with the names and again with an empty table, where both forms of the row text
// must agree.
void TestCardDrawing::namedFrames()
{
    QFETCH(int, card);
    QFETCH(int, servo);
    QFETCH(int, position);
    QFETCH(int, effect);
    QFETCH(QString, row);
    ReceivedFrame frame = received(card, servo, position, 1s);
    frame.effect = FrameEffect(effect);
    FrameLog log;
    log.append(frame);
    QCOMPARE(rowText(log.rows().front(), jawAndLimit()), row);
    // Without names the row reads as it always has.
    QCOMPARE(rowText(log.rows().front(), movaldo::common::ServoTable()),
             rowText(log.rows().front()));
}

void TestCardDrawing::csvWithNames()
{
    FrameLog log;
    log.append(received(0, 5, 200, 1s));
    log.append(received(0, 6, 90, 2s));
    log.markRun(3s);
    movaldo::common::ServoTable table = jawAndLimit();
    // Replaces the nameless profile of servo 6 with a name holding both characters that call for
    // quoting.
    table.setProfile(0, 6, {QStringLiteral("porte; \"arrière\""), 10, 200});
    const QByteArray bom("\xEF\xBB\xBF");
    // The name has a column of its own; a ";" or a quote in it is quoted.
    QCOMPARE(csvText(log, table),
             bom + QStringLiteral("temps (ms);octet 1;octet 2;octet 3;octet 4;trame;nom\r\n"
                                  "0,000;255;0;5;200;carte 0, servo 5 → 200;mâchoire → 200\r\n"
                                  "1000,000;255;0;6;90;carte 0, servo 6 → 90;"
                                  "\"porte; \"\"arrière\"\" → 90\"\r\n"
                                  "0,000;;;;;RUN : les temps repartent de 0;\r\n")
                       .toUtf8());
    // Limits alone add no column.
    movaldo::common::ServoTable limits;
    limits.setProfile(0, 6, {QString(), 10, 200});
    // Identical bytes are expected: without any name, neither the header nor the rows gain a
    // field.
    QCOMPARE(csvText(log, limits), csvText(log));
}

// The share is busy time gained over time elapsed, between the oldest reading kept and the newest.
// Half busy is 200 / 400 = 0.5.
void TestCardDrawing::lineLoad_data()
{
    QTest::addColumn<Readings>("readings");
    QTest::addColumn<double>("share");
    QTest::newRow("no reading") << Readings{} << 0.0;
    // One reading has no earlier one to compare with, so the share is 0 although the line had been
    // busy.
    QTest::newRow("one reading") << Readings{{100, 50}} << 0.0;
    QTest::newRow("idle") << Readings{{0, 0}, {500, 0}} << 0.0;
    QTest::newRow("saturated") << Readings{{0, 0}, {100, 100}, {200, 200}} << 1.0;
    QTest::newRow("half busy") << Readings{{0, 0}, {400, 200}} << 0.5;
    // By 2100 ms the reading at 0 has been dropped. From 1000 to 2100 ms the busy time stays at
    // 1000, so the share is 0 / 1100 = 0.
    QTest::newRow("only the last second counts")
        << Readings{{0, 0}, {1000, 1000}, {2000, 1000}, {2100, 1000}} << 0.0;
    // At 1500 ms the window starts exactly at the reading of 500 ms, so the one at 0 goes. The
    // share is 1000 / 1000 = 1; with the old reading kept it would be 1000 / 1500.
    QTest::newRow("the window starts at the reading before it")
        << Readings{{0, 0}, {500, 0}, {1500, 1000}} << 1.0;
}

void TestCardDrawing::lineLoad()
{
    QFETCH(Readings, readings);
    QFETCH(double, share);
    LineLoad load;
    // Readings go in by increasing time, since the load drops old ones relative to the newest.
    for (const auto& [at, busy] : readings)
        load.sample(std::chrono::milliseconds(at), std::chrono::milliseconds(busy));
    QCOMPARE(load.share(), share);
}

// Runs with a core application only, so the tests need no display.
QTEST_GUILESS_MAIN(TestCardDrawing)
#include "tst_carddrawing.moc"
