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

void TestRecoveryFile::unwritableFolder()
{
    QVERIFY(testing::writeBytes(m_dir.filePath(QStringLiteral("blocker")), "x"));
    const QString path = recoveryFilePath(m_dir.filePath(QStringLiteral("blocker/Zaruz.ini")));
    QVERIFY(!writeRecoveryFile(path, QStringLiteral("START:\r\n")));
    QCOMPARE(readRecoveryFile(path), std::nullopt);
}

QTEST_GUILESS_MAIN(TestRecoveryFile)
#include "tst_recoveryfile.moc"
