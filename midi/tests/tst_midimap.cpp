// SPDX-License-Identifier: GPL-3.0-or-later
// The MIDI map: values and sections of the settings file read and refused, writes that keep
// the rest of the file, a control's value as a position within the servo's limits, and what
// a control change does while a servo learns and after.
#include "midi/midirouter.h"
#include "midi/midisettings.h"
#include "storage/moduleini.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace movaldo::midi;
using movaldo::common::ServoProfile;
using movaldo::common::ServoTable;

namespace {

// Exercises the MIDI map from settings text to servo movement. Most tests are tables: a _data
// function fills rows and the function of the same name fetches one row per run, with channels
// written as the user counts them and 0 standing for a refusal or for no control. Settings files
// are built byte for byte in a temporary directory and compared the same way after a write. The
// last test drives the router by hand and plays the caller's part, storing in the map what the
// router reports as learnt.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opens without text translation, so the line ends a row gives reach the disk unchanged. An
// existing file is emptied first, and a short write counts as a failure.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// "c0s5=1,7 c1s0=16,127" for a map.
QString mapText(const MidiMap& map)
{
    // Servos come out in the order controls() walks them, so a row's expected map must list them
    // in that order.
    QStringList out;
    for (const auto& [servo, control] : map.controls())
        out << QStringLiteral("c%1s%2=%3")
                   .arg(servo.first)
                   .arg(servo.second)
                   .arg(midiValue(control));
    return out.join(u' ');
}

} // namespace

class TestMidiMap : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void value_data();
    void value();
    void section_data();
    void section();
    void write_data();
    void write();
    void writeKeepsAnUnreadableFile();
    void position_data();
    void position();
    void learnThenMove();
};

void TestMidiMap::value_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("channel"); // as the user counts them; 0: refused
    QTest::addColumn<int>("controller");
    QTest::newRow("plain") << "1,7" << 1 << 7;
    QTest::newRow("highest") << "16,127" << 16 << 127;
    QTest::newRow("blanks and zeros") << " 02 , 007 " << 2 << 7;
    QTest::newRow("controller 0") << "3,0" << 3 << 0;
    QTest::newRow("channel 0") << "0,7" << 0 << 0;
    QTest::newRow("channel 17") << "17,7" << 0 << 0;
    QTest::newRow("controller 128") << "1,128" << 0 << 0;
    // Twenty digits are too many even for a 64-bit integer: the field must be refused, not wrapped
    // to a number that happens to fit.
    QTest::newRow("long digits") << "1,99999999999999999999" << 0 << 0;
    QTest::newRow("one field") << "7" << 0 << 0;
    QTest::newRow("three fields") << "1,7,2" << 0 << 0;
    QTest::newRow("sign") << "+1,7" << 0 << 0;
    QTest::newRow("negative") << "1,-7" << 0 << 0;
    QTest::newRow("empty") << "" << 0 << 0;
    // A digit in Unicode's eyes but not in ASCII; only 0 to 9 may be accepted.
    QTest::newRow("arabic digits") << "١,7" << 0 << 0;
}

void TestMidiMap::value()
{
    QFETCH(QString, value);
    QFETCH(int, channel);
    QFETCH(int, controller);
    const auto control = parseMidiValue(value);
    if (channel == 0) {
        QVERIFY(!control);
        return;
    }
    QVERIFY(control);
    // The row counts channels from 1 and the control from 0: " 02 , 007 " gives channel 1,
    // controller 7.
    QCOMPARE(control->channel, channel - 1);
    QCOMPARE(control->controller, controller);
    // Written out and parsed again, the control must be the same, even when the row's text had
    // blanks or leading zeros.
    QCOMPARE(parseMidiValue(midiValue(*control)), control);
}

void TestMidiMap::section_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("map");        // as mapText writes it
    QTest::addColumn<QStringList>("faults"); // the start of each
    // The second key is in capitals with blanks around its equals sign, and must still count as
    // c1s0.
    QTest::newRow("two servos")
        << "[servos]\r\nc0s5=20,230,mâchoire\r\n[midi]\r\nc0s5=1,7\r\nC1S0 = 16,127\r\n"
        << "c0s5=1,7 c1s0=16,127" << QStringList();
    QTest::newRow("no section") << "[son]\r\nlatence=20\r\n"
                                << "" << QStringList();
    // Cards run from 0 to 7, so c8s0 names none. The good line after the two refused ones must
    // still count.
    QTest::newRow("not a servo") << "[midi]\r\nc8s0=1,7\r\nvolume=1,7\r\nc0s1=1,8\r\n"
                                 << "c0s1=1,8"
                                 << QStringList{"[midi] c8s0 : ne désigne aucun servo",
                                                "[midi] volume : ne désigne aucun servo"};
    QTest::newRow("bad value, never guessed")
        << "[midi]\r\nc0s0=1;7\r\nc0s1=0,7\r\nc0s2=\r\nc0s3=2,3\r\n"
        << "c0s3=2,3"
        << QStringList{"[midi] c0s0 : « 1;7 » n'est pas « canal,commande »",
                       "[midi] c0s1 : « 0,7 » n'est pas", "[midi] c0s2 : la valeur vide n'est pas"};
    QTest::newRow("servo twice: the first counts")
        << "[midi]\r\nc0s0=1,7\r\nc0s0=1,8\r\n"
        << "c0s0=1,7" << QStringList{"[midi] c0s0 : le servo a déjà sa ligne plus haut"};
    QTest::newRow("control twice: the first counts")
        << "[midi]\r\nc0s0=1,7\r\nc2s3=1,7\r\n"
        << "c0s0=1,7"
        << QStringList{"[midi] c2s3 : la commande 1,7 mène déjà le servo 0 de la carte 0"};
    // The second header differs only in case, so it repeats the section: c0s1 below it is left
    // out, with a single fault for the whole repeat.
    QTest::newRow("section twice")
        << "[midi]\nc0s0=1,7\n[MIDI]\nc0s1=1,8\n"
        << "c0s0=1,7" << QStringList{"la section [midi] revient plus bas"};
}

void TestMidiMap::section()
{
    QFETCH(QString, text);
    QFETCH(QString, map);
    QFETCH(QStringList, faults);
    const MidiMapRead read = midiMapOfText(text);
    QCOMPARE(mapText(read.map), map);
    // Must come before the loop: a mismatch returns from the test here, so the loop never indexes
    // past the faults that were read.
    QCOMPARE(read.faults.size(), faults.size());
    for (int i = 0; i < faults.size(); ++i)
        QVERIFY2(read.faults[i].startsWith(faults[i]), qPrintable(read.faults[i]));
}

void TestMidiMap::write_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("card");
    QTest::addColumn<int>("servo");
    QTest::addColumn<int>("channel"); // 0: forget
    QTest::addColumn<int>("controller");
    QTest::addColumn<QByteArray>("after");
    // Mixes both kinds of line end, so a write that made them uniform would show in the byte
    // comparison.
    const QByteArray others = "[recent]\r\nrecent1=C:\\a.txt\r\n[servos]\nc0s0=10,20,x\n";
    QTest::newRow("new section at the end")
        << others << 0 << 5 << 1 << 7 << others + "[midi]\r\nc0s5=1,7\r\n";
    // The file uses bare \n, and the rewritten line must keep it while the section after it stays
    // put.
    QTest::newRow("replaced in place, ends kept")
        << QByteArray("[midi]\nc0s5=1,7\n[son]\nlatence=3\n") << 0 << 5 << 2 << 9
        << QByteArray("[midi]\nc0s5=2,9\n[son]\nlatence=3\n");
    // Control 1,7 drove c1s1. That line goes, and c0s5, which had no line, gets one at the end of
    // the section, after c2s2.
    QTest::newRow("the control leaves its earlier servo")
        << QByteArray("[midi]\r\nc1s1=1,7\r\nc2s2=1,8\r\n") << 0 << 5 << 1 << 7
        << QByteArray("[midi]\r\nc2s2=1,8\r\nc0s5=1,7\r\n");
    // c1s1's second line does not count: c1s1 keeps its control when 1,8 goes to c0s5.
    QTest::newRow("a refused line does not take its servo's control away")
        << QByteArray("[midi]\r\nc1s1=1,7\r\nc1s1=1,8\r\n") << 0 << 5 << 1 << 8
        << QByteArray("[midi]\r\nc1s1=1,7\r\nc1s1=1,8\r\nc0s5=1,8\r\n");
    // The first line is rewritten where it stands; the later one, the same servo in capitals, is
    // removed.
    QTest::newRow("the servo's later lines go")
        << QByteArray("[midi]\r\nc0s5=1,7\r\nC0S5=1,9\r\n") << 0 << 5 << 3 << 3
        << QByteArray("[midi]\r\nc0s5=3,3\r\n");
    QTest::newRow("forgotten") << QByteArray("[midi]\r\nc0s5=1,7\r\nc0s6=1,8\r\n") << 0 << 5 << 0
                               << 0 << QByteArray("[midi]\r\nc0s6=1,8\r\n");
    // No empty [midi] section may be added, and the write still reports success.
    QTest::newRow("forgetting what is not there changes nothing")
        << others << 3 << 3 << 0 << 0 << others;
}

void TestMidiMap::write()
{
    QFETCH(QByteArray, before);
    QFETCH(int, card);
    QFETCH(int, servo);
    QFETCH(int, channel);
    QFETCH(int, controller);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Zaruz.ini"));
    QVERIFY(writeBytes(file, before));
    // Stays empty when the row's channel is 0, which asks the write to forget the servo's control.
    std::optional<MidiControl> control;
    if (channel > 0)
        control = MidiControl{channel - 1, controller};
    QVERIFY(writeMidiControl(file, card, servo, control));
    QCOMPARE(fileBytes(file), after);
    // Reading back applies the rules for refused lines too. With c1s1=1,7, c1s1=1,8 and c0s5=1,8,
    // the second line is refused because c1s1 already has one, so 1,8 is still free for c0s5.
    QCOMPARE(readMidiMap(file).map.control(card, servo), control);
}

// A file that cannot be read is never replaced by one holding only the new control.
void TestMidiMap::writeKeepsAnUnreadableFile()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Zaruz.ini"));
    QByteArray big = "[midi]\r\nc0s5=1,7\r\n";
    // The padding alone is as long as the limit, so the 18 bytes before it carry the file past it.
    // Those bytes are a valid entry, which shows that the size is what stops the reading.
    big += QByteArray(int(movaldo::storage::kMaxSettingsBytes), '\n');
    QVERIFY(writeBytes(file, big));
    const MidiMapRead read = readMidiMap(file);
    QVERIFY(read.map.isEmpty());
    QCOMPARE(read.unreadable, QStringLiteral("fait plus de 4 Mo"));
    QVERIFY(!writeMidiControl(file, 0, 0, MidiControl{0, 7}));
    QCOMPARE(fileBytes(file), big);
}

void TestMidiMap::position_data()
{
    QTest::addColumn<int>("min"); // 0: none
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("position");
    QTest::newRow("no limits, low") << 0 << 0 << 0 << 4;
    QTest::newRow("no limits, high") << 0 << 0 << 127 << 255;
    // Without limits the range is 4 to 255, 251 steps: 4 + 64 * 251 / 127 is 130.49, hence 130.
    QTest::newRow("no limits, middle") << 0 << 0 << 64 << 130;
    QTest::newRow("limits, low") << 40 << 200 << 0 << 40;
    QTest::newRow("limits, high") << 40 << 200 << 127 << 200;
    // One step of 127 over the 160 positions between the limits is 1.26, so 41.
    QTest::newRow("limits, a step") << 40 << 200 << 1 << 41;
    QTest::newRow("minimum only") << 100 << 0 << 127 << 255;
    QTest::newRow("maximum only") << 0 << 100 << 0 << 4;
    QTest::newRow("one position") << 90 << 90 << 127 << 90;
    // Values outside 0 to 127 count as the nearest end instead of carrying the servo past its
    // limit.
    QTest::newRow("value past 127") << 40 << 200 << 300 << 200;
    QTest::newRow("value below 0") << 40 << 200 << -5 << 40;
}

void TestMidiMap::position()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, value);
    QFETCH(int, position);
    ServoProfile profile;
    // A 0 in the row leaves the limit unset, which is not the same as a limit of 0.
    if (min)
        profile.min = min;
    if (max)
        profile.max = max;
    QCOMPARE(midiPosition(profile, value), position);
    // Every value lands within the limits, and a higher value never goes lower.
    int last = 0;
    // Starting last at 0, below the lowest position, lets the first value pass the order check.
    for (int v = 0; v <= kMaxValue; ++v) {
        const int p = midiPosition(profile, v);
        QVERIFY(p >= profile.min.value_or(4) && p <= profile.max.value_or(255) && p >= last);
        last = p;
    }
}

// The next control change after learn() is the servo's; changes of other controls then move
// nothing, the learnt one moves its servo within the servo's limits.
void TestMidiMap::learnThenMove()
{
    MidiMap map;
    map.set(1, 1, MidiControl{0, 7});
    ServoTable servos;
    servos.setProfile(2, 3, ServoProfile{QString(), 50, 150});
    MidiRouter router;
    // Controller 8 is in no entry of the map, so there is nothing to do.
    QVERIFY(std::holds_alternative<std::monostate>(router.route(map, servos, {0, 8, 10})));
    // Servo 1 of card 1 has no profile, so the top value reaches 255.
    QCOMPARE(router.route(map, servos, {0, 7, 127}), MidiAction(MidiMove{1, 1, 255}));

    router.learn(2, 3);
    // This control already drives servo 1 of card 1, but learning comes first: the event is
    // reported as learnt and moves nothing, whatever its value.
    const MidiAction learned = router.route(map, servos, {0, 7, 30});
    QCOMPARE(learned, MidiAction(MidiLearned{2, 3, MidiControl{0, 7}}));
    QVERIFY(!router.learning());
    // The router only reports what it learnt; the new pairing takes effect once the caller puts it
    // in the map.
    map.set(2, 3, MidiControl{0, 7});
    // The control left its earlier servo.
    QVERIFY(!map.control(1, 1));
    QCOMPARE(router.route(map, servos, {0, 7, 0}), MidiAction(MidiMove{2, 3, 50}));
    QCOMPARE(router.route(map, servos, {0, 7, 127}), MidiAction(MidiMove{2, 3, 150}));
    // Learning again gives the servo its new control alone.
    router.learn(2, 3);
    // The result is not needed here: the call serves to end the learning before the map is
    // changed.
    router.route(map, servos, {5, 1, 0});
    map.set(2, 3, MidiControl{5, 1});
    // Control 0,7 was replaced by 5,1 for this servo and had already left servo 1 of card 1, so it
    // drives nothing now.
    QVERIFY(std::holds_alternative<std::monostate>(router.route(map, servos, {0, 7, 0})));
    QCOMPARE(map.controls().size(), std::size_t(1));
    // A stray event outside MIDI's ranges does nothing, even while learning.
    router.learn(0, 0);
    // Channels stop at 15. The event must not use up the learning, which goes on waiting for a
    // real control.
    QVERIFY(std::holds_alternative<std::monostate>(router.route(map, servos, {16, 1, 0})));
    QVERIFY(router.learning());
}

QTEST_GUILESS_MAIN(TestMidiMap)
#include "tst_midimap.moc"
