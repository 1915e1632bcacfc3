// SPDX-License-Identifier: GPL-3.0-or-later
// LeadingNumber, its 16-bit use and the number-text rule.
#include "common/leadingnumber.h"
#include "common/numbertext.h"

#include <cmath>
#include <QTest>

using namespace movaldo::common;

// Checks the reading of a number from text, its rounding to 16 bits and the writing of numbers as
// text. The reads rows compare the double from LeadingNumber directly, and the int16 rows send
// text through leadingInt16, so they cover parsing and rounding together. numberTextRule needs no
// table and calls the text functions itself.
class TestLeadingNumber : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reads_data();
    void reads();
    void int16_data();
    void int16();
    void numberTextRule();
};

void TestLeadingNumber::reads_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("hex") << "&H1F" << 31.0;
    QTest::newRow("hex lower") << "&hff" << 255.0;
    QTest::newRow("octal") << "&O17" << 15.0;
    // The 8 is no octal digit, so only "17" is read: 1 * 8 + 7 = 15.
    QTest::newRow("octal stops at 8") << "&O178" << 15.0;
    QTest::newRow("blanks inside") << " 1 2 3" << 123.0;
    QTest::newRow("tab and LF inside") << "\t1\n2" << 12.0;
    // Unlike tab and line feed, a carriage return ends the number, so the 2 is not reached.
    QTest::newRow("CR is no blank") << "1\r2" << 1.0;
    QTest::newRow("exponent") << "1.5E1" << 15.0;
    // D marks an exponent just as E does: 2 * 10^2 = 200.
    QTest::newRow("exponent D") << "2D2" << 200.0;
    QTest::newRow("negative") << "-3" << -3.0;
    QTest::newRow("plus") << "+7x" << 7.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("letters") << "abc" << 0.0;
    QTest::newRow("stops at letter") << "12abc" << 12.0;
    QTest::newRow("fraction") << "2.5" << 2.5;
    QTest::newRow("leading point") << ".5" << 0.5;
    QTest::newRow("lone sign") << "-" << 0.0;
    QTest::newRow("comma is no point") << "1,5" << 1.0;
    // An E without digits after it is dropped, and the number before it stands.
    QTest::newRow("dangling exponent") << "3E" << 3.0;
    QTest::newRow("beyond 16 bits") << "40000" << 40000.0;
    QTest::newRow("servo columns") << " 2" << 2.0;
    // An exponent far below the range of a double must give 0, not an error or an overflowed
    // exponent.
    QTest::newRow("negative exponent huge") << "5E-9999999" << 0.0;
    QTest::newRow("non-ascii") << QStringLiteral("1é2") << 1.0;
    QTest::newRow("blank after sign") << "- 3" << -3.0;
    // Blanks vanish before the point as well, so the two columns join into "20.5".
    QTest::newRow("digits then point") << " 2 0.5" << 20.5;
    QTest::newRow("digits then exponent") << "7e2" << 700.0;
    QTest::newRow("twenty digits") << "12345678901234567890" << 12345678901234567890.0;
    // 2^53 + 1 lies halfway between two doubles and goes to the even one, 2^53.
    QTest::newRow("past 2^53 rounds") << "9007199254740993" << 9007199254740992.0;
}

void TestLeadingNumber::reads()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(LeadingNumber(text), value);
}

void TestLeadingNumber::int16_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fits");
    QTest::addColumn<int>("value");
    QTest::newRow("2.5 to even") << "2.5" << true << 2;
    QTest::newRow("3.5 to even") << "3.5" << true << 4;
    QTest::newRow("-2.5 to even") << "-2.5" << true << -2;
    QTest::newRow("2.6") << "2.6" << true << 3;
    QTest::newRow("max") << "32767" << true << 32767;
    QTest::newRow("min") << "-32768" << true << -32768;
    QTest::newRow("beyond max") << "32768" << false << 0;
    // The halfway case goes to the even neighbour 32768, which is one past the largest value, so
    // rounding must come before the range check.
    QTest::newRow("halfway past max") << "32767.5" << false << 0;
    QTest::newRow("beyond min") << "-32769" << false << 0;
    // The text reads as infinity, which must be refused rather than converted.
    QTest::newRow("huge exponent") << "1E400" << false << 0;
    QTest::newRow("huge hex") << "&HFFFFFFFFFFFFFFFFFFFFFFFF" << false << 0;
}

void TestLeadingNumber::int16()
{
    QFETCH(QString, text);
    QFETCH(bool, fits);
    QFETCH(int, value);
    const auto result = leadingInt16(text);
    QCOMPARE(result.has_value(), fits);
    // Rows that do not fit carry 0 only to fill the column; there is no result to compare it with.
    if (fits)
        QCOMPARE(int(*result), value);
}

void TestLeadingNumber::numberTextRule()
{
    QCOMPARE(numberText(0), QStringLiteral(" 0"));
    QCOMPARE(numberText(130), QStringLiteral(" 130"));
    QCOMPARE(numberText(-3), QStringLiteral("-3"));
    QCOMPARE(plainNumberText(200), QStringLiteral("200"));
    // French counts: the singular below 2.
    const QString one = QStringLiteral("octet"), many = QStringLiteral("octets");
    // Zero takes the singular in French, unlike in English.
    QCOMPARE(countText(0, one, many), QStringLiteral("0 octet"));
    QCOMPARE(countText(1, one, many), QStringLiteral("1 octet"));
    QCOMPARE(countText(2, one, many), QStringLiteral("2 octets"));
}

QTEST_GUILESS_MAIN(TestLeadingNumber)
#include "tst_leadingnumber.moc"
