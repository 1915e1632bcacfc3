// SPDX-License-Identifier: GPL-3.0-or-later
// A window's place in the settings file: written, read back, and what a damaged value gives.
#include "storage/moduleini.h"
#include "storage/windowplace.h"

#include <QTemporaryDir>
#include <QTest>

using namespace movaldo::storage;

// Stores window rectangles in a settings file and reads them back, checking the stored text too.
// roundTrip() goes through setWindowPlace(), while stored() puts raw text in with WriteIniKey(),
// so that windowPlace() also meets values such as "10,20,large,200". Each test has its own
// temporary folder.
class TestWindowPlace : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTrip();
    void stored_data();
    void stored();
};

void TestWindowPlace::roundTrip()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Zaruz.ini"));
    // The file does not exist yet, which gives no place rather than an error.
    QVERIFY(!windowPlace(file, QStringLiteral("carte")));
    // A negative x is ordinary, for instance on a screen left of the main one, and must keep its
    // sign.
    QVERIFY(setWindowPlace(file, QStringLiteral("carte"), QRect(-20, 40, 600, 450)));
    QCOMPARE(windowPlace(file, QStringLiteral("carte")), QRect(-20, 40, 600, 450));
    QCOMPARE(ReadIniKey(file, QStringLiteral("fenetres"), QStringLiteral("carte")),
             QStringLiteral("-20,40,600,450"));
    // Written again in place, not added twice.
    QVERIFY(setWindowPlace(file, QStringLiteral("carte"), QRect(1, 2, 3, 4)));
    QCOMPARE(windowPlace(file, QStringLiteral("carte")), QRect(1, 2, 3, 4));
}

void TestWindowPlace::stored_data()
{
    QTest::addColumn<QString>("value");
    // A null QRect has width and height 0, which windowPlace() refuses, so it cannot be mistaken
    // for a real place.
    QTest::addColumn<QRect>("place"); // null: none
    QTest::newRow("four numbers") << "10,20,300,200" << QRect(10, 20, 300, 200);
    QTest::newRow("blanks around them") << " 10 , 20 ,300, 200" << QRect(10, 20, 300, 200);
    QTest::newRow("three numbers") << "10,20,300" << QRect();
    QTest::newRow("not a number") << "10,20,large,200" << QRect();
    QTest::newRow("no width") << "10,20,0,200" << QRect();
    // An empty value splits into one empty field, not four.
    QTest::newRow("empty") << "" << QRect();
}

void TestWindowPlace::stored()
{
    QFETCH(QString, value);
    QFETCH(QRect, place);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Zaruz.ini"));
    QVERIFY(WriteIniKey(file, QStringLiteral("fenetres"), QStringLiteral("carte"), value));
    const std::optional<QRect> read = windowPlace(file, QStringLiteral("carte"));
    QCOMPARE(read.has_value(), !place.isNull());
    if (read)
        QCOMPARE(*read, place);
}

QTEST_GUILESS_MAIN(TestWindowPlace)
#include "tst_windowplace.moc"
