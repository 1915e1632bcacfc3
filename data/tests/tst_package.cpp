// SPDX-License-Identifier: GPL-3.0-or-later
// The Debian package made by cpack, unpacked into a scratch root: every file where the desktop
// and man look for it, the desktop entry and AppStream file valid, the program-file type known,
// the dependencies those of a user's machine, the installed programs able to start.
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// These tests build the Debian package with cpack, unpack it into a temporary directory and
// examine the result with the system's own tools, without installing anything. The setup slot
// fills the scratch root and records the package path, and the later tests depend on both.
// External commands mostly go through one helper that captures exit state and output, so that a
// failed check can print what the tool said. The data slots list paths, sizes or program names,
// and the matching test slot runs once for each row. One test writes a generated MIME database
// into the unpacked tree, so the tree does not stay exactly as extracted.
const QString kAppId = QStringLiteral("org.movaldo.Movaldo");
const QString kMimeType = QStringLiteral("application/x-movaldo-program");
const QString kMimeIcon = QStringLiteral("application-x-movaldo-program");

struct Run {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the program to its end and collects its output, with standard input tied to the null device
// so that a tool asking a question meets end of file instead of hanging the test.
Run run(const QString& program, const QStringList& arguments, const QString& workDir = {})
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    if (!workDir.isEmpty())
        process.setWorkingDirectory(workDir);
    process.start(program, arguments);
    Run r;
    // A failed start, a crash and a wait beyond 180000 ms (three minutes) each leave finished
    // false. The exit code means something only after a normal exit, so callers test finished as
    // well as exitCode.
    r.finished = process.waitForFinished(180000) && process.exitStatus() == QProcess::NormalExit;
    r.exitCode = process.exitCode();
    r.out = QString::fromUtf8(process.readAllStandardOutput());
    r.err = QString::fromUtf8(process.readAllStandardError());
    return r;
}

QString report(const Run& r)
{
    // The two texts go in through a single arg call, so a "%3" that happens to stand in the tool's
    // output is not taken for a place marker.
    return QStringLiteral("exit %1\n%2\n%3").arg(r.exitCode).arg(r.out, r.err);
}

// The keys of a desktop entry's main group.
QMap<QString, QString> desktopKeys(const QString& path)
{
    QFile file(path);
    QMap<QString, QString> keys;
    // An unreadable file gives an empty map. The caller then compares empty values with the
    // expected ones and fails there.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const qsizetype eq = line.indexOf(u'=');
        // The line is cut at its first equals sign, so a value may hold further ones: "A=b=c"
        // gives key "A" and value "b=c". Lines with no key before the sign are passed over, and a
        // key met again replaces the earlier value.
        if (eq > 0 && !line.startsWith(u'#'))
            keys.insert(line.left(eq), line.mid(eq + 1));
    }
    return keys;
}

} // namespace

// Qt Test calls initTestCase before the other slots and skips them if it fails. A slot whose name
// ends in _data supplies the rows for the slot of the same name without that ending, so the two
// must be renamed together.
class TestPackage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void installedFiles_data();
    void installedFiles();
    void pngIcons_data();
    void pngIcons();
    void desktopEntryIsValid();
    void metainfoIsValid();
    void programFilesHaveTheirType();
    void manualPagesRender_data();
    void manualPagesRender();
    void dependenciesAreRuntimeLibraries();
    void installedProgramsStart_data();
    void installedProgramsStart();

private:
    // Turns a path relative to the package root, written without a leading slash, into one under
    // the scratch root. It is meaningful only once initTestCase has set m_root.
    QString installed(const QString& path) const { return m_root.filePath(path); }

    // Holds the built package, the unpacked root and the unzipped manual pages. The directory is
    // removed when this object is destroyed.
    QTemporaryDir m_scratch;
    QDir m_root;
    QString m_deb;
};

void TestPackage::initTestCase()
{
    QVERIFY(m_scratch.isValid());
    const QString out = m_scratch.filePath(QStringLiteral("paquet"));
    const Run cpack = run(QStringLiteral(MOVALDO_CPACK),
                          {"-G", "DEB", "--config", MOVALDO_CPACK_CONFIG, "-B", out});
    QVERIFY2(cpack.finished && cpack.exitCode == 0, qPrintable(report(cpack)));
    const QStringList debs = QDir(out).entryList({"*.deb"}, QDir::Files);
    // Comparing the whole list checks the name, version and architecture, and also that cpack
    // produced exactly one package. It must come before first(), which needs a list that is not
    // empty.
    QCOMPARE(debs, QStringList{QStringLiteral("movaldo_" MOVALDO_VERSION "_amd64.deb")});
    m_deb = QDir(out).filePath(debs.first());

    m_root.setPath(m_scratch.filePath(QStringLiteral("racine")));
    // The -x option only extracts the files: no maintainer script runs and the system's package
    // database is not touched, so no root rights are needed.
    const Run extract = run(QStringLiteral("dpkg-deb"), {"-x", m_deb, m_root.path()});
    QVERIFY2(extract.finished && extract.exitCode == 0, qPrintable(report(extract)));
}

void TestPackage::installedFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("source"); // the file installed as it is, or empty
    const QString doc = QStringLiteral("usr/share/doc/movaldo/");
    const QList<std::pair<QString, QString>> files{
        {"usr/bin/movaldo", {}},
        {"usr/bin/movaldo-run", {}},
        {"usr/bin/movaldo-compile", {}},
        {"usr/bin/movaldo-jaw", {}},
        {"usr/share/applications/" + kAppId + ".desktop", "data/" + kAppId + ".desktop"},
        {"usr/share/metainfo/" + kAppId + ".metainfo.xml", "data/" + kAppId + ".metainfo.xml"},
        {"usr/share/mime/packages/movaldo.xml", "data/movaldo-program.xml"},
        {"usr/share/icons/hicolor/scalable/apps/" + kAppId + ".svg",
         "data/icons/" + kAppId + ".svg"},
        {"usr/share/icons/hicolor/scalable/mimetypes/" + kMimeIcon + ".svg",
         "data/icons/" + kMimeIcon + ".svg"},
        {"usr/share/man/man1/movaldo.1.gz", {}},
        {"usr/share/man/man1/movaldo-run.1.gz", {}},
        {"usr/share/man/man1/movaldo-compile.1.gz", {}},
        {"usr/share/man/man1/movaldo-jaw.1.gz", {}},
        {doc + "README.md", "README.md"},
        {doc + "LICENSE", "LICENSE"},
        {doc + "copyright", "data/copyright"},
        {doc + "guide.md", "docs/guide.md"},
    };
    // A row with an empty source is checked for presence and size alone. The programs and the
    // compressed manual pages are such rows, since no source file matches them byte for byte.
    for (const auto& [path, source] : files)
        QTest::newRow(qPrintable(path)) << path << source;
    // Every picture the guide shows lies beside it, where its links find it.
    QFile guide(QStringLiteral(MOVALDO_SOURCE_DIR "/docs/guide.md"));
    QVERIFY(guide.open(QIODevice::ReadOnly));
    const QString guideText = QString::fromUtf8(guide.readAll());
    // Captures the target of a Markdown image: "![plan](img/a.png)" yields "img/a.png", which
    // becomes a row expecting usr/share/doc/movaldo/img/a.png to equal docs/img/a.png.
    static const QRegularExpression picture(QStringLiteral("!\\[[^\\]]*\\]\\(([^)]+)\\)"));
    int pictures = 0;
    for (auto it = picture.globalMatch(guideText); it.hasNext(); ++pictures) {
        const QString name = it.next().captured(1);
        QTest::newRow(qPrintable(doc + name)) << doc + name << "docs/" + name;
    }
    // Without a lower bound, a pattern that stopped matching would add no rows and the pictures
    // would go unchecked with the test still passing.
    QVERIFY(pictures >= 5);
    // Every example program of the source tree, CR LF line ends and all, and the sounds they
    // play beside them.
    const QDir examples(QStringLiteral(MOVALDO_SOURCE_DIR "/examples"));
    const QStringList programs = examples.entryList({"*.aut", "*.ogg"}, QDir::Files);
    QVERIFY(programs.size() >= 4);
    QVERIFY(programs.contains(QStringLiteral("crane-parlant.ogg")));
    for (const QString& program : programs)
        QTest::newRow(qPrintable(doc + "examples/" + program))
            << doc + "examples/" + program << "examples/" + program;
}

void TestPackage::installedFiles()
{
    QFETCH(QString, path);
    QFETCH(QString, source);
    const QFileInfo file(installed(path));
    QVERIFY2(file.isFile(), qPrintable(path));
    QVERIFY(file.size() > 0);
    if (path.startsWith(u"usr/bin/"))
        QVERIFY(file.isExecutable());
    if (!source.isEmpty()) {
        QFile installedFile(file.filePath());
        QFile sourceFile(QStringLiteral(MOVALDO_SOURCE_DIR "/") + source);
        // Both files are opened without the Text flag, so line ends are compared as stored and a
        // CR LF turned into LF would fail.
        QVERIFY(installedFile.open(QIODevice::ReadOnly) && sourceFile.open(QIODevice::ReadOnly));
        QVERIFY(installedFile.readAll() == sourceFile.readAll());
    }
}

void TestPackage::pngIcons_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("size");
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        // Both "%1" markers are filled by the one arg call, so size 48 gives "48x48".
        const QString folder = QStringLiteral("usr/share/icons/hicolor/%1x%1/").arg(size);
        QTest::addRow("%s %d", "application", size) << folder + "apps/" + kAppId + ".png" << size;
        QTest::addRow("%s %d", "program file", size)
            << folder + "mimetypes/" + kMimeIcon + ".png" << size;
    }
}

void TestPackage::pngIcons()
{
    QFETCH(QString, path);
    QFETCH(int, size);
    // The format is named, so the content must decode as PNG whatever the file is called. A
    // missing file gives a null image as well.
    const QImage image(installed(path), "PNG");
    QVERIFY2(!image.isNull(), qPrintable(path));
    QCOMPARE(image.size(), QSize(size, size));
    QVERIFY(image.hasAlphaChannel());
    // A drawing, not an empty square: the centre pixel is opaque.
    QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);
}

void TestPackage::desktopEntryIsValid()
{
    const QString entry = installed("usr/share/applications/" + kAppId + ".desktop");
    const Run validate = run(QStringLiteral("desktop-file-validate"), {entry});
    QVERIFY2(validate.finished && validate.exitCode == 0, qPrintable(report(validate)));
    // The validator can print warnings and still exit with 0, so silence on both streams is
    // required too.
    QCOMPARE(validate.out + validate.err, QString());

    // What the entry names is in the package.
    const auto keys = desktopKeys(entry);
    // Only the first word of Exec is the program; field codes for the opened files may follow it.
    QCOMPARE(keys.value("Exec").section(u' ', 0, 0), QStringLiteral("movaldo"));
    QVERIFY(QFileInfo(installed("usr/bin/movaldo")).isExecutable());
    QCOMPARE(keys.value("Icon"), kAppId);
    // The semicolon belongs to the value, since desktop entry lists end each item with one.
    QCOMPARE(keys.value("MimeType"), kMimeType + ";");
    for (const char* category : {"Electronics", "Engineering"})
        QVERIFY2(keys.value("Categories").split(u';').contains(QLatin1String(category)), category);
}

void TestPackage::metainfoIsValid()
{
    // With --no-net the addresses in the file are not fetched, so the result does not depend on a
    // connection.
    const Run validate =
        run(QStringLiteral("appstreamcli"),
            {"validate", "--no-net", installed("usr/share/metainfo/" + kAppId + ".metainfo.xml")});
    QVERIFY2(validate.finished && validate.exitCode == 0, qPrintable(report(validate)));
}

// The shared MIME database built from the package alone maps *.aut to the program type,
// with the package's own icon.
void TestPackage::programFilesHaveTheirType()
{
    const QString mime = installed("usr/share/mime");
    // The tool reads the packages folder below this directory and writes globs2 and icons beside
    // it, inside the scratch root.
    const Run update = run(QStringLiteral("update-mime-database"), {mime});
    QVERIFY2(update.finished && update.exitCode == 0, qPrintable(report(update)));
    QFile globs(mime + "/globs2");
    QVERIFY(globs.open(QIODevice::ReadOnly | QIODevice::Text));
    // Each line of globs2 is weight, type and pattern, and 50 is the weight a pattern has when its
    // XML gives none. Splitting first makes the whole line have to match.
    QVERIFY(QString::fromUtf8(globs.readAll()).split(u'\n').contains("50:" + kMimeType + ":*.aut"));
    QFile specific(mime + "/icons");
    QVERIFY(specific.open(QIODevice::ReadOnly | QIODevice::Text));
    QVERIFY(QString::fromUtf8(specific.readAll()).contains(kMimeType + ":" + kMimeIcon));
}

void TestPackage::manualPagesRender_data()
{
    QTest::addColumn<QString>("program");
    for (const char* program : {"movaldo", "movaldo-run", "movaldo-compile", "movaldo-jaw"})
        QTest::newRow(program) << QString::fromLatin1(program);
}

// Each installed page unpacks and formats without a single groff warning.
void TestPackage::manualPagesRender()
{
    QFETCH(QString, program);
    const QString page = m_scratch.filePath(program + ".1");
    QProcess gunzip;
    // The output must be redirected before start; with -dc the page goes there and the .gz in the
    // unpacked tree stays in place.
    gunzip.setStandardOutputFile(page);
    gunzip.start(QStringLiteral("gzip"),
                 {"-dc", installed("usr/share/man/man1/" + program + ".1.gz")});
    QVERIFY(gunzip.waitForFinished(30000));
    QCOMPARE(gunzip.exitCode(), 0);
    // The -ww option turns on all warnings, which arrive on standard error and are checked below.
    // The options after -P reach the terminal driver and suppress escape sequences and
    // overstriking, so the headings can be found as plain text.
    const Run groff = run(QStringLiteral("groff"),
                          {"-k", "-Kutf8", "-man", "-Tutf8", "-ww", "-rLL=100n", "-P-cbou", page});
    QVERIFY2(groff.finished && groff.exitCode == 0, qPrintable(report(groff)));
    QCOMPARE(groff.err, QString());
    for (const char* heading : {"NOM", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "VOIR AUSSI"})
        QVERIFY2(groff.out.contains(QStringLiteral("\n%1\n").arg(QLatin1String(heading))), heading);
    QVERIFY(groff.out.contains(program + " - "));
}

void TestPackage::dependenciesAreRuntimeLibraries()
{
    const Run fields = run(QStringLiteral("dpkg-deb"), {"-f", m_deb, "Depends"});
    QVERIFY2(fields.finished && fields.exitCode == 0, qPrintable(report(fields)));
    const QString depends = fields.out.trimmed();
    QStringList names;
    // Drops the version condition: "libc6 (>= x), libpulse0" gives "libc6" and "libpulse0". Where
    // an item offers alternatives, only the first is kept.
    for (const QString& item : depends.split(u',', Qt::SkipEmptyParts))
        names << item.trimmed().section(u' ', 0, 0);
    for (const char* library :
         {"libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6serialport6", "libqt6multimedia6",
          "libpulse0", "libsndfile1", "libasound2", "libc6"})
        QVERIFY2(names.contains(QLatin1String(library)), qPrintable(depends));
    // Each alternative carries its own anchor. "^gcc$" matches that name alone, so a runtime
    // package such as libgcc-s1 passes, while "^clang" also catches names with a suffix.
    static const QRegularExpression buildTool(
        QStringLiteral("-dev$|^cmake$|^ninja|^g\\+\\+|^gcc$|^clang|^gpsim|^gputils|^pkg-config"));
    for (const QString& name : names)
        QVERIFY2(!buildTool.match(name).hasMatch(), qPrintable(depends));
}

void TestPackage::installedProgramsStart_data()
{
    QTest::addColumn<QString>("program");
    QTest::newRow("movaldo") << QStringLiteral("usr/bin/movaldo");
    QTest::newRow("movaldo-run") << QStringLiteral("usr/bin/movaldo-run");
    QTest::newRow("movaldo-compile") << QStringLiteral("usr/bin/movaldo-compile");
    QTest::newRow("movaldo-jaw") << QStringLiteral("usr/bin/movaldo-jaw");
}

// The installed tools load their libraries from the system, not from the build tree.
void TestPackage::installedProgramsStart()
{
    QFETCH(QString, program);
    // Asking for help makes the program load its shared libraries, print and exit; one that cannot
    // be loaded exits with an error instead.
    const Run help = run(installed(program), {"--help"});
    QVERIFY2(help.finished && help.exitCode == 0, qPrintable(report(help)));
    QVERIFY2(help.out.contains(QFileInfo(program).fileName()), qPrintable(help.out));
}

// Creates a QCoreApplication, so the tests need no display; QImage can decode the icons without
// one.
QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
