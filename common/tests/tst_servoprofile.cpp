// SPDX-License-Identifier: GPL-3.0-or-later
// A servo's limits applied to a position: brought to the nearest limit, 0 never touched.
#include "common/servoprofile.h"

#include <QTest>

using namespace movaldo::common;

// Checks the clamping of a position and the table that holds the profiles. The limited rows build
// a profile from two numbers and call limitedPosition alone. The table slot is one sequence on a
// single ServoTable, so each check depends on the calls before it.
class TestServoProfile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void limited_data();
    void limited();
    void table();
};

void TestServoProfile::limited_data()
{
    QTest::addColumn<int>("min"); // 0: none
    QTest::addColumn<int>("max"); // 0: none
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("limited");
    QTest::newRow("no limits") << 0 << 0 << 255 << 255;
    QTest::newRow("inside") << 20 << 230 << 100 << 100;
    QTest::newRow("on the maximum") << 20 << 230 << 230 << 230;
    QTest::newRow("past the maximum") << 20 << 230 << 255 << 230;
    QTest::newRow("below the minimum") << 20 << 230 << 4 << 20;
    QTest::newRow("off is never limited") << 20 << 230 << 0 << 0;
    // With no minimum set, a low position passes; the missing limit must not act as a bound.
    QTest::newRow("only a maximum, low position") << 0 << 230 << 4 << 4;
    QTest::newRow("only a minimum, high position") << 20 << 0 << 255 << 255;
    QTest::newRow("only a minimum, low position") << 20 << 0 << 5 << 20;
    QTest::newRow("minimum equals maximum") << 128 << 128 << 255 << 128;
}

void TestServoProfile::limited()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, position);
    ServoProfile profile;
    // Zero can stand for "none" in the rows because a real limit is at least 4.
    if (min)
        profile.min = min;
    if (max)
        profile.max = max;
    // QTEST compares the result with the row's "limited" column, so that column needs no QFETCH.
    QTEST(limitedPosition(profile, position), "limited");
}

void TestServoProfile::table()
{
    ServoTable table;
    QVERIFY(table.isEmpty());
    table.setProfile(0, 5, ServoProfile{QStringLiteral("mâchoire"), std::nullopt, 230});
    // Cards run from 0 to 7, so this call must leave the table at one entry.
    table.setProfile(8, 0, ServoProfile{QStringLiteral("hors"), 10, 20}); // no card 8
    QCOMPARE(table.profiles().size(), std::size_t(1));
    QCOMPARE(table.name(0, 5), QStringLiteral("mâchoire"));
    QCOMPARE(table.limited(0, 5, 255), 230);
    QCOMPARE(table.limited(0, 4, 255), 255); // another servo of the same card
    QCOMPARE(table.limited(1, 5, 255), 255); // the same servo of another card
    QVERIFY(table.hasLimits());
    // The name keeps the entry in the table, yet without limits it no longer counts for
    // hasLimits().
    table.setProfile(0, 5, ServoProfile{QStringLiteral("mâchoire"), {}, {}});
    QVERIFY(!table.hasLimits());
    // An empty profile removes the entry, which brings the table back to its initial state.
    table.setProfile(0, 5, ServoProfile{});
    QVERIFY(table.isEmpty());
}

QTEST_GUILESS_MAIN(TestServoProfile)
#include "tst_servoprofile.moc"
