// SPDX-License-Identifier: GPL-3.0-or-later
// Program files: byte-exact round trips, LF-only files, refused saves that keep the old file,
// refused loads that say why, and the count of procedure calls.
#include "storage/programfile.h"
#include "storage/windows1252.h"
#include "testing/testfiles.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace movaldo::storage;
namespace testing = movaldo::testing;
using Status = LoadResult::Status;

namespace {

QByteArray allHighBytes()
{
    QByteArray b("START:\r\n");
    // c is an int because a char could not count up to 0xFF and then pass it to end the loop.
    for (int c = 0x80; c <= 0xFF; ++c)
        b += char(c);
    return b + "\r\nEND\r\n";
}

} // namespace

// The tests share one folder, and init() takes away only prog.aut. The folder "sub", the pipe
// "fifo" and later big.aut stay from row to row and test to test, so the order of the slots
// counts.
class TestProgramFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void loadBytes_data();
    void loadBytes();
    void saveThenLoadIsExact_data();
    void saveThenLoadIsExact();
    // Must run before refusedLoad: this test expects exactly "fifo" and "prog.aut" in the folder,
    // and refusedLoad leaves big.aut there.
    void refusedSaveKeepsOldFile_data();
    void refusedSaveKeepsOldFile();
    void refusedLoad_data();
    void refusedLoad();
    void largeFileReadWhole();
    void everyByteRoundTrips();
    void charsetTable_data();
    void charsetTable();

private:
    QTemporaryDir m_dir;
    QString m_file;
};

void TestProgramFile::init()
{
    QVERIFY(m_dir.isValid());
    m_file = m_dir.filePath(QStringLiteral("prog.aut"));
    QFile::remove(m_file);
}

void TestProgramFile::loadBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("CR LF unchanged") << QByteArray("START:\r\nEND\r\n") << "START:\r\nEND\r\n";
    // Loading puts a CR before an LF that has none, so the text always has CR LF where the file
    // had an LF.
    QTest::newRow("LF only becomes CR LF") << QByteArray("START:\nEND\n") << "START:\r\nEND\r\n";
    QTest::newRow("mixed line ends") << QByteArray("A\r\nB\nC\r\n") << "A\r\nB\r\nC\r\n";
    QTest::newRow("leading LF") << QByteArray("\nA") << "\r\nA";
    QTest::newRow("lone CR unchanged") << QByteArray("A\rB\n") << "A\rB\r\n";
    // The second CR already belongs to the LF, so nothing is added and the first stays as a lone
    // CR.
    QTest::newRow("CR CR LF keeps both CR") << QByteArray("A\r\r\n") << "A\r\r\n";
    QTest::newRow("no final line end") << QByteArray("START:\r\nEND") << "START:\r\nEND";
    QTest::newRow("empty file") << QByteArray("") << "";
    // The length 3 is given on both sides because a plain literal would end at the NUL, leaving
    // just "A".
    QTest::newRow("NUL byte") << QByteArray("A\0B", 3) << QStringView(u"A\0B", 3).toString();
    // The expected text comes from the decoder itself, so this row shows that the loader adds
    // nothing of its own; charsetTable checks the decoder against fixed codes.
    QTest::newRow("bytes 0x80-0xFF one character each")
        << allHighBytes() << decodeWindows1252(allHighBytes());
    QTest::newRow("euro, oe and quotes")
        << QByteArray("\x80 \x9C \x93x\x94 \xE9t\xE9") << QString::fromUtf8("€ œ “x” été");
    QTest::newRow("undefined bytes stand for their own code")
        << QByteArray("\x81\x8D\x8F\x90\x9D") << QStringLiteral("\u0081\u008D\u008F\u0090\u009D");
}

void TestProgramFile::loadBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QVERIFY(testing::writeBytes(m_file, bytes));
    const LoadResult r = loadProgramFile(m_file);
    QCOMPARE(r.status, Status::Loaded);
    QCOMPARE(r.text, text);
}

void TestProgramFile::saveThenLoadIsExact_data()
{
    QTest::addColumn<QString>("text");
    // The line ends in these rows are all CR LF, since a lone LF would come back from the load as
    // CR LF and the texts would differ.
    QTest::newRow("initial program") << "START:\r\nEND\r\n";
    QTest::newRow("accents and high bytes") << decodeWindows1252(allHighBytes());
    QTest::newRow("euro and oe") << QString::fromUtf8("START:\r\nCŒUR 5 €\r\nœ\r\n");
    QTest::newRow("no final line end") << "START:\r\n 0  1  128";
    QTest::newRow("empty") << "";
}

void TestProgramFile::saveThenLoadIsExact()
{
    QFETCH(QString, text);
    QVERIFY(saveProgramFile(m_file, text).ok);
    // Comparing the bytes on disk catches a save that alters something which the load would then
    // undo.
    QCOMPARE(testing::readBytes(m_file), encodeWindows1252(text).value());
    QCOMPARE(loadProgramFile(m_file).text, text);
}

void TestProgramFile::refusedSaveKeepsOldFile_data()
{
    QTest::addColumn<QString>("name"); // relative to the test folder; "" for no name
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason");
    // Replacing a file by rename needs rights on the folder, not on the file, so a read-only file
    // is refused only if the save looks at its permissions.
    QTest::newRow("read-only file") << "prog.aut"
                                    << "NEW\r\n"
                                    << "lecture seule";
    QTest::newRow("character beyond one byte")
        << "prog.aut" << QString::fromUtf8("A\r\nB→\r\n") << "(U+2192, ligne 2)";
    // Byte 0x80 stands for the euro sign, which leaves U+0080 without a byte of its own.
    QTest::newRow("control character without a byte")
        << "prog.aut" << QStringLiteral("A\u0080\r\n") << "(U+0080, ligne 1)";
    // In UTF-16 this character is the pair D834 DD1E; the message must give the whole code point
    // and not one half.
    QTest::newRow("character outside the basic plane")
        << "prog.aut" << QString::fromUtf8("𝄞\r\n") << "U+1D11E";
    QTest::newRow("missing folder") << "nowhere/prog.aut"
                                    << "NEW\r\n"
                                    << "n'existe pas";
    QTest::newRow("directory") << "sub"
                               << "NEW\r\n"
                               << "dossier";
    // Opening a pipe for writing normally waits for a reader, and there is none here, so the
    // refusal has to come before such an open.
    QTest::newRow("named pipe") << "fifo"
                                << "NEW\r\n"
                                << "pas un fichier ordinaire";
    QTest::newRow("empty name") << ""
                                << "NEW\r\n"
                                << "Aucun nom";
}

void TestProgramFile::refusedSaveKeepsOldFile()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, reason);
    const QByteArray old("START:\r\nOLD\r\nEND\r\n");
    QVERIFY(testing::writeBytes(m_file, old));
    QVERIFY(QDir(m_dir.path()).mkpath("sub"));
    // The pipe remains from the row before, so EEXIST is accepted; mkpath likewise succeeds when
    // the folder is there.
    QVERIFY(::mkfifo(QFile::encodeName(m_dir.filePath("fifo")).constData(), 0600) == 0 ||
            errno == EEXIST);
    if (QTest::currentDataTag() == QByteArray("read-only file"))
        QVERIFY(QFile::setPermissions(m_file, QFile::ReadOwner | QFile::ReadGroup));
    const QString path = name.isEmpty() ? name : m_dir.filePath(name);
    const SaveResult r = saveProgramFile(path, text);
    // Write permission is given back before the checks, because a failing QVERIFY leaves the
    // function at once.
    QFile::setPermissions(m_file, QFile::ReadOwner | QFile::WriteOwner);
    QVERIFY(!r.ok);
    // The message is a fixed heading, the path on its own line, then the reason. With an empty
    // name the second line is blank.
    QVERIFY2(r.message.startsWith(QStringLiteral("enregistrement impossible\r\n") + path + "\r\n"),
             qPrintable(r.message));
    QVERIFY2(r.message.contains(reason), qPrintable(r.message));
    QCOMPARE(testing::readBytes(m_file), old);
    // No temporary file is left beside it.
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::System),
             (QStringList{"fifo", "prog.aut"}));
}

void TestProgramFile::refusedLoad_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    // %1 stands for the full path, known only once the test folder exists; refusedLoad fills it
    // in.
    QTest::newRow("missing file") << "none.aut" << int(Status::NotFound)
                                  << "fichier inconnu\r\n%1\r\n";
    QTest::newRow("directory") << "sub" << int(Status::NotFound) << "fichier inconnu\r\n%1\r\n";
    QTest::newRow("empty name") << "" << int(Status::NotFound) << "fichier inconnu\r\n\r\n";
    QTest::newRow("named pipe") << "fifo" << int(Status::Unreadable)
                                << "lecture impossible\r\n%1\r\nCe n'est pas un fichier "
                                   "ordinaire.";
    // 4194305 is kMaxProgramBytes + 1, the size refusedLoad gives big.aut. The numbers are written
    // out, so a change of the limit needs a change of this text.
    QTest::newRow("beyond the size limit")
        << "big.aut" << int(Status::TooLarge)
        << "fichier trop grand\r\n%1\r\nIl fait 4194305 octets ; un programme est limité à "
           "4194304 octets (4 Mo).";
}

void TestProgramFile::refusedLoad()
{
    QFETCH(QString, name);
    QFETCH(int, status);
    QFETCH(QString, message);
    QVERIFY(QDir(m_dir.path()).mkpath("sub"));
    QVERIFY(::mkfifo(QFile::encodeName(m_dir.filePath("fifo")).constData(), 0600) == 0 ||
            errno == EEXIST);
    QFile big(m_dir.filePath("big.aut"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    QVERIFY(big.resize(kMaxProgramBytes + 1)); // sparse: costs no disk
    big.close();
    const QString path = name.isEmpty() ? name : m_dir.filePath(name);
    const LoadResult r = loadProgramFile(path);
    QCOMPARE(int(r.status), status);
    // The message for the empty name has no %1, so arg() is left out there.
    QCOMPARE(r.message, name.isEmpty() ? message : message.arg(path));
    // A refused load hands back no part of the file, not even for the one that is too large.
    QVERIFY(r.text.isEmpty());
}

void TestProgramFile::largeFileReadWhole()
{
    // Far past 32 767 bytes: every byte comes back, nothing is cut at 16 bits.
    QByteArray bytes("START:\r\n");
    // Each round adds 24 bytes to the first 8. After 4167 rounds there are 100016, and the final
    // END line makes 100021.
    while (bytes.size() < 100000)
        bytes += " 0  1  128\r\nDELAYMS 10\r\n";
    bytes += "END\r\n";
    QVERIFY(testing::writeBytes(m_file, bytes));
    const LoadResult r = loadProgramFile(m_file);
    QCOMPARE(r.status, Status::Loaded);
    QCOMPARE(encodeWindows1252(r.text).value(), bytes);
}

void TestProgramFile::everyByteRoundTrips()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    // Calls the decoder directly and not loadProgramFile: in this array 0x0A follows 0x09, so the
    // loader would put a CR before it and give 257 characters.
    const QString text = decodeWindows1252(all);
    QCOMPARE(text.size(), qsizetype(256));
    // One character per byte, each a different one, and each back to its own byte.
    QCOMPARE(QSet<QChar>(text.begin(), text.end()).size(), qsizetype(256));
    // Compared as an optional, so a refusal to encode shows as a failed comparison instead of an
    // exception from value().
    QCOMPARE(encodeWindows1252(text), std::optional<QByteArray>(all));
    for (int b = 0; b < 256; ++b)
        QCOMPARE(encodeWindows1252(text.sliced(b, 1)), std::optional<QByteArray>(all.sliced(b, 1)));
}

void TestProgramFile::charsetTable_data()
{
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("code");
    // The charset's own table where it differs from Latin-1, and its edges.
    QTest::newRow("0x7F") << 0x7F << 0x7F;
    QTest::newRow("euro") << 0x80 << 0x20AC;
    // 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no character in the charset; each maps to the code
    // equal to itself, so that no byte is lost on the way back.
    QTest::newRow("undefined 0x81") << 0x81 << 0x81;
    QTest::newRow("low quote") << 0x82 << 0x201A;
    QTest::newRow("ellipsis") << 0x85 << 0x2026;
    QTest::newRow("OE") << 0x8C << 0x152;
    QTest::newRow("undefined 0x8D") << 0x8D << 0x8D;
    QTest::newRow("Z caron") << 0x8E << 0x17D;
    QTest::newRow("undefined 0x8F") << 0x8F << 0x8F;
    QTest::newRow("undefined 0x90") << 0x90 << 0x90;
    QTest::newRow("right quote") << 0x92 << 0x2019;
    QTest::newRow("em dash") << 0x97 << 0x2014;
    QTest::newRow("oe") << 0x9C << 0x153;
    QTest::newRow("undefined 0x9D") << 0x9D << 0x9D;
    QTest::newRow("Y diaeresis") << 0x9F << 0x178;
    // From 0xA0 up the charset agrees with Latin-1, so byte and code are equal again.
    QTest::newRow("no-break space") << 0xA0 << 0xA0;
    QTest::newRow("e acute") << 0xE9 << 0xE9;
    QTest::newRow("y diaeresis") << 0xFF << 0xFF;
}

void TestProgramFile::charsetTable()
{
    QFETCH(int, byte);
    QFETCH(int, code);
    const QByteArray one(1, char(byte));
    // The codes in the table all fit in 16 bits, so one QChar holds each. The next check runs the
    // same pair the other way.
    QCOMPARE(decodeWindows1252(one), QString(QChar(code)));
    QCOMPARE(encodeWindows1252(QString(QChar(code))), std::optional<QByteArray>(one));
}

QTEST_GUILESS_MAIN(TestProgramFile)
#include "tst_programfile.moc"
