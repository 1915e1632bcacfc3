// SPDX-License-Identifier: GPL-3.0-or-later
// The recovery file: where it lives, its round trip with the program's name and time, its
// replacement and its removal, and where the slots' locks stand.
#include "storage/filelock.h"
#include "storage/localnames.h"
#include "storage/nativefile.h"
#include "storage/recoveryfile.h"
#include "testing/scopedvariable.h"
#include "testing/testdisk.h"
#include "testing/testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <array>

using namespace movaldo::storage;
namespace testing = movaldo::testing;

Q_DECLARE_METATYPE(KeptWork)
Q_DECLARE_METATYPE(RecoveryRead::Status)
Q_DECLARE_METATYPE(FileLock::State)

namespace {

using movaldo::testing::ScopedVariable;

KeptWork work(const QString& text, const QString& name = QString(),
              const QDateTime& keptAt = QDateTime())
{
    return KeptWork{.text = text, .name = name, .keptAt = keptAt};
}

} // namespace

class TestRecoveryFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void besideTheSettings();
    void roundTrip_data();
    void roundTrip();
    void readBack_data();
    void readBack();
    void replacedThenRemoved();
    void unwritableFolder();
    void sizeKeptAndOffered_data();
    void sizeKeptAndOffered();
    void unreadableFileSetAside_data();
    void unreadableFileSetAside();
    void unreadableFileThatCannotMove();
    void emptyTextIsNotOffered();
    void placesAtASignal();
    void slotsOfWindowsOpenAtOnce();
    void lockPlaces_data();
    void lockPlaces();
    void slotHeldInAnotherPlace();
    void lockStates_data();
    void lockStates();

private:
    QTemporaryDir m_dir;
    QString m_path;
};

void TestRecoveryFile::init()
{
    QVERIFY(m_dir.isValid());
    m_path = recoveryFilePath(m_dir.filePath(QStringLiteral("Zaruz.ini")));
    QFile::remove(m_path);
}

void TestRecoveryFile::besideTheSettings()
{
    QCOMPARE(m_path, m_dir.filePath(QStringLiteral("Zaruz-recuperation.txt")));
    QCOMPARE(recoveryFilePath(QString()), QString());
    QCOMPARE(readRecoveryFile(m_path), std::nullopt);
    QVERIFY(removeRecoveryFile(m_path));
    QCOMPARE(readRecoveryFile(QString()), std::nullopt);
    QVERIFY(!writeRecoveryFile(QString(), work(QStringLiteral("x"))).ok);
}

void TestRecoveryFile::roundTrip_data()
{
    const QDateTime at(QDate(2026, 12, 25), QTime(17, 3, 9, 120), Qt::UTC);
    QTest::addColumn<KeptWork>("kept");
    QTest::newRow("program with its name and time")
        << work("START:\r\n 0  1  128\r\nDELAYMS 100\r\nGOTO START\r\nEND\r\n",
                "/home/u/examples/porte.aut", at);
    // Also what no program file can hold: nothing typed is lost.
    QTest::newRow("any character") << work(QString::fromUtf8("CŒUR € → 𝄞\r\nété\r\n"),
                                           QString::fromUtf8("/tmp/été €.aut"), at);
    QTest::newRow("name that is no UTF-8, with a line end")
        << work("A\r\n", fileNameFromNative("/tmp/caf\xe9\n\n=x.aut"), at);
    QTest::newRow("text like the file's own head")
        << work("Movaldo-recuperation 2\nnom=x\n\nB", "y.aut", at);
    QTest::newRow("lone LF and no final line end") << work("A\nB\r\nC", "c:\\myprog.aut", at);
    QTest::newRow("no name, no time") << work("START:\r\n");
}

void TestRecoveryFile::roundTrip()
{
    QFETCH(KeptWork, kept);
    QVERIFY(writeRecoveryFile(m_path, kept).ok);
    QCOMPARE(readRecoveryFile(m_path), std::optional<KeptWork>(kept));
}

// Bytes of other forms: the file from before names were kept is a text alone, and no bytes
// fail to read.
void TestRecoveryFile::readBack_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<KeptWork>("kept");
    QTest::newRow("text alone") << QByteArray("START:\r\nEND\r\n") << work("START:\r\nEND\r\n");
    QTest::newRow("head without its end") << QByteArray("Movaldo-recuperation 2\nnom=a.aut\n")
                                          << work("Movaldo-recuperation 2\nnom=a.aut\n");
    QTest::newRow("unknown lines and a bad time")
        << QByteArray("Movaldo-recuperation 2\nautre=1\ngarde=hier\nnom=%2Fa.aut\n\nT")
        << work("T", "/a.aut");
    QTest::newRow("empty file") << QByteArray() << work("");
}

void TestRecoveryFile::readBack()
{
    QFETCH(QByteArray, bytes);
    QFETCH(KeptWork, kept);
    QCOMPARE(keptWorkFromBytes(bytes), kept);
}

void TestRecoveryFile::replacedThenRemoved()
{
    QVERIFY(writeRecoveryFile(m_path, work("START:\r\nOLD\r\n")).ok);
    QVERIFY(writeRecoveryFile(m_path, work("START:\r\nNEW\r\n", "new.aut")).ok);
    QCOMPARE(readRecoveryFile(m_path), std::optional(work("START:\r\nNEW\r\n", "new.aut")));
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Zaruz-recuperation.txt")});
    QVERIFY(removeRecoveryFile(m_path));
    QVERIFY(!QFile::exists(m_path));
    QCOMPARE(readRecoveryFile(m_path), std::nullopt);
}

// Each window holds the first free slot; work left in a slot nobody holds can be claimed, the
// slots still held never are.
void TestRecoveryFile::slotsOfWindowsOpenAtOnce()
{
    const QString ini = m_dir.filePath(QStringLiteral("Zaruz.ini"));
    QCOMPARE(recoveryFilePath(ini, 2), m_dir.filePath(QStringLiteral("Zaruz-recuperation-2.txt")));
    QCOMPARE(RecoverySlot::claimFree(QString()), nullptr);
    QCOMPARE(RecoverySlot::claimKept(ini), nullptr);

    auto first = RecoverySlot::claimFree(ini);
    auto second = RecoverySlot::claimFree(ini);
    QVERIFY(first && second);
    QCOMPARE(first->path(), m_path);
    QCOMPARE(second->path(), recoveryFilePath(ini, 2));
    QVERIFY(writeRecoveryFile(first->path(), work("A\r\n")).ok);
    QVERIFY(writeRecoveryFile(second->path(), work("B\r\n")).ok);
    QCOMPARE(RecoverySlot::claimKept(ini), nullptr); // both windows still open

    first.reset(); // the first window ends: its slot and its work are free
    const auto kept = RecoverySlot::claimKept(ini);
    QVERIFY(kept);
    QCOMPARE(kept->path(), m_path);
    QCOMPARE(readRecoveryFile(kept->path()), std::optional(work("A\r\n")));
    // Held by whoever claimed it: the next window takes the third slot.
    const auto third = RecoverySlot::claimFree(ini);
    QVERIFY(third);
    QCOMPARE(third->path(), recoveryFilePath(ini, 3));

    std::vector<std::unique_ptr<RecoverySlot>> more;
    while (auto slot = RecoverySlot::claimFree(ini))
        more.push_back(std::move(slot));
    QCOMPARE(int(more.size()), RecoverySlot::kSlots - 3);
    QFile::remove(recoveryFilePath(ini, 2));
}

// The lock stands in the runtime folder, else the temporary folder, else the settings folder;
// where none takes a file there is no slot.
void TestRecoveryFile::lockPlaces_data()
{
    QTest::addColumn<bool>("runtime");
    QTest::addColumn<bool>("temporary");
    QTest::addColumn<bool>("settings");
    QTest::addColumn<int>("lockedIn"); // 0, 1, 2 as the folders; -1 for no slot
    QTest::newRow("runtime folder") << true << true << true << 0;
    QTest::newRow("temporary folder") << false << true << true << 1;
    QTest::newRow("settings folder") << false << false << true << 2;
    QTest::newRow("no folder") << false << false << false << -1;
}

void TestRecoveryFile::lockPlaces()
{
    QFETCH(bool, runtime);
    QFETCH(bool, temporary);
    QFETCH(bool, settings);
    QFETCH(int, lockedIn);
    std::array<testing::TestDisk, 3> folders;
    const std::array<bool, 3> usable{runtime, temporary, settings};
    for (int i = 0; i < 3; ++i)
        folders[i].setReadOnly(!usable[i]);
    const ScopedVariable xdg("XDG_RUNTIME_DIR", QFile::encodeName(folders[0].path()));
    const ScopedVariable tmp("TMPDIR", QFile::encodeName(folders[1].path()));
    const QString ini = folders[2].filePath(QStringLiteral("Zaruz.ini"));

    const auto slot = RecoverySlot::claimFree(ini);
    QCOMPARE(slot != nullptr, lockedIn >= 0);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(QDir(folders[i].path()).entryList({QStringLiteral("*.lock")}).size(),
                 i == lockedIn ? 1 : 0);
}

// Two windows that do not see the same places still never share a slot: the lock one holds
// in the temporary folder keeps the other, whose runtime folder takes locks, off that slot.
void TestRecoveryFile::slotHeldInAnotherPlace()
{
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    const QString ini = m_dir.filePath(QStringLiteral("Zaruz.ini"));
    std::unique_ptr<RecoverySlot> first;
    {
        const ScopedVariable xdg("XDG_RUNTIME_DIR", "");
        first = RecoverySlot::claimFree(ini);
    }
    const ScopedVariable xdg("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const auto second = RecoverySlot::claimFree(ini);
    QVERIFY(first && second);
    QCOMPARE(first->path(), recoveryFilePath(ini, 1));
    QCOMPARE(second->path(), recoveryFilePath(ini, 2));
}

// What stands at the lock's name decides: a free name is locked, a lock of a running process
// is held, and what no lock file can replace makes the lock unavailable without any wait.
void TestRecoveryFile::lockStates_data()
{
    QTest::addColumn<QString>("there");
    QTest::addColumn<FileLock::State>("state");
    QTest::newRow("nothing") << "" << FileLock::State::Locked;
    QTest::newRow("lock of a running process") << "lock" << FileLock::State::Held;
    QTest::newRow("folder") << "folder" << FileLock::State::Unavailable;
    QTest::newRow("folder that takes no file") << "read-only" << FileLock::State::Unavailable;
}

void TestRecoveryFile::lockStates()
{
    QFETCH(QString, there);
    QFETCH(FileLock::State, state);
    testing::TestDisk disk;
    const QString name = disk.filePath(QStringLiteral("x.lock"));
    std::unique_ptr<FileLock> other;
    if (there == u"lock")
        other = std::make_unique<FileLock>(name, 0, 0);
    if (there == u"folder")
        QVERIFY(QDir().mkdir(name));
    if (there == u"read-only")
        disk.setReadOnly(true);
    // The waits are long: the case that would wait for nothing says so at once.
    const FileLock lock(name, there == u"lock" ? 10 : 60000, 0);
    QCOMPARE(lock.state(), state);
    QCOMPARE(lock.isLocked(), state == FileLock::State::Locked);
    QCOMPARE(FileLock::canStand(name), there != u"folder");
}

void TestRecoveryFile::unwritableFolder()
{
    QVERIFY(testing::writeBytes(m_dir.filePath(QStringLiteral("blocker")), "x"));
    const QString path = recoveryFilePath(m_dir.filePath(QStringLiteral("blocker/Zaruz.ini")));
    const WriteOutcome written = writeRecoveryFile(path, work("START:\r\n"));
    QVERIFY(!written.ok);
    QVERIFY(!written.reason.isEmpty());
    QCOMPARE(readRecoveryFile(path), std::nullopt);
}

// The writer keeps what the reader offers back, to the byte: a text that would pass the bound
// is refused with its reason, and the work kept before stays as it was.
void TestRecoveryFile::sizeKeptAndOffered_data()
{
    QTest::addColumn<qint64>("over"); // bytes beyond the bound, the head included
    QTest::newRow("at the bound") << qint64(0);
    QTest::newRow("one byte over") << qint64(1);
    QTest::newRow("50 MB, once written then replaced by 135 bytes")
        << qint64(50 * 1024 * 1024) - kMaxRecoveryBytes;
}

void TestRecoveryFile::sizeKeptAndOffered()
{
    QFETCH(qint64, over);
    const QDateTime at(QDate(2027, 1, 4), QTime(10, 0), Qt::UTC);
    const KeptWork old = work("START:\r\nOLD\r\n", "old.aut", at);
    QVERIFY(writeRecoveryFile(m_path, old).ok);
    const qsizetype head = recoveryBytes(work("", "big.aut", at)).size();
    const KeptWork big = work(QString(kMaxRecoveryBytes + over - head, u'A'), "big.aut", at);
    const WriteOutcome written = writeRecoveryFile(m_path, big);
    QCOMPARE(written.ok, over <= 0);
    if (written.ok) {
        QCOMPARE(QFileInfo(m_path).size(), kMaxRecoveryBytes);
        QVERIFY(readRecoveryFile(m_path) == std::optional(big));
        return;
    }
    QCOMPARE(written.reason, QStringLiteral("Le programme est trop grand pour être gardé (plus de "
                                            "16 Mo) : enregistrez-le."));
    QCOMPARE(readRecoveryFile(m_path), std::optional(old));
}

// A file the reader cannot take (written larger by an earlier version, a folder in its place)
// is moved aside when its slot is claimed, said, and never written over.
void TestRecoveryFile::unreadableFileSetAside_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("reason");
    QTest::newRow("50 MB") << "large"
                           << "il dépasse 16 Mo";
    QTest::newRow("a folder") << "folder"
                              << "ce n'est pas un fichier ordinaire";
}

void TestRecoveryFile::unreadableFileSetAside()
{
    QFETCH(QString, what);
    QFETCH(QString, reason);
    const QString ini = m_dir.filePath(QStringLiteral("Zaruz.ini"));
    if (what == u"large") {
        QFile big(m_path);
        QVERIFY(big.open(QIODevice::WriteOnly));
        QVERIFY(big.resize(50 * 1024 * 1024)); // sparse: costs no disk
    } else {
        QVERIFY(QDir().mkdir(m_path));
    }
    QCOMPARE(readRecovery(m_path).status, RecoveryRead::Status::Unreadable);
    QCOMPARE(readRecovery(m_path).reason, reason);
    {
        const auto slot = RecoverySlot::claimFree(ini);
        QVERIFY(slot);
        QCOMPARE(slot->path(), m_path);
        QCOMPARE(slot->kept(), std::nullopt);
        QCOMPARE(slot->setAside().size(), 1);
        const SetAsideFile aside = slot->setAside().first();
        QCOMPARE(aside.from, m_path);
        QCOMPARE(aside.reason, reason);
        QVERIFY2(QFileInfo(aside.to).fileName().startsWith(
                     QStringLiteral("Zaruz-recuperation-illisible-")),
                 qPrintable(aside.to));
        QVERIFY(aside.to.endsWith(QStringLiteral(".txt")));
        QVERIFY(writeRecoveryFile(slot->path(), work("START:\r\n")).ok);
        if (what == u"large")
            QCOMPARE(QFileInfo(aside.to).size(), 50 * 1024 * 1024);
        else
            QVERIFY(QFileInfo(aside.to).isDir());
        QVERIFY(QFile::remove(aside.to) || QDir(aside.to).removeRecursively());
    }
}

// Where it cannot be moved (a folder made read-only), the slot is left to it: the window
// takes the next one.
void TestRecoveryFile::unreadableFileThatCannotMove()
{
    testing::TestDisk disk;
    const QString ini = disk.filePath(QStringLiteral("Zaruz.ini"));
    const QString path = recoveryFilePath(ini);
    {
        QFile big(path);
        QVERIFY(big.open(QIODevice::WriteOnly));
        QVERIFY(big.resize(kMaxRecoveryBytes + 1));
    }
    disk.setReadOnly(true);
    const auto slot = RecoverySlot::claimFree(ini);
    QVERIFY(slot);
    QCOMPARE(slot->path(), recoveryFilePath(ini, 2));
    QVERIFY(slot->setAside().isEmpty());
    QCOMPARE(QFileInfo(path).size(), kMaxRecoveryBytes + 1);
}

// An empty text, with or without its head, is nothing to offer: its file goes, and the next
// slot's work is the one offered.
void TestRecoveryFile::emptyTextIsNotOffered()
{
    const QString ini = m_dir.filePath(QStringLiteral("Zaruz.ini"));
    const QDateTime at(QDate(2027, 1, 4), QTime(10, 0), Qt::UTC);
    QVERIFY(writeRecoveryFile(m_path, work("", "vide.aut", at)).ok);
    QCOMPARE(readRecovery(m_path).status, RecoveryRead::Status::Empty);
    QCOMPARE(readRecoveryFile(m_path), std::nullopt);
    QVERIFY(testing::writeBytes(recoveryFilePath(ini, 2), ""));
    QVERIFY(writeRecoveryFile(recoveryFilePath(ini, 3), work("C\r\n", "c.aut", at)).ok);
    const auto kept = RecoverySlot::claimKept(ini);
    QVERIFY(kept);
    QCOMPARE(kept->path(), recoveryFilePath(ini, 3));
    QCOMPARE(kept->kept(), std::optional(work("C\r\n", "c.aut", at)));
    QVERIFY(!QFileInfo::exists(m_path));
    QVERIFY(!QFileInfo::exists(recoveryFilePath(ini, 2)));
    QVERIFY(kept->removeKept());
}

// At a signal the work may go to the temporary folder: there it is the user's alone, never
// written through a link, and the slot's next claim offers the newest of its places.
void TestRecoveryFile::placesAtASignal()
{
    testing::TestDisk temporary;
    const ScopedVariable tmp("TMPDIR", QFile::encodeName(temporary.path()));
    const ScopedVariable xdg("XDG_RUNTIME_DIR", "");
    const QString ini = m_dir.filePath(QStringLiteral("Zaruz.ini"));
    const QDateTime at(QDate(2027, 1, 4), QTime(10, 0), Qt::UTC);
    const KeptWork older = work("START:\r\nA\r\n", "a.aut", at);
    const KeptWork newer = work("START:\r\nAB\r\n", "a.aut", at.addSecs(3));
    QString fallback;
    {
        const auto slot = RecoverySlot::claimFree(ini);
        QVERIFY(slot);
        QCOMPARE(slot->fallbackPaths().size(), 1);
        fallback = slot->fallbackPaths().first();
        QCOMPARE(QFileInfo(fallback).absolutePath(),
                 QFileInfo(temporary.path()).absoluteFilePath());
        QVERIFY(writeRecoveryFile(slot->path(), older).ok);
        QVERIFY(writeRecoveryFile(fallback, newer, true).ok);
        QCOMPARE(QFileInfo(fallback).permissions() &
                     ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                 QFileDevice::Permissions());
    }
    {
        const auto again = RecoverySlot::claimFree(ini);
        QVERIFY(again);
        QCOMPARE(again->kept(), std::optional(newer));
    }
    QVERIFY(removeEntry(m_path));
    {
        const auto kept = RecoverySlot::claimKept(ini); // only the temporary folder's
        QVERIFY(kept);
        QCOMPARE(kept->kept(), std::optional(newer));
        QVERIFY(kept->removeKept());
        QVERIFY(!QFileInfo::exists(fallback));
    }
    // A link planted at that name is not followed.
    const QString victim = m_dir.filePath(QStringLiteral("victime.txt"));
    QVERIFY(testing::writeBytes(victim, "intact"));
    QVERIFY(QFile::link(victim, fallback));
    QVERIFY(!writeRecoveryFile(fallback, newer, true).ok);
    QCOMPARE(testing::readBytes(victim), QByteArray("intact"));
    QCOMPARE(readRecovery(fallback, true).status, RecoveryRead::Status::None);
}

QTEST_GUILESS_MAIN(TestRecoveryFile)
#include "tst_recoveryfile.moc"
