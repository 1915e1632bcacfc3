// SPDX-License-Identifier: GPL-3.0-or-later
// The servos' section of the settings file: values read and refused, and writes that keep the
// rest of the file as it was.
#include "storage/moduleini.h"
#include "storage/servosettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace movaldo::storage;
using movaldo::common::ServoProfile;

// Tests the servo settings at three levels: one "min,max,name" value, a whole settings text, and a
// file on disk. The value test parses a string and writes the result back. The section test builds
// a table from a text. The write test changes profiles in a temporary file and compares its bytes.
// Each test builds its own input, so none depends on another having run first.
class TestServoSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void value_data();
    void value();
    void section();
    void write();
};

void TestServoSettings::value_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("read");
    // 0 is free to mean "no limit" because a real limit that low is refused: 3 already fails
    // below.
    QTest::addColumn<int>("min"); // 0: none
    QTest::addColumn<int>("max"); // 0: none
    QTest::addColumn<QString>("name");
    QTest::newRow("all three") << "20,230,mâchoire" << true << 20 << 230 << "mâchoire";
    QTest::newRow("name only") << ",,porte" << true << 0 << 0 << "porte";
    QTest::newRow("maximum only") << ",230," << true << 0 << 230 << "";
    // Only the first two commas separate fields; the rest belong to the name. 4 and 255 are also
    // the lowest and highest limits accepted, next to the refused 3 and 256.
    QTest::newRow("commas in the name") << "4,255,a, b,c" << true << 4 << 255 << "a, b,c";
    QTest::newRow("blanks around limits") << " 20 , 30 ,x" << true << 20 << 30 << "x";
    QTest::newRow("equal limits") << "100,100," << true << 100 << 100 << "";
    // Both limits are good here, but the second comma is required even when the name is empty, as
    // in "100,100,".
    QTest::newRow("two fields") << "20,230" << false << 0 << 0 << "";
    QTest::newRow("minimum above maximum") << "231,230,x" << false << 0 << 0 << "";
    QTest::newRow("limit below 4") << "3,,x" << false << 0 << 0 << "";
    QTest::newRow("limit above 255") << ",256,x" << false << 0 << 0 << "";
    QTest::newRow("limit not a number") << "vingt,,x" << false << 0 << 0 << "";
    // QString::toInt() takes a leading plus, so this row would fail if the parser relied on it
    // alone.
    QTest::newRow("signed limit") << "+20,,x" << false << 0 << 0 << "";
}

void TestServoSettings::value()
{
    QFETCH(QString, value);
    QFETCH(bool, read);
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(QString, name);
    const auto profile = parseServoValue(value);
    QCOMPARE(profile.has_value(), read);
    // A refused value holds no profile, and the lines below dereference it.
    if (!read)
        return;
    QCOMPARE(profile->min.value_or(0), min);
    QCOMPARE(profile->max.value_or(0), max);
    QCOMPARE(profile->name, name);
    // Written back, it reads as the same profile.
    QCOMPARE(parseServoValue(servoValue(*profile)), profile);
}

void TestServoSettings::section()
{
    // Section and key names match in either case, and the first "c0s5" wins over the second. c8s0
    // is out of range, and c1s2, the commented line and the key under [autre] don't count either,
    // which leaves two profiles.
    const QString text =
        QStringLiteral("[recent]\r\nrecent1=\r\n[Servos]\r\nC0S5 = 20,230,mâchoire\r\n"
                       "c0s5=4,5,second\r\nc8s0=4,5,hors\r\nc1s2=bad\r\n"
                       "; c2s2=4,5,comment\r\nc7s7=,,dernier\r\n"
                       "[autre]\r\nc3s3=4,5,ailleurs\r\n");
    const auto table = servoTableOfText(text);
    QCOMPARE(table.profiles().size(), std::size_t(2));
    QCOMPARE(table.profile(0, 5), (ServoProfile{QStringLiteral("mâchoire"), 20, 230}));
    QCOMPARE(table.profile(7, 7), (ServoProfile{QStringLiteral("dernier"), {}, {}}));
    QVERIFY(servoTableOfText(QStringLiteral("[recent]\r\nrecent1=\r\n")).isEmpty());
}

void TestServoSettings::write()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Zaruz.ini"));
    // The blank before the line end, the backslash and the bare \n must come through the writes
    // byte for byte.
    const QByteArray before = "[recent]\r\nrecent1=C:\\a b.txt \r\n[COM]\ncom=COM2\r\n";
    {
        // The inner scope closes f, so its bytes are on disk before the first profile is written.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    QVERIFY(writeServoProfile(file, 0, 5, ServoProfile{QStringLiteral("mâchoire"), {}, 230}));
    QVERIFY(writeServoProfile(file, 2, 7, ServoProfile{{}, 10, {}}));
    // Replaces the value where it stands: c0s5 still comes before c2s7 and appears once.
    QVERIFY(writeServoProfile(file, 0, 5, ServoProfile{QStringLiteral("mâchoire"), 20, 230}));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray after = f.readAll();
    f.close();
    // The literal is split after \xa2 because a hex escape would swallow the "c" of "choire" as
    // another digit.
    QCOMPARE(after, before + "[servos]\r\nc0s5=20,230,m\xc3\xa2"
                             "choire\r\nc2s7=10,,\r\n");
    QCOMPARE(readServoTable(file).profile(0, 5),
             (ServoProfile{QStringLiteral("mâchoire"), 20, 230}));
    // An empty profile removes its key and leaves the rest.
    QVERIFY(writeServoProfile(file, 0, 5, ServoProfile{}));
    QCOMPARE(readServoTable(file).profiles().size(), std::size_t(1));
    QCOMPARE(ReadIniKey(file, QStringLiteral("servos"), QStringLiteral("c0s5")), QString());
    // Nothing set writes nothing: no file is created for it.
    const QString none = dir.filePath(QStringLiteral("none.ini"));
    QVERIFY(writeServoProfile(none, 1, 1, ServoProfile{}));
    QVERIFY(!QFile::exists(none));
}

QTEST_GUILESS_MAIN(TestServoSettings)
#include "tst_servosettings.moc"
