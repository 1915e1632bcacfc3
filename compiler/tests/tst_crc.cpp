// SPDX-License-Identifier: GPL-3.0-or-later
// The hex routines: record finishing, hex reading, upper-casing; and the fixed rows' sums.
#include "compiler/crc.h"
#include "compiler/firmware.h"

#include <QTest>

using namespace movaldo::compiler;

// Checks the hex text helpers and the firmware's constant records against tables of expected
// results. Qt Test calls each _data slot first and then runs the slot of the same name once per
// row, with QFETCH reading that row's columns by name. The first three pairs compare literal
// inputs with literal outputs. The last pair takes its rows from the firmware tables and sends
// them back through FinishRecord(), so it relies on the behaviour the first pair pins down. No
// state is shared between rows.
class TestCrc : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void finishRecord_data();
    void finishRecord();
    void hexToInt_data();
    void hexToInt();
    void upperHex_data();
    void upperHex();
    void fixedRecordsCarryTheirOwnChecksum_data();
    void fixedRecordsCarryTheirOwnChecksum();
};

void TestCrc::finishRecord_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("finished");
    // The result has the count digits replaced by the number of data bytes, here 0A for ten, and a
    // checksum that brings the sum of all bytes to a multiple of 256. These bytes add up to 0x227,
    // so the low byte 0x27 needs D9.
    QTest::newRow("servo line and GOTO START") << ":100200008030DF00013012200029"
                                               << ":0A0200008030DF00013012200029D9";
    QTest::newRow("full record keeps count 10") << ":100200008230DF0015301220643010203C30DF00"
                                                << ":100200008230DF0015301220643010203C30DF00D7";
    // The six data bytes with count and address add up to exactly 0x100, so the checksum is 00.
    QTest::newRow("three words give 06") << ":10020000643010200034"
                                         << ":0602000064301020003400";
    QTest::newRow("incoming count is not summed") << ":FF0200008030DF00013012200029"
                                                  << ":0A0200008030DF00013012200029D9";
    QTest::newRow("lower case is upper-cased") << ":100200008030df00013012200029"
                                               << ":0A0200008030DF00013012200029D9";
    // The two stars still take up one data byte, so the count is 02. The sum is 02 + 02 + 28 = 2C,
    // which gives D4.
    QTest::newRow("unpatched placeholder counts as 0") << ":10020000**28"
                                                       << ":02020000**28D4";
    // A single digit left at the end counts as a whole byte of value 1: 01 + 02 + 01 = 04, hence
    // FC. The digit itself is not padded in the text.
    QTest::newRow("odd last piece is one digit") << ":100200001"
                                                 << ":010200001FC";
    QTest::newRow("no data: count 0") << ":100200"
                                      << ":000200FE";
    // Missing fields are not filled in; only the count and the checksum of what is there are
    // written.
    QTest::newRow("shorter than address and type") << ":1002"
                                                   << ":0002FE";
    QTest::newRow("end record") << ":00000001"
                                << ":00000001FF";
    QTest::newRow("sum wraps to checksum 00") << ":10000000FF"
                                              << ":01000000FF00";
    QTest::newRow("mark only") << ":"
                               << ":0000";
    // No mark is added to an empty text, so only count 00 and checksum 00 come back.
    QTest::newRow("empty") << ""
                           << "0000";
}

void TestCrc::finishRecord()
{
    QFETCH(QString, record);
    QFETCH(QString, finished);
    QCOMPARE(FinishRecord(record), finished);
}

void TestCrc::hexToInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("GOTO opcode 28") << "28" << 40;
    QTest::newRow("CALL opcode 20") << "20" << 32;
    QTest::newRow("1F") << "1F" << 31;
    QTest::newRow("lower case") << "1f" << 31;
    QTest::newRow("0X prefix") << "0X1F" << 31;
    // The 0 is read as a digit and the small x then ends the number, hence 0 and not 31.
    QTest::newRow("0x is no prefix") << "0x1F" << 0;
    QTest::newRow("H' prefix and closing quote") << "H'1F'" << 31;
    QTest::newRow("h' is no prefix") << "h'1F'" << 0;
    QTest::newRow("H suffix") << "1FH" << 31;
    QTest::newRow("blank ends it") << "1F 2" << 31;
    QTest::newRow("G ends it after 1") << "1G" << 1;
    QTest::newRow("placeholder") << "**" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("prefix only") << "0X" << 0;
    QTest::newRow("largest positive") << "7FFF" << 32767;
    // The result is a signed 16-bit value, so texts from 8000 to FFFF come out negative.
    QTest::newRow("beyond 7FFF reads signed") << "FFFF" << -1;
    // Only the last four digits, CDEF, survive: 52719 - 65536 = -12817.
    QTest::newRow("long text keeps the low 16 bits") << "123456789ABCDEF" << 0xCDEF - 0x10000;
    QTest::newRow("non-ASCII ends it") << QString::fromUtf8("2é") << 2;
}

void TestCrc::hexToInt()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    // The cast gives both sides the type int, which QCOMPARE needs and which the value column
    // declares.
    QCOMPARE(int(HexToInt(text)), value);
}

void TestCrc::upperHex_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("upper");
    QTest::newRow("record") << ":0a02"
                            << ":0A02";
    // Letters after f are no hex digits and stay as they are, unlike with a general upper-casing.
    QTest::newRow("a to f only") << "abcdefghxyz"
                                 << "ABCDEFghxyz";
    QTest::newRow("upper and digits untouched") << "AF09:*"
                                                << "AF09:*";
    QTest::newRow("accented letters untouched")
        << QString::fromUtf8("éa") << QString::fromUtf8("éA");
    QTest::newRow("empty") << ""
                           << "";
}

void TestCrc::upperHex()
{
    QFETCH(QString, text);
    QFETCH(QString, upper);
    QCOMPARE(UpperHex(text), upper);
}

void TestCrc::fixedRecordsCarryTheirOwnChecksum_data()
{
    QTest::addColumn<QString>("record");
    for (std::size_t i = 0; i < kFirmwareRows.size(); ++i) {
        // The switched row is left out of the loop because it has two forms, both added below
        // through row12(). Labels count from 1 while the index counts from 0.
        if (int(i) != kSwitchedRowIndex)
            QTest::addRow("row %d", int(i) + 1) << QString::fromLatin1(kFirmwareRows[i]);
    }
    QTest::newRow("row 12 Sortie Inversée") << QString::fromLatin1(row12(true));
    QTest::newRow("row 12 other") << QString::fromLatin1(row12(false));
    QTest::newRow("quartz protected") << QString::fromLatin1(configRecord(true, true));
    QTest::newRow("quartz") << QString::fromLatin1(configRecord(true, false));
    QTest::newRow("sans Qz protected") << QString::fromLatin1(configRecord(false, true));
    QTest::newRow("sans Qz") << QString::fromLatin1(configRecord(false, false));
    QTest::newRow("end") << QString::fromLatin1(kEndRecord);
}

// Finishing a fixed record without its checksum gives it back: count and checksum agree.
void TestCrc::fixedRecordsCarryTheirOwnChecksum()
{
    QFETCH(QString, record);
    // The last two digits are the checksum. FinishRecord() also rewrites the count and upper-cases
    // a to f, so a wrong count or a small hex letter in a fixed row fails here too.
    QCOMPARE(FinishRecord(record.chopped(2)), record);
}

QTEST_GUILESS_MAIN(TestCrc)
#include "tst_crc.moc"
