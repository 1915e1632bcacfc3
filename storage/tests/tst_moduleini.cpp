// SPDX-License-Identifier: GPL-3.0-or-later
// The profile reader and writer, the line scanner and FileExists, on real files.
#include "storage/localnames.h"
#include "storage/moduleini.h"
#include "testing/testfiles.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <QTest>

using namespace movaldo::storage;
namespace testing = movaldo::testing;

// Holds the settings reader, writer and scanner to the exact bytes and values they produce on real
// files. Each table feeds its rows to the test of the same name, and init deletes the settings
// file before every row, so none sees what another wrote. In the tables a null QByteArray means
// that no file is made, which is not the same as an empty file. ReadIniKey and ScanIniKey follow
// different rules and have a table each; a later test checks that they agree on a file made by the
// writer. The last two tests cover names in mixed encodings and the lock.
class TestModuleIni : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void readKey_data();
    void readKey();
    void writeKey_data();
    void writeKey();
    void writeSection_data();
    void writeSection();
    void refusedWriteLeavesFile_data();
    void refusedWriteLeavesFile();
    void scanKey_data();
    void scanKey();
    void writtenFileReadsSameBothWays();
    void fileExists_data();
    void fileExists();
    void mixedCharsetNamesKept();
    void writeWaitsForTheLock();

private:
    // One folder for the whole run, deleted with the test object; only the settings file in it is
    // cleared between rows.
    QTemporaryDir m_dir;
    QString m_file;
};

// Qt Test calls this before each test function and again before each data row. The result of
// remove is not checked, because there is often no file to remove.
void TestModuleIni::init()
{
    QVERIFY(m_dir.isValid());
    m_file = m_dir.filePath(QStringLiteral("Zaruz.ini"));
    QFile::remove(m_file);
}

// The rules of ReadIniKey: section and key are compared without case or outer blanks, the value
// loses its outer blanks but keeps its case, and whatever is missing reads as "".
void TestModuleIni::readKey_data()
{
    QTest::addColumn<QByteArray>("file"); // null: no file at all
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    const QByteArray ini("[recent]\r\nrecent1=a.aut\r\n[COM]\r\ncom=COM2\r\n");
    QTest::newRow("plain") << ini << "COM"
                           << "com"
                           << "COM2";
    QTest::newRow("section case") << ini << "com"
                                  << "com"
                                  << "COM2";
    QTest::newRow("key case") << ini << "COM"
                              << "COM"
                              << "COM2";
    QTest::newRow("value case kept") << QByteArray("[a]\r\nk=MiXeD\r\n") << "a"
                                     << "k"
                                     << "MiXeD";
    // Blanks and tabs stand in every place where they are to be ignored: around the header, inside
    // its brackets, around the key and around the value.
    QTest::newRow("blanks around names and value")
        << QByteArray("  [ COM ]  \r\n\t com \t=  COM3 \t\r\n") << "COM"
        << "com"
        << "COM3";
    QTest::newRow("blanks in the asked names") << ini << " COM "
                                               << "\tcom"
                                               << "COM2";
    // Only the outer blanks go; the two between x and y stay.
    QTest::newRow("blank inside value kept") << QByteArray("[a]\r\nk= x  y \r\n") << "a"
                                             << "k"
                                             << "x  y";
    // The split is at the first "=". A split at the last one would make the key "k=b", and k would
    // not be found.
    QTest::newRow("value after first =") << QByteArray("[a]\r\nk=b=c\r\n") << "a"
                                         << "k"
                                         << "b=c";
    QTest::newRow("empty value") << QByteArray("[a]\r\nk=\r\n") << "a"
                                 << "k"
                                 << "";
    QTest::newRow("missing key") << ini << "COM"
                                 << "port"
                                 << "";
    QTest::newRow("missing section") << ini << "ports"
                                     << "com"
                                     << "";
    // The null array makes readKey skip the write, so the read meets no file at all.
    QTest::newRow("missing file") << QByteArray() << "COM"
                                  << "com"
                                  << "";
    // The key com does exist, but under [COM]; the search in [recent] has to stop at the next
    // header.
    QTest::newRow("key of another section") << ini << "recent"
                                            << "com"
                                            << "";
    // A line above the first header belongs to no section, so COM1 must not come back although the
    // key matches.
    QTest::newRow("key before any section") << QByteArray("com=COM1\r\n[COM]\r\n") << "COM"
                                            << "com"
                                            << "";
    // A comparison by prefix would take [COMX] for COM and return COM1.
    QTest::newRow("header must match whole") << QByteArray("[COMX]\r\ncom=COM1\r\n") << "COM"
                                             << "com"
                                             << "";
    QTest::newRow("comment line") << QByteArray("[a]\r\n;k=1\r\nk=2\r\n") << "a"
                                  << "k"
                                  << "2";
    QTest::newRow("LF-only file") << QByteArray("[a]\nk=1\n") << "a"
                                  << "k"
                                  << "1";
    // [a] and [A] are the same name when case is ignored, so the first section decides and the
    // second is not reached.
    QTest::newRow("first of two sections") << QByteArray("[a]\r\nk=1\r\n[A]\r\nk=2\r\n") << "a"
                                           << "k"
                                           << "1";
    // The mark's three bytes stand before the "[". Unless they are skipped, the first line is no
    // header and the whole section is lost.
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[a]\r\nk=1\r\n") << "a"
                                     << "k"
                                     << "1";
    QTest::newRow("UTF-8 value") << QByteArray("[a]\r\nk=\xC3\xA9t\xC3\xA9.aut\r\n") << "a"
                                 << "k" << QString::fromUtf8("été.aut");
}

void TestModuleIni::readKey()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    // isNull rather than isEmpty: only the null array means no file, and an empty one would still
    // create a file of no bytes.
    if (!file.isNull())
        QVERIFY(testing::writeBytes(m_file, file));
    QCOMPARE(ReadIniKey(m_file, section, key), value);
}

// Each row gives the whole file before and after, so a change to any other line fails it too. When
// remove is true the value column is not used.
void TestModuleIni::writeKey_data()
{
    QTest::addColumn<QByteArray>("before"); // null: no file
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("remove");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after"); // null: still no file
    const QByteArray two("[recent]\r\nrecent1=a\r\nrecent2=b\r\n[COM]\r\ncom=COM1\r\n");
    QTest::newRow("replace in place")
        << two << "recent"
        << "recent1" << false << "x"
        << QByteArray("[recent]\r\nrecent1=x\r\nrecent2=b\r\n[COM]\r\ncom=COM1\r\n");
    // The header keeps the spelling it has in the file, but the key's line is written anew from
    // the asked name: " RECENT1 = a" becomes "recent1=x", without the blanks.
    QTest::newRow("replace matches case and blanks")
        << QByteArray("[Recent]\r\n RECENT1 = a\r\n") << "recent"
        << "recent1" << false << "x" << QByteArray("[Recent]\r\nrecent1=x\r\n");
    // The new line goes after the last key of [recent]. At the end of the file it would fall under
    // [COM].
    QTest::newRow("add at end of its section")
        << two << "recent"
        << "recent3" << false << "c"
        << QByteArray("[recent]\r\nrecent1=a\r\nrecent2=b\r\nrecent3=c\r\n[COM]\r\ncom=COM1\r\n");
    // The blank line still separates the two sections afterwards: j=2 goes above it, directly
    // under k=1.
    QTest::newRow("add before blank separator")
        << QByteArray("[a]\r\nk=1\r\n\r\n[b]\r\n") << "a"
        << "j" << false << "2" << QByteArray("[a]\r\nk=1\r\nj=2\r\n\r\n[b]\r\n");
    QTest::newRow("new section after the others")
        << QByteArray("[recent]\r\nrecent1=\r\n") << "COM"
        << "com" << false << "COM2" << QByteArray("[recent]\r\nrecent1=\r\n[COM]\r\ncom=COM2\r\n");
    // The last line must first get its line end, else the header would be glued to it as "k=1[b]"
    // and no section b would exist.
    QTest::newRow("new section after a file without final line end")
        << QByteArray("[a]\r\nk=1") << "b"
        << "k" << false << "2" << QByteArray("[a]\r\nk=1\r\n[b]\r\nk=2\r\n");
    QTest::newRow("new file") << QByteArray() << "COM"
                              << "com" << false << "COM4" << QByteArray("[COM]\r\ncom=COM4\r\n");
    // An empty value is still a value: the line is written with nothing after the "=". Removing
    // takes an absent value, as in the next row.
    QTest::newRow("empty value written")
        << QByteArray() << "recent"
        << "recent1" << false << "" << QByteArray("[recent]\r\nrecent1=\r\n");
    QTest::newRow("remove by absent value")
        << two << "COM"
        << "com" << true << "" << QByteArray("[recent]\r\nrecent1=a\r\nrecent2=b\r\n[COM]\r\n");
    // Both k=1 and K=2 go, since case is ignored; removing only the first would bring the 2 to
    // light as the key's value. The k of [b] stays.
    QTest::newRow("remove every copy in the section")
        << QByteArray("[a]\r\nk=1\r\nK=2\r\n[b]\r\nk=3\r\n") << "a"
        << "k" << true << "" << QByteArray("[a]\r\n[b]\r\nk=3\r\n");
    // Nothing to remove counts as success: writeKey expects true and the same bytes as before.
    QTest::newRow("remove missing key changes nothing") << two << "COM"
                                                        << "port" << true << "" << two;
    // Null on both sides: the write reports success, and writeKey then checks that no file has
    // appeared.
    QTest::newRow("remove in missing file creates nothing") << QByteArray() << "COM"
                                                            << "com" << true << "" << QByteArray();
    // A replaced line keeps the line end it had, here a bare LF.
    QTest::newRow("LF-only lines keep their ends")
        << QByteArray("[a]\nk=1\n") << "a"
        << "k" << false << "2" << QByteArray("[a]\nk=2\n");
    // A new line has no earlier end to keep, so it gets CR LF while its neighbours stay as they
    // are.
    QTest::newRow("added line ends with CR LF among LF-only lines")
        << QByteArray("[a]\nk=1\n[b]\n") << "a"
        << "j" << false << "2" << QByteArray("[a]\nk=1\nj=2\r\n[b]\n");
    // A CR alone also ends a line. Otherwise the whole file would be one line, and k would not be
    // found in it.
    QTest::newRow("lone CR line ends kept") << QByteArray("[a]\rk=1\r;x\r") << "a"
                                            << "k" << false << "2" << QByteArray("[a]\rk=2\r;x\r");
    // Changing k must not add a line end to z=0 at the end of the file.
    QTest::newRow("last line without end stays without")
        << QByteArray("[a]\r\nk=1\r\n[b]\r\nz=0") << "a"
        << "k" << false << "2" << QByteArray("[a]\r\nk=2\r\n[b]\r\nz=0");
    QTest::newRow("byte-order mark kept")
        << QByteArray("\xEF\xBB\xBF[a]\r\nk=1\r\n") << "a"
        << "k" << false << "2" << QByteArray("\xEF\xBB\xBF[a]\r\nk=2\r\n");
    // 0xE9 followed by "t" is not valid UTF-8. Decoding the file and encoding it again with
    // replacement characters would damage the comment and the name, though only k was to change.
    // In these literals a hex escape runs on through every hex digit, so a letter from a to f
    // straight after one would be read as part of it.
    QTest::newRow("bytes that are no UTF-8 kept in other lines")
        << QByteArray("; \xE9t\xE9 \xFF\r\n[a]\r\nn=c:\\\xE9t\xE9.aut\r\nk=1\r\n") << "a"
        << "k" << false << "2"
        << QByteArray("; \xE9t\xE9 \xFF\r\n[a]\r\nn=c:\\\xE9t\xE9.aut\r\nk=2\r\n");
    QTest::newRow("UTF-8 value written as UTF-8")
        << QByteArray("[a]\r\nk=1\r\n") << "a"
        << "k" << false << QString::fromUtf8("/home/jo/été.aut")
        << QByteArray("[a]\r\nk=/home/jo/\xC3\xA9t\xC3\xA9.aut\r\n");
    // The blanks around x and y survive, unlike those of a line that is itself replaced.
    QTest::newRow("other lines kept as they are")
        << QByteArray("; note\r\n[a]\r\n  x = y  \r\nk=1\r\n") << "a"
        << "k" << false << "2" << QByteArray("; note\r\n[a]\r\n  x = y  \r\nk=2\r\n");
}

void TestModuleIni::writeKey()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(bool, remove);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    if (!before.isNull())
        QVERIFY(testing::writeBytes(m_file, before));
    // Keeps the two kinds of nothing apart: nullopt removes the key, while an optional that holds
    // "" writes an empty value.
    const std::optional<QString> v = remove ? std::nullopt : std::optional<QString>(value);
    QVERIFY(WriteIniKey(m_file, section, key, v));
    // Existence is checked before the bytes, so that a file created without need is caught also in
    // the row that expects none.
    QCOMPARE(QFile::exists(m_file), !after.isNull());
    if (!after.isNull())
        QCOMPARE(testing::readBytes(m_file), after);
}

// The text column holds lines joined by CR LF without a final one; the expected bytes show that
// the writer adds it.
void TestModuleIni::writeSection_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("empty section in new file") << QByteArray() << "recent"
                                               << "" << QByteArray("[recent]\r\n");
    // Asking for "A" finds [a] and leaves the header as spelled. All its old keys go, and [b]
    // behind it is untouched.
    QTest::newRow("replace the section's keys")
        << QByteArray("[a]\r\nk=1\r\nj=2\r\n[b]\r\nk=3\r\n") << "A"
        << "x=9\r\ny=8" << QByteArray("[a]\r\nx=9\r\ny=8\r\n[b]\r\nk=3\r\n");
    // Only the keys are removed; the header stays, so the section still exists.
    QTest::newRow("empty text clears the section") << QByteArray("[a]\r\nk=1\r\n[b]\r\n") << "a"
                                                   << "" << QByteArray("[a]\r\n[b]\r\n");
    QTest::newRow("new section at the end") << QByteArray("[a]\r\nk=1\r\n") << "b"
                                            << "z=0" << QByteArray("[a]\r\nk=1\r\n[b]\r\nz=0\r\n");
}

void TestModuleIni::writeSection()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, text);
    QFETCH(QByteArray, after);
    if (!before.isNull())
        QVERIFY(testing::writeBytes(m_file, before));
    QVERIFY(WriteIniSection(m_file, section, text));
    QCOMPARE(testing::readBytes(m_file), after);
}

// Names and values that would not read back as they were given. The write must return false and
// leave the file alone.
void TestModuleIni::refusedWriteLeavesFile_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // Written out, this value would end its line early and start a section [b] of its own.
    QTest::newRow("line break in value") << "a"
                                         << "k"
                                         << "x\r\n[b]";
    // The line would be "k=1=x", which reads back as key k with the value "1=x".
    QTest::newRow("= in key") << "a"
                              << "k=1"
                              << "x";
    // Outer blanks do not count in a name, so nothing is left of this key.
    QTest::newRow("empty key") << "a"
                               << " "
                               << "x";
    QTest::newRow("key like a header") << "a"
                                       << "[b"
                                       << "x";
    // The line ";k=x" would be a comment, and the stored value could not be read again.
    QTest::newRow("key like a comment") << "a"
                                        << ";k"
                                        << "x";
    // The header would be "[a]b]", with a closing bracket in the middle of the name.
    QTest::newRow("] in section") << "a]b"
                                  << "k"
                                  << "x";
    QTest::newRow("empty section") << ""
                                   << "k"
                                   << "x";
}

void TestModuleIni::refusedWriteLeavesFile()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    // The file already has section a and key k, so a write that went through even in part would
    // show in the comparison.
    const QByteArray before("[a]\r\nk=1\r\n");
    QVERIFY(testing::writeBytes(m_file, before));
    QVERIFY(!WriteIniKey(m_file, section, key, value));
    QCOMPARE(testing::readBytes(m_file), before);
}

// The rules of ScanIniKey, looser and stricter than those of ReadIniKey: the first line that holds
// the section's text anywhere starts the search, which then runs to the end of the file. Case
// counts, and the value is returned with its blanks.
void TestModuleIni::scanKey_data()
{
    QTest::addColumn<QByteArray>("file"); // null: no file
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << QByteArray("[recent]\r\nrecent1=a.aut\r\n") << "recent"
                           << "recent1"
                           << "a.aut";
    // ReadIniKey would return this value without its leading blank.
    QTest::newRow("blank after = kept") << QByteArray("[recent]\r\nrecent1= a.aut\r\n") << "recent"
                                        << "recent1"
                                        << " a.aut";
    QTest::newRow("trailing blank and quotes kept")
        << QByteArray("[recent]\r\nrecent1=\"a\" \r\n") << "recent"
        << "recent1"
        << "\"a\" ";
    QTest::newRow("value after first =") << QByteArray("[recent]\r\nrecent1=a=b\r\n") << "recent"
                                         << "recent1"
                                         << "a=b";
    // Without a "=" there is no place to cut, so the line comes back whole, with the two blanks
    // before the key.
    QTest::newRow("line without = gives whole line")
        << QByteArray("[recent]\r\n  recent1 yy\r\n") << "recent"
        << "recent1"
        << "  recent1 yy";
    // Only blanks may stand before the key; here "xx" does, so the line is passed over.
    QTest::newRow("key inside a line does not count")
        << QByteArray("[recent]\r\nxx recent1 yy\r\n") << "recent"
        << "recent1"
        << "";
    QTest::newRow("blanks before the key") << QByteArray("[recent]\r\n \trecent1=a\r\n") << "recent"
                                           << "recent1"
                                           << "a";
    // The line of recent1 also holds the text "recent2", inside its file name. Taking it would
    // return the wrong file.
    QTest::newRow("name holding the next key")
        << QByteArray("[recent]\r\nrecent1=/tmp/recent2.aut\r\nrecent2=b\r\n") << "recent"
        << "recent2"
        << "b";
    // The same with a folder: "/recent2/" has a boundary on both sides, so a search for whole
    // words would still be misled.
    QTest::newRow("name holding the next key in a folder")
        << QByteArray("[recent]\r\nrecent1=/home/jo/recent2/show.aut\r\nrecent2=/b.aut\r\n")
        << "recent"
        << "recent2"
        << "/b.aut";
    // No header is needed: "k=/recent/" holds the text, so the search for the key starts on the
    // line after it.
    QTest::newRow("section text anywhere ends the search")
        << QByteArray("[x]\r\nk=/recent/\r\nrecent1=a\r\n") << "recent"
        << "recent1"
        << "a";
    // The first line holds "recent" within its key and so serves as the section line. The search
    // starts below it and finds b, not a.
    QTest::newRow("the section line itself is not searched")
        << QByteArray("recent1=a\r\nrecent1=b\r\n") << "recent"
        << "recent1"
        << "b";
    // [Recent] does not match, but "recent1=a" holds the text and becomes the section line; with
    // no line after it, the result is "".
    QTest::newRow("case counts for the section")
        << QByteArray("[Recent]\r\nrecent1=a\r\n") << "recent"
        << "recent1"
        << "";
    QTest::newRow("case counts for the key") << QByteArray("[recent]\r\nRecent1=a\r\n") << "recent"
                                             << "recent1"
                                             << "";
    // Here too "recent1=a" is the first line that holds "recent". It is used up as the section
    // line, and nothing is left to search.
    QTest::newRow("no line holds the section") << QByteArray("[files]\r\nrecent1=a\r\n") << "recent"
                                               << "recent1"
                                               << "";
    // Headers do not stop the scan, so recent4 is found under [other]; ReadIniKey keeps to the
    // asked section.
    QTest::newRow("key in a later section")
        << QByteArray("[recent]\r\nrecent1=a\r\n[other]\r\nrecent4=z\r\n") << "recent"
        << "recent4"
        << "z";
    QTest::newRow("key missing to the end") << QByteArray("[recent]\r\nrecent1=a\r\n") << "recent"
                                            << "recent4"
                                            << "";
    QTest::newRow("missing file") << QByteArray() << "recent"
                                  << "recent1"
                                  << "";
    QTest::newRow("LF-only lines") << QByteArray("[recent]\nrecent1=a\n") << "recent"
                                   << "recent1"
                                   << "a";
}

void TestModuleIni::scanKey()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    if (!file.isNull())
        QVERIFY(testing::writeBytes(m_file, file));
    QCOMPARE(ScanIniKey(m_file, section, key), value);
}

// The two readers differ on blanks, case and section ends, yet must agree on a file the writer has
// made, which has no blanks around its names and values.
void TestModuleIni::writtenFileReadsSameBothWays()
{
    // The file as the program itself writes it: recent names, the port, a mapped device.
    const QList<std::pair<QString, QString>> recent = {
        {"recent1", ""},
        {"recent2", "c:\\myprog.aut"},
        {"recent3", "/home/jo/servo bras=2.aut"},
        {"recent4", QString::fromUtf8("/home/jo/été.aut")}};
    // Creates the file with the bare header, since init has removed any earlier one. The keys
    // below are then added in order.
    QVERIFY(WriteIniSection(m_file, "recent", QString()));
    for (const auto& [key, value] : recent)
        QVERIFY(WriteIniKey(m_file, "recent", key, value));
    QVERIFY(WriteIniKey(m_file, "COM", "com", QStringLiteral("COM2")));
    QVERIFY(WriteIniKey(m_file, "ports", "COM1", QStringLiteral("/dev/ttyUSB0")));
    // Replaces a value after other sections have followed, so the line must change in place and
    // not be added again at the end.
    QVERIFY(WriteIniKey(m_file, "recent", "recent2", QStringLiteral("d:\\autre.aut")));
    // A copy of each pair, not a reference: the list is const, and the expected value of recent2
    // is changed below to the one written last.
    for (auto [key, value] : recent) {
        if (key == "recent2")
            value = "d:\\autre.aut";
        QCOMPARE(ScanIniKey(m_file, "recent", key), value);
        QCOMPARE(ReadIniKey(m_file, "recent", key), value);
    }
    // No line before [COM] holds "COM" in capitals, so the scanner starts at the header just as
    // the reader does.
    QCOMPARE(ScanIniKey(m_file, "COM", "com"), QStringLiteral("COM2"));
    QCOMPARE(ReadIniKey(m_file, "COM", "com"), QStringLiteral("COM2"));
}

// The names are relative to the temporary folder; fileExists creates what they refer to.
void TestModuleIni::fileExists_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("exists");
    QTest::newRow("file") << "f.aut" << true;
    QTest::newRow("directory") << "sub" << false;
    QTest::newRow("nothing") << "none.aut" << false;
    QTest::newRow("empty name") << "" << false;
    QTest::newRow("link to file") << "link.aut" << true;
    // The link's target, gone.aut, is not created, so the link itself exists but leads to no file.
    QTest::newRow("dangling link") << "dangling.aut" << false;
}

void TestModuleIni::fileExists()
{
    QFETCH(QString, name);
    QFETCH(bool, exists);
    QVERIFY(testing::writeBytes(m_dir.filePath("f.aut"), "x"));
    QDir(m_dir.path()).mkpath("sub");
    // The folder outlives the row, so from the second row on both links already stand. QFile::link
    // does not overwrite, and its result is therefore not checked.
    QFile::link(m_dir.filePath("f.aut"), m_dir.filePath("link.aut"));
    QFile::link(m_dir.filePath("gone.aut"), m_dir.filePath("dangling.aut"));
    // The empty name is passed as it is; joined to the folder it would test the folder's own path
    // instead.
    QCOMPARE(FileExists(name.isEmpty() ? name : m_dir.filePath(name)), exists);
}

// Names whose bytes cannot be decoded must pass through a QString and back to the file unchanged,
// also when they move to another key.
void TestModuleIni::mixedCharsetNamesKept()
{
    // A file written on two systems: "été" once in Windows-1252 (0xE9), once in UTF-8.
    const QByteArray fixture =
        testing::readBytes(QStringLiteral(MOVALDO_TEST_DIR "/mixed_names.ini"));
    // Makes sure the fixture still holds both encodings. If an editor had saved it as UTF-8
    // throughout, the checks below would no longer test anything mixed.
    QVERIFY(fixture.contains("C:\\\xE9t\xE9.aut") && fixture.contains("\xC3\xA9t\xC3\xA9.aut"));
    // The test works on a copy, so the fixture itself is not written to.
    QVERIFY(testing::writeBytes(m_file, fixture));
    const QString windowsName = ScanIniKey(m_file, "recent", "recent2");
    const QString utf8Name = ScanIniKey(m_file, "recent", "recent3");
    QCOMPARE(utf8Name, QString::fromUtf8("/home/jo/été.aut"));
    // Not decodable here, never a replacement character, and written back byte for byte.
    QVERIFY(!windowsName.contains(QChar::ReplacementCharacter));
    // The string is marked as holding raw bytes, and localBytes on the next line must give back
    // exactly those of the file, 0xE9 included.
    QVERIFY(hasUndecodedBytes(windowsName));
    QCOMPARE(localBytes(windowsName), QByteArray("C:\\\xE9t\xE9.aut"));

    // Moving both names to other keys, as a save rotates them: only those lines change.
    QVERIFY(WriteIniKey(m_file, "recent", "recent1", windowsName));
    // This name decoded normally, so both kinds now go through the same writer into one file.
    QVERIFY(WriteIniKey(m_file, "recent", "recent4", utf8Name));
    QVERIFY(WriteIniKey(m_file, "COM", "com", QStringLiteral("COM3")));
    // The expected file is the fixture with three lines exchanged as bytes, without decoding, so
    // the check does not depend on the code under test.
    QByteArray expected = fixture;
    expected.replace("recent1=\r\n", "recent1=C:\\\xE9t\xE9.aut\r\n");
    expected.replace("recent4=\r\n", "recent4=/home/jo/\xC3\xA9t\xC3\xA9.aut\r\n");
    // This pattern ends in LF alone, unlike the two above: the replaced line has to keep its own
    // line end in a file that mixes them.
    expected.replace("com=COM1\n", "com=COM3\n");
    QCOMPARE(testing::readBytes(m_file), expected);
    QCOMPARE(ScanIniKey(m_file, "recent", "recent1"), windowsName);
    QCOMPARE(ReadIniKey(m_file, "recent", "recent4"), utf8Name);
}

// The lock is a file beside the settings file, so a QLockFile on the same name can play the other
// window within this process.
void TestModuleIni::writeWaitsForTheLock()
{
    const QByteArray before("[a]\r\nk=1\r\n");
    QVERIFY(testing::writeBytes(m_file, before));
    {
        // Another window in the middle of its write.
        QLockFile other(m_file + QStringLiteral(".lock"));
        QVERIFY(other.tryLock());
        // The writer waits for the lock, then gives up and returns false. This makes the test slow
        // by the length of that wait.
        QVERIFY(!WriteIniKey(m_file, "a", "k", QStringLiteral("2")));
        QCOMPARE(testing::readBytes(m_file), before);
        // A write that changes nothing needs no lock.
        QVERIFY(WriteIniKey(m_file, "a", "k", QStringLiteral("1")));
    }
    // The other lock was released at the end of the block, so the same write now succeeds.
    QVERIFY(WriteIniKey(m_file, "a", "k", QStringLiteral("2")));
    QCOMPARE(testing::readBytes(m_file), QByteArray("[a]\r\nk=2\r\n"));
    // The writer must also clear away its own lock file once it is done.
    QVERIFY(!QFile::exists(m_file + QStringLiteral(".lock")));
}

// Runs the tests with a QCoreApplication only, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestModuleIni)
#include "tst_moduleini.moc"
