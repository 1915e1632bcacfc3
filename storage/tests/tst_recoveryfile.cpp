// SPDX-License-Identifier: GPL-3.0-or-later
// The recovery file: where it lives, its round trip, its replacement and its removal.
#include "storage/recoveryfile.h"
#include "testing/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace movaldo::storage;
namespace testing = movaldo::testing;

class TestRecoveryFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void besideTheSettings();
    void roundTrip_data();
    void roundTrip();
    void replacedThenRemoved();
    void unwritableFolder();
    void slotsOfWindowsOpenAtOnce();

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
    QVERIFY(!writeRecoveryFile(QString(), QStringLiteral("x")));
}

void TestRecoveryFile::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("program") << "START:\r\n 0  1  128\r\nDELAYMS 100\r\nGOTO START\r\nEND\r\n";
    // Also what no program file can hold: nothing typed is lost.
    QTest::newRow("any character") << QString::fromUtf8("CŒUR € → 𝄞\r\nété\r\n");
    QTest::newRow("lone LF and no final line end") << "A\nB\r\nC";
    QTest::newRow("empty") << "";
}

void TestRecoveryFile::roundTrip()
{
    QFETCH(QString, text);
    QVERIFY(writeRecoveryFile(m_path, text));
    QCOMPARE(readRecoveryFile(m_path), std::optional<QString>(text));
}

void TestRecoveryFile::replacedThenRemoved()
{
    QVERIFY(writeRecoveryFile(m_path, QStringLiteral("START:\r\nOLD\r\n")));
    QVERIFY(writeRecoveryFile(m_path, QStringLiteral("START:\r\nNEW\r\n")));
    QCOMPARE(readRecoveryFile(m_path), std::optional<QString>(QStringLiteral("START:\r\nNEW\r\n")));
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
    QVERIFY(writeRecoveryFile(first->path(), QStringLiteral("A\r\n")));
    QVERIFY(writeRecoveryFile(second->path(), QStringLiteral("B\r\n")));
    QCOMPARE(RecoverySlot::claimKept(ini), nullptr); // both windows still open

    first.reset(); // the first window ends: its slot and its work are free
    const auto kept = RecoverySlot::claimKept(ini);
    QVERIFY(kept);
    QCOMPARE(kept->path(), m_path);
    QCOMPARE(readRecoveryFile(kept->path()), std::optional<QString>(QStringLiteral("A\r\n")));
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

void TestRecoveryFile::unwritableFolder()
{
    QVERIFY(testing::writeBytes(m_dir.filePath(QStringLiteral("blocker")), "x"));
    const QString path = recoveryFilePath(m_dir.filePath(QStringLiteral("blocker/Zaruz.ini")));
    QVERIFY(!writeRecoveryFile(path, QStringLiteral("START:\r\n")));
    QCOMPARE(readRecoveryFile(path), std::nullopt);
}

QTEST_GUILESS_MAIN(TestRecoveryFile)
#include "tst_recoveryfile.moc"
