// SPDX-License-Identifier: GPL-3.0-or-later
// Names that are not UTF-8, the lossless local encoding, and the atomic writer's temporary
// files: recognisable, and removed once stale.
#include "storage/atomicfile.h"
#include "storage/localnames.h"
#include "storage/moduleini.h"
#include "storage/nativefile.h"
#include "storage/programfile.h"
#include "testing/testfiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace movaldo::storage;
namespace testing = movaldo::testing;

namespace {

// The entries of a folder as the bytes the file system holds.
QList<QByteArray> rawEntries(const QString& folder)
{
    QList<QByteArray> names;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    // A folder that cannot be opened gives the same empty list as an empty folder, so a test
    // notices it only where it expects names.
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    // readdir returns names in no fixed order. The sort compares unsigned bytes, so "caf\xE9.aut"
    // (first byte 0x63) comes before "\xE9t\xE9.aut" (first byte 0xE9) in the lists expected
    // below.
    std::sort(names.begin(), names.end());
    return names;
}

// Uses the system's open because the name must reach the file system as these very bytes; QFile
// would take a QString and encode it. An existing file is emptied first.
bool writeRaw(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), std::size_t(bytes.size())) == bytes.size();
    // close comes first in the condition, so the descriptor is released even when the write failed
    // or was short.
    return ::close(fd) == 0 && ok;
}

// A failing QVERIFY returns from this helper only: the test is marked as failed, but the calling
// loop runs on.
void age(const QString& path, int seconds)
{
    QFile file(path);
    // setFileTime needs an open file, and ReadWrite opens it without emptying it.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-seconds),
                             QFileDevice::FileModificationTime));
}

} // namespace

// QTest runs the slots in the order declared, calls init() before each data row, and takes the
// rows from the slot with the same name plus _data. All tests share m_dir, so what one leaves
// behind matters to those that list the folder.
class TestNativeFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanupTestCase();
    void localTextRoundTrip_data();
    void localTextRoundTrip();
    void everySingleByteRoundTrips();
    void programFileWithLatinName();
    void argumentsKeepTheirBytes();
    void settingsInAFolderNotUtf8();
    void temporaryNames_data();
    void temporaryNames();
    void staleTemporariesRemoved();
    void writeThroughLinkKeepsPermissions();
    void sameFile();

private:
    QTemporaryDir m_dir;
};

void TestNativeFiles::init()
{
    QVERIFY(m_dir.isValid());
    // Unlinking by raw bytes also reaches names that are not UTF-8. It does not remove folders:
    // settingsInAFolderNotUtf8 takes its own away, while "real" from
    // writeThroughLinkKeepsPermissions stays until cleanupTestCase.
    for (const QByteArray& name : rawEntries(m_dir.path()))
        ::unlink((QFile::encodeName(m_dir.path()) + '/' + name).constData());
}

void TestNativeFiles::cleanupTestCase()
{
    // QTemporaryDir cannot name the entries that are no UTF-8 to remove them.
    std::filesystem::remove_all(QFile::encodeName(m_dir.path()).toStdString());
}

void TestNativeFiles::localTextRoundTrip_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text"); // null: not all of it decodes
    QTest::newRow("ASCII") << QByteArray("recent1=c:\\myprog.aut") << "recent1=c:\\myprog.aut";
    QTest::newRow("UTF-8") << QByteArray("\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9D\x84\x9E")
                           << QString::fromUtf8("été € 𝄞");
    QTest::newRow("Windows-1252 e acute") << QByteArray("caf\xE9.aut") << QString();
    // C0 AF spells '/' (0x2F) in two bytes where one is enough, which UTF-8 forbids. The literal
    // is in two pieces because "\xAFb" would be read as a single hex escape.
    QTest::newRow("overlong slash") << QByteArray("a\xC0\xAF"
                                                  "b")
                                    << QString();
    // These three bytes would decode to U+D800, half of a surrogate pair, which UTF-8 does not
    // allow.
    QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80") << QString();
    QTest::newRow("cut sequence at the end") << QByteArray("x\xE2\x82") << QString();
    // The bits add up to 0x110000, one past the last code point.
    QTest::newRow("beyond U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << QString();
    QTest::newRow("lone continuation bytes") << QByteArray("\x80\xBF") << QString();
    QTest::newRow("bytes F5 to FF") << QByteArray("\xF5\xFE\xFF") << QString();
    // The middle E9 announces a three-byte sequence, but C3 cannot continue it. Decoding has to
    // resume at C3 so that the second é is not lost.
    QTest::newRow("UTF-8 beside a bad byte") << QByteArray("\xC3\xA9\xE9\xC3\xA9") << QString();
    // U+1F4A9 is the pair D83D DCA9 in UTF-16. hasUndecodedBytes must not report a low half that
    // belongs to a proper pair.
    QTest::newRow("emoji whose low half looks kept")
        << QByteArray("\xF0\x9F\x92\xA9") << QString::fromUtf8("💩");
}

void TestNativeFiles::localTextRoundTrip()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const QString decoded = localText(bytes);
    QCOMPARE(localBytes(decoded), bytes);
    QCOMPARE(fileNameFromNative(bytes), decoded);
    QCOMPARE(nativeFileName(decoded), bytes);
    // A replacement character would stand for different bad bytes alike, and the way back to the
    // original bytes would be gone.
    QVERIFY(!decoded.contains(QChar::ReplacementCharacter));
    if (!text.isNull()) {
        QCOMPARE(decoded, text);
        QVERIFY(!hasUndecodedBytes(decoded));
    } else {
        QVERIFY(hasUndecodedBytes(decoded));
    }
}

void TestNativeFiles::everySingleByteRoundTrips()
{
    for (int b = 0; b < 256; ++b) {
        // The '>' matters for lead bytes: 0xC3 followed by '>' is a broken sequence, and the '>'
        // must not be swallowed with it. Byte 0 is appended like the others, so the array has
        // three bytes for it too.
        const QByteArray one = QByteArray("<") + char(b) + '>';
        QCOMPARE(localBytes(localText(one)), one);
    }
}

void TestNativeFiles::programFileWithLatinName()
{
    const QByteArray raw = QFile::encodeName(m_dir.path()) + "/caf\xE9.aut";
    QVERIFY(writeRaw(raw, "START:\r\nDELAYMS 10\r\nEND\r\n"));
    const QString name = fileNameFromNative(raw);
    QVERIFY(FileExists(name));
    const LoadResult loaded = loadProgramFile(name);
    QVERIFY2(loaded.ok(), qPrintable(loaded.message));
    QCOMPARE(loaded.text, QStringLiteral("START:\r\nDELAYMS 10\r\nEND\r\n"));

    // Saved under the same bytes, and nothing else appears beside it.
    QVERIFY(saveProgramFile(name, QStringLiteral("START:\r\nEND\r\n")).ok);
    QCOMPARE(rawEntries(m_dir.path()), QList<QByteArray>{"caf\xE9.aut"});
    // QFile::decodeName does not keep the byte 0xE9, so its name leads to no file here and nothing
    // is read. This is why the raw name goes through fileNameFromNative instead.
    QCOMPARE(testing::readBytes(QFile::decodeName(raw)), QByteArray());
    QCOMPARE(loadProgramFile(name).text, QStringLiteral("START:\r\nEND\r\n"));

    // A new file under such a name is created with those bytes.
    const QString other = fileNameFromNative(QFile::encodeName(m_dir.path()) + "/\xE9t\xE9.aut");
    QVERIFY(saveProgramFile(other, QStringLiteral("END\r\n")).ok);
    // The inner parentheses keep the comma between the braces from splitting the macro's
    // arguments.
    QCOMPARE(rawEntries(m_dir.path()), (QList<QByteArray>{"caf\xE9.aut", "\xE9t\xE9.aut"}));
}

void TestNativeFiles::argumentsKeepTheirBytes()
{
    // One argument is not UTF-8 and one is, so both ways of decoding are met in one call. The
    // program's own name stays at index 0, which makes the size 4.
    const char* argv[] = {"movaldo-compile", "caf\xE9.aut", "-o", "\xC3\xA9t\xC3\xA9.HEX"};
    const QStringList arguments = commandLineArguments(4, argv);
    QCOMPARE(arguments.size(), qsizetype(4));
    QCOMPARE(nativeFileName(arguments[1]), QByteArray("caf\xE9.aut"));
    QCOMPARE(arguments[3], QString::fromUtf8("été.HEX"));
}

void TestNativeFiles::settingsInAFolderNotUtf8()
{
    // The folder is new, so WriteIniKey has to create the file itself under a path that is not
    // UTF-8. File and folder are removed by raw bytes at the end because init() cannot remove a
    // folder.
    const QByteArray folder = QFile::encodeName(m_dir.path()) + "/r\xE9glages";
    QVERIFY(::mkdir(folder.constData(), 0700) == 0);
    const QString file = fileNameFromNative(folder + "/Zaruz.ini");
    QVERIFY(WriteIniKey(file, "COM", "com", QStringLiteral("COM2")));
    QCOMPARE(ReadIniKey(file, "COM", "com"), QStringLiteral("COM2"));
    QVERIFY(entryInfo(file).isFile);
    ::unlink((folder + "/Zaruz.ini").constData());
    ::rmdir(folder.constData());
}

void TestNativeFiles::temporaryNames_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("ours");
    // A match needs the file's exact name, then ".movaldo-", then six characters such as a1B2c3.
    // The rows below break one of these conditions at a time.
    QTest::newRow("ours") << "Zaruz.ini.movaldo-a1B2c3" << true;
    QTest::newRow("the file itself") << "Zaruz.ini" << false;
    QTest::newRow("Qt's own temporary name") << "Zaruz.ini.sqAaPy" << false;
    QTest::newRow("five characters") << "Zaruz.ini.movaldo-a1B2c" << false;
    QTest::newRow("seven characters") << "Zaruz.ini.movaldo-a1B2c3d" << false;
    QTest::newRow("not a letter") << "Zaruz.ini.movaldo-a1B2c." << false;
    QTest::newRow("another file's") << "prog.aut.movaldo-a1B2c3" << false;
    QTest::newRow("case counts") << "zaruz.ini.movaldo-a1B2c3" << false;
}

void TestNativeFiles::temporaryNames()
{
    QFETCH(QString, entry);
    QFETCH(bool, ours);
    QCOMPARE(isTemporaryFor(entry, u"Zaruz.ini"), ours);
}

void TestNativeFiles::staleTemporariesRemoved()
{
    const QDir dir(m_dir.path());
    const QString file = dir.filePath("Zaruz.ini");
    // What a kill before the rename leaves, an hour ago; one of a write under way; others.
    const QStringList old = {"Zaruz.ini.movaldo-sqAaPy", "Zaruz.ini.movaldo-000000"};
    // Young1 has the right form but is fresh; the others are old but have the wrong form, another
    // file's name, or seven characters ("toolong").
    const QStringList kept = {"Zaruz.ini.movaldo-Young1", "Zaruz.ini.sqAaPy",
                              "prog.aut.movaldo-sqAaPy", "Zaruz.ini.movaldo-toolong"};
    for (const QString& name : old + kept)
        QVERIFY(testing::writeBytes(dir.filePath(name), "[recent]\r\n"));
    for (const QString& name : old + kept) {
        // The kept names other than Young1 are aged as well, so they survive because of their
        // names and not their age.
        if (!name.contains("Young"))
            age(dir.filePath(name), 3600);
    }
    // No separate call removes the old files here: the atomic write itself must clear them.
    QVERIFY(writeFileAtomically(file, "[COM]\r\ncom=COM1\r\n").ok);
    QStringList expected = kept;
    expected.append("Zaruz.ini");
    expected.sort();
    QCOMPARE(dir.entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    QCOMPARE(testing::readBytes(file), QByteArray("[COM]\r\ncom=COM1\r\n"));

    // A link named like ours is not followed nor removed.
    QVERIFY(QFile::link(dir.filePath("prog.aut.movaldo-sqAaPy"),
                        dir.filePath("Zaruz.ini.movaldo-link00")));
    // The link's target is an hour old, so a check that followed the link would find it stale. The
    // expected count is 0.
    QCOMPARE(removeStaleTemporaries(file), 0);
    QVERIFY(QFileInfo(dir.filePath("Zaruz.ini.movaldo-link00")).isSymLink());
}

void TestNativeFiles::writeThroughLinkKeepsPermissions()
{
    const QDir dir(m_dir.path());
    QVERIFY(dir.mkpath("real"));
    const QString target = dir.filePath("real/prog.aut");
    QVERIFY(testing::writeBytes(target, "OLD\r\n"));
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    // The relative target is resolved from the link's folder, not from the process's current one,
    // and the writer has to do the same.
    QVERIFY(QFile::link("real/prog.aut", dir.filePath("link.aut")));
    QVERIFY(writeFileAtomically(dir.filePath("link.aut"), "NEW\r\n").ok);
    // A rename onto the link's own name would have put a plain file in its place and left the
    // target with its old bytes.
    QVERIFY(QFileInfo(dir.filePath("link.aut")).isSymLink());
    QCOMPARE(testing::readBytes(target), QByteArray("NEW\r\n"));
    struct stat after {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &after), 0);
    // The mask drops the file type bits from st_mode. A file renamed into place brings its own
    // mode, so 0640 is found here only if the writer carried it over.
    QCOMPARE(after.st_mode & 07777, mode_t(0640));
    QCOMPARE(QDir(dir.filePath("real")).entryList(QDir::Files | QDir::Hidden),
             QStringList{"prog.aut"});
}

void TestNativeFiles::sameFile()
{
    const QDir dir(m_dir.path());
    QVERIFY(testing::writeBytes(dir.filePath("self.HEX"), "x"));
    QVERIFY(QFile::link(dir.filePath("self.HEX"), dir.filePath("link.HEX")));
    // A hard link is a second name for the same file, with no link to resolve, so comparing paths
    // could not show that they are the same.
    QVERIFY(::link(QFile::encodeName(dir.filePath("self.HEX")).constData(),
                   QFile::encodeName(dir.filePath("hard.HEX")).constData()) == 0);
    QVERIFY(isSameFile(dir.filePath("self.HEX"), dir.filePath("./self.HEX")));
    QVERIFY(isSameFile(dir.filePath("self.HEX"), dir.filePath("link.HEX")));
    QVERIFY(isSameFile(dir.filePath("self.HEX"), dir.filePath("hard.HEX")));
    QVERIFY(!isSameFile(dir.filePath("self.HEX"), dir.filePath("other.HEX")));
    // Equal paths are not enough: a file that does not exist is not the same as itself.
    QVERIFY(!isSameFile(dir.filePath("none.HEX"), dir.filePath("none.HEX")));
    QVERIFY(!isSameFile(QString(), QString()));
}

// The class with Q_OBJECT stands in a .cpp file, so its moc output has to be included here;
// without it the program would not link.
QTEST_GUILESS_MAIN(TestNativeFiles)
#include "tst_nativefiles.moc"
