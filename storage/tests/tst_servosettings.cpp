// SPDX-License-Identifier: GPL-3.0-or-later
// The servos' section of the settings file: values read and refused, and writes that keep the
// rest of the file as it was.
#include "storage/moduleini.h"
#include "storage/servosettings.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace movaldo::storage;
using movaldo::common::ServoProfile;

namespace {

// Checks the servo section at three levels: one value parsed alone, a whole settings text turned
// into a table with its faults, and real files written and read back. The data-driven tests take
// their rows from the slot of the same name ending in _data. Tests that touch the disk use a
// temporary folder of their own and compare the parsed table, the raw bytes or the file size after
// a write. The raw bytes come back empty when the file cannot be opened, so a failed read shows up
// as a mismatch.
QByteArray readWholeBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Qt Test runs the private slots in the order declared. There are no data members, so no test
// depends on what an earlier one left behind.
class TestServoSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void value_data();
    void value();
    void section();
    void write();
    void writerFindsTheReadersLine_data();
    void writerFindsTheReadersLine();
    void writeThatWouldNotReadBack();
    void unreadableFile();
};

// Each row gives a stored text, the limits and name that must apply, and the faults joined as
// value() joins them. 0 can stand for "no limit" because accepted limits run from 4 to 255.
void TestServoSettings::value_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("min"); // what applies; 0: none
    QTest::addColumn<int>("max"); // 0: none
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("faults"); // "" when read as written
    QTest::newRow("all three") << "20,230,mâchoire" << 20 << 230 << "mâchoire"
                               << "";
    QTest::newRow("name only") << ",,porte" << 0 << 0 << "porte"
                               << "";
    QTest::newRow("maximum only") << ",230," << 0 << 230 << ""
                                  << "";
    // Only the first two commas separate fields; everything after them, further commas and the
    // inner blank included, is the name.
    QTest::newRow("commas in the name") << "4,255,a, b,c" << 4 << 255 << "a, b,c"
                                        << "";
    QTest::newRow("blanks around limits") << " 20 , 30 ,x" << 20 << 30 << "x"
                                          << "";
    QTest::newRow("equal limits") << "100,100," << 100 << 100 << ""
                                  << "";
    // Leading zeros do not mean octal: 0020 gives 20, where base 8 would give 16.
    QTest::newRow("leading zeros") << "0020,030,x" << 20 << 30 << "x"
                                   << "";
    // An empty value is no fault, unlike "200" below, which is reported for its missing fields.
    QTest::newRow("empty value") << "" << 0 << 0 << ""
                                 << "";
    // A field that is not valid gives no limit; the others still apply.
    QTest::newRow("minimum above maximum: held between the two")
        << "200,100,œil" << 100 << 200 << "œil"
        << "le minimum 200 dépasse le maximum 100 : le servo est tenu de 100 à 200";
    // 3 is one below the lowest limit, and 256 in the next row is one above the highest. The field
    // beside each still applies.
    QTest::newRow("minimum below 4")
        << "3,100,œil" << 0 << 100 << "œil"
        << "le minimum « 3 » n'est pas un nombre de 4 à 255 : pas de minimum";
    QTest::newRow("maximum above 255")
        << "10,256,œil" << 10 << 0 << "œil"
        << "le maximum « 256 » n'est pas un nombre de 4 à 255 : pas de maximum";
    QTest::newRow("negative minimum")
        << "-1,200,x" << 0 << 200 << "x"
        << "le minimum « -1 » n'est pas un nombre de 4 à 255 : pas de minimum";
    // Hexadecimal, exponent and signed forms are refused even though their values would be in
    // range: 0x10 would be 16, 1e2 would be 100 and +20 would be 20.
    QTest::newRow("hexadecimal maximum")
        << "20,0x10,x" << 20 << 0 << "x"
        << "le maximum « 0x10 » n'est pas un nombre de 4 à 255 : pas de maximum";
    QTest::newRow("exponent minimum")
        << "1e2,,x" << 0 << 0 << "x"
        << "le minimum « 1e2 » n'est pas un nombre de 4 à 255 : pas de minimum";
    QTest::newRow("signed limit")
        << "+20,,x" << 0 << 0 << "x"
        << "le minimum « +20 » n'est pas un nombre de 4 à 255 : pas de minimum";
    QTest::newRow("both limits wrong")
        << "vingt,999,x" << 0 << 0 << "x"
        << "le minimum « vingt » n'est pas un nombre de 4 à 255 : pas de minimum ; le maximum "
           "« 999 » n'est pas un nombre de 4 à 255 : pas de maximum";
    // The missing name is reported, yet both limits still apply.
    QTest::newRow("two fields") << "20,230" << 20 << 230 << ""
                                << "la valeur n'a que deux champs sur trois (minimum,maximum,nom)";
    QTest::newRow("one field is the minimum")
        << "200" << 200 << 0 << ""
        << "la valeur n'a qu'un champ sur trois (minimum,maximum,nom)";
    // A single field is taken as the minimum, so a name alone gives two faults: the field count
    // first, then the bad number.
    QTest::newRow("one field, a name")
        << "mâchoire" << 0 << 0 << ""
        << "la valeur n'a qu'un champ sur trois (minimum,maximum,nom) ; le minimum « mâchoire » "
           "n'est pas un nombre de 4 à 255 : pas de minimum";
}

// Runs each row through the lenient reader, the strict parser and a round trip. For "200,100,œil"
// the reader gives 100 to 200, and that profile, once written back, must parse without a fault.
void TestServoSettings::value()
{
    QFETCH(QString, value);
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(QString, name);
    QFETCH(QString, faults);
    const ServoValue read = readServoValue(value);
    QCOMPARE(read.profile.min.value_or(0), min);
    QCOMPARE(read.profile.max.value_or(0), max);
    QCOMPARE(read.profile.name, name);
    QCOMPARE(read.faults.join(QStringLiteral(" ; ")), faults);
    // The strict parser must give a value exactly when the lenient reader finds no fault.
    QCOMPARE(parseServoValue(value).has_value(), faults.isEmpty());
    // What applies, written back, reads as itself.
    QCOMPARE(parseServoValue(servoValue(read.profile)).value_or(ServoProfile{}), read.profile);
}

void TestServoSettings::section()
{
    // The section name and the keys match whatever their case, and blanks may surround the equals
    // sign. The commented c2s2 and the c3s3 of another section must give neither a profile nor a
    // fault.
    const QString text =
        QStringLiteral("[recent]\r\nrecent1=\r\n[Servos]\r\nC0S5 = 20,230,mâchoire\r\n"
                       "c0s5=4,5,second\r\nc8s0=4,5,hors\r\nc1s2=bad\r\nc1s3=200,100,œil\r\n"
                       "; c2s2=4,5,comment\r\nc7s7=,,dernier\r\n"
                       "[autre]\r\nc3s3=4,5,ailleurs\r\n[servos]\r\nc4s4=4,5,tard\r\n");
    const auto table = servoTableOfText(text, QStringLiteral("/r/Zaruz.ini"));
    // The three are c0s5, c1s3 and c7s7. The line c1s2=bad yields no limit and no name, so it adds
    // a fault but no profile.
    QCOMPARE(table.profiles().size(), std::size_t(3));
    QCOMPARE(table.profile(0, 5), (ServoProfile{QStringLiteral("mâchoire"), 20, 230}));
    QCOMPARE(table.profile(1, 3), (ServoProfile{QStringLiteral("œil"), 100, 200}));
    QCOMPARE(table.profile(7, 7), (ServoProfile{QStringLiteral("dernier"), {}, {}}));
    // Nothing that could not be taken as written goes without a word, in file order.
    QStringList said;
    for (const auto& fault : table.faults()) {
        QCOMPARE(fault.file, QStringLiteral("/r/Zaruz.ini"));
        said << fault.key + u'|' + fault.why;
    }
    // The order counts in this comparison. The repeated section has an empty key, as it concerns
    // no single servo, and comes before the line faults although its second heading stands near
    // the end of the text.
    QCOMPARE(said,
             (QStringList{
                 "|la section [servos] revient plus bas : seule la première compte",
                 "c0s5|le servo a déjà sa ligne plus haut : celle-ci ne compte pas",
                 "c8s0|ne désigne aucun servo (c0s0 à c7s7) : la ligne ne compte pas",
                 "c1s2|la valeur n'a qu'un champ sur trois (minimum,maximum,nom) ; le "
                 "minimum « bad » n'est pas un nombre de 4 à 255 : pas de minimum",
                 "c1s3|le minimum 200 dépasse le maximum 100 : le servo est tenu de 100 à 200",
             }));
    // The entry as it stands, for the dialog.
    const auto* fault = table.fault(1, 3);
    // QVERIFY leaves the test on a null pointer, so the next check can dereference it.
    QVERIFY(fault);
    // The fault keeps the fields as texts in the order typed, 200 then 100, while the profile
    // above holds them swapped.
    QCOMPARE(QStringList({fault->min, fault->max, fault->name}),
             QStringList({"200", "100", "œil"}));
    // The list holds a fault with the key c0s5, for the repeated line, but the servo's first line
    // is valid, so looking up the servo finds none.
    QVERIFY(!table.fault(0, 5));
    QVERIFY(servoTableOfText(QStringLiteral("[recent]\r\nrecent1=\r\n")).isEmpty());
}

void TestServoSettings::write()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Zaruz.ini"));
    // Mixed line ends and a blank at the end of a value are there on purpose: any tidying of
    // untouched lines would show in the byte comparison.
    const QByteArray before = "[recent]\r\nrecent1=C:\\a b.txt \r\n[COM]\ncom=COM2\r\n";
    {
        // The end of this block destroys f, which flushes and closes the file before the writer
        // opens it.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    QCOMPARE(writeServoProfile(file, 0, 5, ServoProfile{QStringLiteral("mâchoire"), {}, 230}),
             ServoWrite::Written);
    QCOMPARE(writeServoProfile(file, 2, 7, ServoProfile{{}, 10, {}}), ServoWrite::Written);
    // The second write for c0s5 replaces its line in place, so it still stands before c2s7 below.
    QCOMPARE(writeServoProfile(file, 0, 5, ServoProfile{QStringLiteral("mâchoire"), 20, 230}),
             ServoWrite::Written);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray after = f.readAll();
    f.close();
    // The new section follows the untouched bytes, and an unset limit or name becomes an empty
    // field, as in "10,,". The literal is split because the c of "choire" is a hexadecimal digit
    // and would otherwise be read as part of \xa2.
    QCOMPARE(after, before + "[servos]\r\nc0s5=20,230,m\xc3\xa2"
                             "choire\r\nc2s7=10,,\r\n");
    QCOMPARE(readServoTable(file).profile(0, 5),
             (ServoProfile{QStringLiteral("mâchoire"), 20, 230}));
    // An empty profile removes its key and leaves the rest.
    QCOMPARE(writeServoProfile(file, 0, 5, ServoProfile{}), ServoWrite::Written);
    QCOMPARE(readServoTable(file).profiles().size(), std::size_t(1));
    QCOMPARE(ReadIniKey(file, QStringLiteral("servos"), QStringLiteral("c0s5")), QString());
    // Nothing set writes nothing: no file is created for it.
    const QString none = dir.filePath(QStringLiteral("none.ini"));
    QCOMPARE(writeServoProfile(none, 1, 1, ServoProfile{}), ServoWrite::Written);
    QVERIFY(!QFile::exists(none));
}

// Each row is a line the reader accepts for servo 0,5 but that a writer matching keys more
// narrowly would miss, leaving the old line beside the new one.
void TestServoSettings::writerFindsTheReadersLine_data()
{
    QTest::addColumn<QString>("line"); // the servo's line as a hand-edited file holds it
    QTest::newRow("plain") << "c0s5=20,230,vieux";
    QTest::newRow("non-breaking space after the key") << "c0s5\u00a0=20,230,vieux";
    QTest::newRow("non-breaking space before the key") << "\u00a0c0s5=20,230,vieux";
    QTest::newRow("vertical tab after the key") << "c0s5\v=20,230,vieux";
    QTest::newRow("form feed before the key") << "\fC0S5 =20,230,vieux";
    QTest::newRow("a second line of the servo") << "c0s5=20,230,vieux\r\nC0s5=4,5,double";
}

// Whatever key the reader takes for the servo, a write replaces that line: one line for the
// servo afterwards, read as written; removing the profile leaves none.
void TestServoSettings::writerFindsTheReadersLine()
{
    QFETCH(QString, line);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Zaruz.ini"));
    const QString before =
        QStringLiteral("[servos]\r\n") + line + QStringLiteral("\r\nc1s1=,,autre\r\n");
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(before.toUtf8());
    }
    // Shows first that the reader does take this line, and the first one where there are two;
    // otherwise the checks after the write would prove nothing about replacing it.
    QCOMPARE(readServoTable(file).profile(0, 5).name, QStringLiteral("vieux"));
    const ServoProfile wanted{QStringLiteral("neuf"), 30, 200};
    QCOMPARE(writeServoProfile(file, 0, 5, wanted), ServoWrite::Written);
    const auto table = readServoTable(file);
    QCOMPARE(table.profile(0, 5), wanted);
    // A leftover line for the same servo would be reported as a repeat, so an empty list also
    // shows that a single line remains.
    QVERIFY(table.faults().empty());
    const QString text = QString::fromUtf8(readWholeBytes(file));
    QCOMPARE(text.count(QStringLiteral("neuf")), 1);
    QVERIFY(!text.contains(QStringLiteral("vieux")) && !text.contains(QStringLiteral("double")));
    QCOMPARE(writeServoProfile(file, 0, 5, ServoProfile{}), ServoWrite::Written);
    QCOMPARE(readServoTable(file).profile(0, 5), ServoProfile{});
    // Removal takes the line together with its line end, while the section heading and the
    // neighbour c1s1 stay.
    QCOMPARE(QString::fromUtf8(readWholeBytes(file)),
             QStringLiteral("[servos]\r\nc1s1=,,autre\r\n"));
}

// A profile the file would not give back is refused before anything is written.
void TestServoSettings::writeThatWouldNotReadBack()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Zaruz.ini"));
    const QByteArray before = "[servos]\r\nc0s5=20,230,vieux\r\n";
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    // A lone surrogate has no bytes in the file's encoding; a name of blanks around is trimmed
    // when read; a minimum above the maximum reads as the two swapped.
    for (const ServoProfile& odd :
         {ServoProfile{QStringLiteral("a") + QChar(0xD800), {}, {}},
          ServoProfile{QStringLiteral(" nom "), {}, {}}, ServoProfile{QString(), 200, 100}}) {
        // A refused write leaves the bytes alone, so each round starts from the same file and the
        // three cases stay independent.
        QCOMPARE(writeServoProfile(file, 0, 5, odd), ServoWrite::NotReadBack);
        QCOMPARE(readWholeBytes(file), before);
    }
}

// A file too large to read is said, never read as a file without limits, and never written.
void TestServoSettings::unreadableFile()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Zaruz.ini"));
    QByteArray big = "[servos]\r\nc0s5=20,230,x\r\n";
    // The padding alone is as long as the bound, so the heading and entry before it push the file
    // over. The valid entry comes first, so a reader that took just the beginning would return it
    // without a fault.
    big += QByteArray(int(kMaxSettingsBytes), '\n');
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(big);
    }
    const ServoSettingsRead read = readServoSettings(file);
    QCOMPARE(read.unreadable, QStringLiteral("fait plus de 4 Mo"));
    // The table carries the refusal as a fault too, so a caller that looks only at the table does
    // not mistake the file for one without limits.
    QCOMPARE(read.table.faults().size(), std::size_t(1));
    QCOMPARE(
        read.table.faults().front().why,
        QStringLiteral("fait plus de 4 Mo : ni les noms ni les limites des servos n'en sont lus"));
    // The profile itself is valid, hence NotWritten and not NotReadBack. The size check below
    // shows the file was neither cut nor replaced.
    QCOMPARE(writeServoProfile(file, 0, 5, ServoProfile{QStringLiteral("y"), {}, {}}),
             ServoWrite::NotWritten);
    QCOMPARE(QFileInfo(file).size(), qint64(big.size()));
    // A missing file is no fault: nothing was set.
    const ServoSettingsRead none = readServoSettings(dir.filePath(QStringLiteral("none.ini")));
    QVERIFY(none.unreadable.isEmpty() && none.table.faults().empty());
}

// Builds a main() around QCoreApplication, so the test needs no display. The .moc file is included
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestServoSettings)
#include "tst_servosettings.moc"
