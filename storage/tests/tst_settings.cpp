// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up loader, the stored port value, the recent-list update, the port device map and
// the sound's latency.
#include "storage/localnames.h"
#include "storage/moduleini.h"
#include "storage/portmap.h"
#include "storage/recentlist.h"
#include "storage/settings.h"
#include "storage/soundlatency.h"
#include "testing/testfiles.h"

#include <filesystem>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace movaldo::storage;
namespace testing = movaldo::testing;

using Slots = std::array<QString, 4>;
// Runs each storage function against real files in a temporary folder and compares the file's
// exact bytes or the values read back. The tests share the folder and the path m_file, and init
// deletes that file before each run, so a test that needs one writes it itself or lets
// LoadSettings create it. Two orders of the recent list meet here: LoadSettings returns it in key
// order, oldest name first, while updateRecent and recordRecentName take and return slots with the
// newest first.
Q_DECLARE_METATYPE(Slots)

class TestSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row. A slot ending
    // in _data fills the table for the test of the same name.
    void init();
    void startWithoutFile();
    void startWithoutFolder();
    void fileThatCannotBeCreated_data();
    void fileThatCannotBeCreated();
    void load_data();
    void load();
    void comNumber_data();
    void comNumber();
    void clickCreatesComAfterRecent();
    void update_data();
    void update();
    void writesInOrder();
    void knownNameWritesNothing();
    void portDevice();
    void soundLatency_data();
    void soundLatency();
    void pathInConfigFolder();
    void saveKeepsKeyNamedInAFolder();
    void twoWritersKeepBothNames();
    void unwritableFileUpdatesMemoryOnly();

private:
    // One folder serves the whole run. Whatever a test creates beside m_file is still there for
    // the tests and rows after it.
    QTemporaryDir m_dir;
    QString m_file;
};

// Removes only Zaruz.ini, and the result of the removal is ignored since the file is often not
// there yet.
void TestSettings::init()
{
    QVERIFY(m_dir.isValid());
    m_file = m_dir.filePath(QStringLiteral("Zaruz.ini"));
    QFile::remove(m_file);
}

// Pins the exact skeleton of a new file: four empty keys with CRLF ends and no [COM] section, so
// the port reads as empty.
void TestSettings::startWithoutFile()
{
    const LoadedSettings s = LoadSettings(m_file);
    QVERIFY(s.created);
    QVERIFY(s.keepable);
    QCOMPARE(testing::readBytes(m_file),
             QByteArray("[recent]\r\nrecent1=\r\nrecent2=\r\nrecent3=\r\nrecent4=\r\n"));
    // The inner parentheses keep the commas between the braces from being taken as further
    // arguments of the macro. Other comparisons with a braced list need them too.
    QCOMPARE(s.recent, (Slots{"", "", "", ""}));
    QCOMPARE(s.port, QString());
}

// Neither "new" nor "new/config" exists beforehand, so the loader has to make the missing parent
// folders before it can create the file.
void TestSettings::startWithoutFolder()
{
    const QString file = m_dir.filePath("new/config/Zaruz.ini");
    const LoadedSettings s = LoadSettings(file);
    QVERIFY(s.created);
    QVERIFY(QFile::exists(file));
}

void TestSettings::fileThatCannotBeCreated_data()
{
    QTest::addColumn<QString>("file");
    // Cases that hold even for root, who may write anywhere else.
    QTest::newRow("folder is a plain file") << "blocker/Zaruz.ini";
    QTest::newRow("settings file is a directory") << "dir.ini";
    // No write can take the lock: given up at once, not after waiting at each write.
    QTest::newRow("lock is a directory") << "locked/Zaruz.ini";
}

// All three obstacles are set up for every row. That works on the second and third row because
// mkpath also succeeds when the folder is already there.
void TestSettings::fileThatCannotBeCreated()
{
    QFETCH(QString, file);
    QVERIFY(testing::writeBytes(m_dir.filePath("blocker"), "x"));
    QVERIFY(QDir(m_dir.path()).mkpath("dir.ini"));
    // The lock's path is the settings file's name with ".lock" added. A directory of that name
    // keeps the lock from being taken although the folder itself can be written.
    QVERIFY(QDir(m_dir.path()).mkpath("locked/Zaruz.ini.lock"));
    // A failed creation still yields usable defaults, four empty names and no port. The keepable
    // flag is what tells the caller that later writes will fail as well.
    const LoadedSettings s = LoadSettings(m_dir.filePath(file));
    QVERIFY(!s.created);
    QVERIFY(!s.keepable);
    QCOMPARE(s.recent, (Slots{"", "", "", ""}));
    QCOMPARE(s.port, QString());
    QVERIFY(!WriteIniKey(m_dir.filePath(file), "COM", "com", QStringLiteral("COM1")));
}

void TestSettings::load_data()
{
    QTest::addColumn<QByteArray>("file");
    // Slots can be a column type because it is declared as a metatype. The alias is needed there,
    // since the comma in std::array<QString, 4> would split the macro's argument.
    QTest::addColumn<Slots>("recent");
    QTest::addColumn<QString>("port");
    QTest::newRow("names in key order and port")
        << QByteArray("[recent]\r\nrecent1=a\r\nrecent2=b\r\nrecent3=c\r\nrecent4=d\r\n"
                      "[COM]\r\ncom=COM3\r\n")
        << Slots{"a", "b", "c", "d"} << "COM3";
    // The loader doesn't judge the port: "com3" comes back unchanged here, and comNumber later
    // finds no number in it.
    QTest::newRow("port in lower case is read as it is")
        << QByteArray("[recent]\r\n[COM]\r\ncom=com3\r\n") << Slots{"", "", "", ""} << "com3";
    // Blanks after = belong to the name and are kept, unlike those around the latency value, where
    // " 250 " reads as 250.
    QTest::newRow("blank after =")
        << QByteArray("[recent]\r\nrecent1= a.aut\r\n") << Slots{" a.aut", "", "", ""} << "";
    // A key's name inside another key's value must not count as that key. Searching the text for
    // "recent2" would stop inside recent1's path and return the wrong name.
    QTest::newRow("name holding recent2")
        << QByteArray("[recent]\r\nrecent1=/p/recent2.aut\r\nrecent2=b\r\n")
        << Slots{"/p/recent2.aut", "b", "", ""} << "";
    QTest::newRow("folder named recent2")
        << QByteArray("[recent]\r\nrecent1=/home/jo/recent2/show.aut\r\nrecent2=/b.aut\r\n"
                      "recent3=\r\nrecent4=\r\n")
        << Slots{"/home/jo/recent2/show.aut", "/b.aut", "", ""} << "";
    QTest::newRow("no recent anywhere")
        << QByteArray("[COM]\r\ncom=COM1\r\n") << Slots{"", "", "", ""} << "COM1";
    // The recent keys are found beyond their own section: recent4 under [old] still fills the
    // fourth slot.
    QTest::newRow("recent4 in a later section")
        << QByteArray("[recent]\r\nrecent1=a\r\nrecent2=b\r\nrecent3=c\r\n[old]\r\n"
                      "recent4=z\r\n")
        << Slots{"a", "b", "c", "z"} << "";
    // A file without any known key counts as existing, so it isn't replaced by the empty skeleton.
    // The byte comparison in load() checks this for the other rows too.
    QTest::newRow("existing file is not written")
        << QByteArray("garbage\n") << Slots{"", "", "", ""} << "";
}

void TestSettings::load()
{
    QFETCH(QByteArray, file);
    QFETCH(Slots, recent);
    QFETCH(QString, port);
    QVERIFY(testing::writeBytes(m_file, file));
    const LoadedSettings s = LoadSettings(m_file);
    QVERIFY(!s.created);
    QCOMPARE(s.recent, recent);
    QCOMPARE(s.port, port);
    QCOMPARE(testing::readBytes(m_file), file);
}

void TestSettings::comNumber_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("number"); // 0: none
    QTest::newRow("COM1") << "COM1" << 1;
    QTest::newRow("COM3") << "COM3" << 3;
    QTest::newRow("COM4") << "COM4" << 4;
    // Matching is exact: upper case, a digit from 1 to 4 and nothing after it. "com3", "COM5" and
    // "COM2 " all give no number.
    QTest::newRow("com3") << "com3" << 0;
    QTest::newRow("COM5") << "COM5" << 0;
    QTest::newRow("COM0") << "COM0" << 0;
    QTest::newRow("COM2 with blank") << "COM2 " << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestSettings::comNumber()
{
    QFETCH(QString, value);
    QFETCH(int, number);
    // The qualified name is needed because inside the class a plain comNumber would mean this test
    // slot. The same holds for portDevice further down.
    QCOMPARE(movaldo::storage::comNumber(value).value_or(0), number);
    // Only a valid value can make the round trip through comValue, for instance "COM3" to 3 and
    // back to "COM3".
    if (number)
        QCOMPARE(comValue(number), std::optional<QString>(value));
}

// The skeleton has no [COM] section, so the first port written must add it at the end and leave
// the recent keys as they were.
void TestSettings::clickCreatesComAfterRecent()
{
    LoadSettings(m_file);
    QVERIFY(WriteIniKey(m_file, "COM", "com", comValue(2)));
    QCOMPARE(testing::readBytes(m_file),
             QByteArray("[recent]\r\nrecent1=\r\nrecent2=\r\nrecent3=\r\n"
                        "recent4=\r\n[COM]\r\ncom=COM2\r\n"));
    QCOMPARE(LoadSettings(m_file).port, QStringLiteral("COM2"));
}

// Slots run from newest to oldest and items the other way, padded with empty strings in front.
// When nothing changes, items stays empty.
void TestSettings::update_data()
{
    QTest::addColumn<Slots>("before");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<Slots>("after");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("first name into empty slots")
        << Slots{"", "", "", ""} << "a" << true << Slots{"a", "", "", ""}
        << QStringList{"", "", "", "a"};
    QTest::newRow("fourth name fills the list")
        << Slots{"c", "b", "a", ""} << "d" << true << Slots{"d", "c", "b", "a"}
        << QStringList{"a", "b", "c", "d"};
    // With d, c, b, a held, "e" goes into slot 0, the others move down by one and "a" falls out.
    // The items then read b, c, d, e.
    QTest::newRow("fifth name drops slot 3")
        << Slots{"d", "c", "b", "a"} << "e" << true << Slots{"e", "d", "c", "b"}
        << QStringList{"b", "c", "d", "e"};
    // A known name isn't moved to the front; the order stays as it was.
    QTest::newRow("known name ends early")
        << Slots{"d", "c", "b", "a"} << "b" << false << Slots{"d", "c", "b", "a"} << QStringList{};
    QTest::newRow("case-different name is new")
        << Slots{"a.aut", "", "", ""} << "A.AUT" << true << Slots{"A.AUT", "a.aut", "", ""}
        << QStringList{"", "", "a.aut", "A.AUT"};
    // Empty slots take part in the comparison, so an empty name counts as known while a slot is
    // free and never enters this list.
    QTest::newRow("empty name matches an empty slot")
        << Slots{"a", "", "", ""} << "" << false << Slots{"a", "", "", ""} << QStringList{};
}

void TestSettings::update()
{
    QFETCH(Slots, before);
    QFETCH(QString, name);
    QFETCH(bool, changed);
    QFETCH(Slots, after);
    QFETCH(QStringList, items);
    const RecentUpdate u = updateRecent(before, name, 0);
    QCOMPARE(u.changed, changed);
    QCOMPARE(u.slots, after);
    QCOMPARE(u.items, items);
}

void TestSettings::writesInOrder()
{
    LoadSettings(m_file);
    QVERIFY(WriteIniKey(m_file, "COM", "com", QStringLiteral("COM1")));
    RecentUpdate u = updateRecent(Slots{"", "", "", ""}, "p.aut", 0);
    // Four writes for the recent keys and one for the port, which is there even when the port
    // number is 0.
    QCOMPARE(u.writes.size(), size_t(5));
    QVERIFY(applyIniWrites(m_file, u.writes));
    // No port chosen removes the stored one.
    QCOMPARE(testing::readBytes(m_file),
             QByteArray("[recent]\r\nrecent1=\r\nrecent2=\r\nrecent3=\r\n"
                        "recent4=p.aut\r\n[COM]\r\n"));
    // Passing on u.slots moves p.aut to the second slot, which is stored as recent3, while q.aut
    // becomes recent4. Port 4 brings back the com key that the first update removed.
    u = updateRecent(u.slots, "q.aut", 4);
    QVERIFY(applyIniWrites(m_file, u.writes));
    const LoadedSettings s = LoadSettings(m_file);
    QCOMPARE(s.recent, (Slots{"", "", "p.aut", "q.aut"}));
    QCOMPARE(s.port, QStringLiteral("COM4"));
}

// The port is only written along with a new name: port 3 is passed here, yet a known name leaves
// the list of writes empty.
void TestSettings::knownNameWritesNothing()
{
    const RecentUpdate u = updateRecent(Slots{"a", "b", "", ""}, "a", 3);
    QVERIFY(u.writes.empty());
}

void TestSettings::portDevice()
{
    LoadSettings(m_file);
#ifdef Q_OS_WIN
    QCOMPARE(movaldo::storage::portDevice(m_file, 2, "COM2"), QStringLiteral("COM2"));
#else
    // With nothing stored for the port, the third argument comes back as the default.
    QCOMPARE(movaldo::storage::portDevice(m_file, 2, "/dev/ttyS1"), QStringLiteral("/dev/ttyS1"));
    QVERIFY(setPortDevice(m_file, 2, "/dev/ttyUSB0"));
    QCOMPARE(movaldo::storage::portDevice(m_file, 2, "/dev/ttyS1"), QStringLiteral("/dev/ttyUSB0"));
    // The mapping is kept per port, so a device stored for COM2 leaves COM1 on its default.
    QCOMPARE(movaldo::storage::portDevice(m_file, 1, "/dev/ttyS0"), QStringLiteral("/dev/ttyS0"));
    QCOMPARE(ReadIniKey(m_file, "ports", "COM2"), QStringLiteral("/dev/ttyUSB0"));
#endif
}

void TestSettings::pathInConfigFolder()
{
#ifdef Q_OS_WIN
    QCOMPARE(settingsFilePath(), QStringLiteral("C:/Zaruz.ini"));
#else
    qputenv("XDG_CONFIG_HOME", m_dir.path().toUtf8());
    QCOMPARE(settingsFilePath(), m_dir.path() + QStringLiteral("/Zaruz.ini"));
    // A folder whose name is no UTF-8 keeps its bytes.
    const QByteArray latin = QFile::encodeName(m_dir.path()) + "/r\xE9glages";
    // In UTF-8 the byte E9 must be followed by two continuation bytes. Here "g" follows, so the
    // name can't be decoded as UTF-8, and a path passed through plain QString conversion would
    // lose that byte.
    qputenv("XDG_CONFIG_HOME", latin);
    QCOMPARE(nativeFileName(settingsFilePath()), latin + "/Zaruz.ini");
    // The folder doesn't exist yet, so this also covers creating it under its raw name.
    QVERIFY(LoadSettings(settingsFilePath()).created);
    QCOMPARE(ReadIniKey(settingsFilePath(), "recent", "recent4"), QString());
    QVERIFY(WriteIniKey(settingsFilePath(), "COM", "com", QStringLiteral("COM2")));
    QCOMPARE(LoadSettings(settingsFilePath()).port, QStringLiteral("COM2"));
    // QTemporaryDir cannot name it to remove it.
    std::filesystem::remove_all(latin.toStdString());
    // Without XDG_CONFIG_HOME: the home folder's .config.
    qunsetenv("XDG_CONFIG_HOME");
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(m_dir.path()));
    QCOMPARE(settingsFilePath(), m_dir.path() + QStringLiteral("/.config/Zaruz.ini"));
    // The environment belongs to the whole process, so HOME is put back for the tests that follow.
    qputenv("HOME", home);
#endif
}

void TestSettings::saveKeepsKeyNamedInAFolder()
{
    QVERIFY(testing::writeBytes(m_file,
                                "[recent]\r\nrecent1=\r\nrecent2=/home/jo/recent2/show.aut\r\n"
                                "recent3=/home/jo/real.aut\r\nrecent4=/home/jo/last.aut\r\n"));
    const LoadedSettings s = LoadSettings(m_file);
    // Turns the loaded key order into the newest-first order that recordRecentName expects:
    // recent4 goes into slot 0.
    const Slots slots{s.recent[3], s.recent[2], s.recent[1], s.recent[0]};
    // Slot 3 is empty, so no name is lost. The path containing "recent2" moves from recent2 to
    // recent1, where a careless search for the key would hit it first.
    const RecentUpdate u = recordRecentName(m_file, slots, "/home/jo/new.aut", 0);
    QVERIFY(u.stored);
    QCOMPARE(u.items, (QStringList{"/home/jo/recent2/show.aut", "/home/jo/real.aut",
                                   "/home/jo/last.aut", "/home/jo/new.aut"}));
    QCOMPARE(LoadSettings(m_file).recent, (Slots{"/home/jo/recent2/show.aut", "/home/jo/real.aut",
                                                 "/home/jo/last.aut", "/home/jo/new.aut"}));
}

void TestSettings::twoWritersKeepBothNames()
{
    // Two windows start on one file, each with the list it read.
    LoadSettings(m_file);
    Slots first = {"", "", "", ""};
    // Stays empty while the first window writes, so the second one works from a list that is out
    // of date.
    Slots second = first;

    RecentUpdate u = recordRecentName(m_file, first, "/a.aut", 1);
    QVERIFY(u.changed && u.stored);
    first = u.slots;
    // The list passed in knows nothing of /a.aut, yet the result holds it: recordRecentName takes
    // in the names in the file before adding its own.
    u = recordRecentName(m_file, second, "/b.aut", 2);
    QVERIFY(u.changed && u.stored);
    second = u.slots;
    QCOMPARE(second, (Slots{"/b.aut", "/a.aut", "", ""}));
    QCOMPARE(u.items, (QStringList{"", "", "/a.aut", "/b.aut"}));
    QCOMPARE(LoadSettings(m_file).recent, (Slots{"", "", "/a.aut", "/b.aut"}));
    QCOMPARE(LoadSettings(m_file).port, QStringLiteral("COM2"));

    // The first window loads a name it holds: nothing is written, its list follows the file.
    const QByteArray before = testing::readBytes(m_file);
    // Port 1 is passed but the file keeps COM2, as the byte comparison below shows. Unlike
    // updateRecent, this call fills items even when nothing changed, and stored is true because no
    // write failed.
    u = recordRecentName(m_file, first, "/a.aut", 1);
    QVERIFY(!u.changed && u.stored);
    QCOMPARE(u.slots, second);
    QCOMPARE(u.items, (QStringList{"", "", "/a.aut", "/b.aut"}));
    QCOMPARE(testing::readBytes(m_file), before);

    // A name the other window brought in counts as held.
    u = recordRecentName(m_file, first, "/b.aut", 1);
    QVERIFY(!u.changed);
    // The variable first still holds only /a.aut; /b.aut comes from the file and lands between the
    // new name and the old one.
    u = recordRecentName(m_file, first, "/c.aut", 1);
    QCOMPARE(u.slots, (Slots{"/c.aut", "/b.aut", "/a.aut", ""}));
    QCOMPARE(LoadSettings(m_file).recent, (Slots{"", "/a.aut", "/b.aut", "/c.aut"}));
}

// The caller's own list is the base when the file can't be used. The new name still enters it, and
// only stored tells that nothing reached the disk.
void TestSettings::unwritableFileUpdatesMemoryOnly()
{
    QVERIFY(QDir(m_dir.path()).mkpath("dir.ini"));
    const RecentUpdate u =
        recordRecentName(m_dir.filePath("dir.ini"), Slots{"/x.aut", "", "", ""}, "/y.aut", 0);
    QVERIFY(u.changed);
    QVERIFY(!u.stored);
    QCOMPARE(u.slots, (Slots{"/y.aut", "/x.aut", "", ""}));
}

void TestSettings::soundLatency_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<qint64>("ms");
    // The null QByteArray stands for a missing file; an empty but non-null one would create an
    // empty file.
    QTest::newRow("no file") << QByteArray() << qint64(0);
    QTest::newRow("no key") << QByteArray("[son]\r\nautre=5\r\n") << qint64(0);
    // Section and key match in any case, and blanks around the number are ignored.
    QTest::newRow("a Bluetooth speaker") << QByteArray("[SON]\r\nLatence= 250 \r\n") << qint64(250);
    QTest::newRow("ahead") << QByteArray("[son]\r\nlatence=-2000\r\n") << qint64(-2000);
    // A stored value out of range is dropped, not limited: 2001 reads as 0, while -2000 is still
    // accepted.
    QTest::newRow("beyond the range") << QByteArray("[son]\r\nlatence=2001\r\n") << qint64(0);
    QTest::newRow("not a whole number") << QByteArray("[son]\r\nlatence=12,5\r\n") << qint64(0);
}

// Read at RUN: a missing or wrong value is 0; written, it reads back, within its range.
void TestSettings::soundLatency()
{
    QFETCH(QByteArray, file);
    QFETCH(qint64, ms);
    QTemporaryDir dir;
    const QString path = dir.filePath("Zaruz.ini");
    if (!file.isNull()) {
        // The inner block closes the file, which flushes its buffer before readSoundLatency opens
        // the same path.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(file);
    }
    QCOMPARE(readSoundLatency(path), ms);
    // Writing limits the value where reading rejects it. If 5000 were stored as it is, it would
    // read back as 0 and not as the maximum. In the row without a file, this call also has to
    // create it.
    QVERIFY(writeSoundLatency(path, 5000));
    QCOMPARE(readSoundLatency(path), kMaxSoundLatencyMs);
    QVERIFY(writeSoundLatency(path, -35));
    QCOMPARE(readSoundLatency(path), qint64(-35));
}

// Runs on a QCoreApplication, so no display is needed. The .moc include has to follow because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
