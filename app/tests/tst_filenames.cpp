// SPDX-License-Identifier: GPL-3.0-or-later
// Files and names through the real windows and tools: two windows sharing one settings file,
// a settings file holding names in two charsets, a program name that is no UTF-8, and HEX
// names that never land on the program or on an unrelated file.
#include "app/compilelauncher.h"
#include "app/compilewindow.h"
#include "app/filewiring.h"
#include "app/mainwindow.h"
#include "app/programview.h"
#include "common/colours.h"
#include "link/switchingline.h"
#include "panel/lamp.h"
#include "storage/atomicfile.h"
#include "storage/localnames.h"
#include "storage/moduleini.h"
#include "storage/programfile.h"
#include "testing/testfiles.h"
#include "ui_form1.h"
#include "ui_form2.h"

#include <filesystem>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace movaldo;

namespace {

// Blank entries are kept, since their places show how the list has shifted.
QStringList items(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// exitCode stays -1 when the tool crashed or did not finish in time, so such a run matches no
// expected code.
struct ToolRun {
    int exitCode = -1;
    QString err;
};

// Runs movaldo-compile in `folder` through the shell, so that its arguments reach it as the
// bytes given (printf escapes), not as Qt would encode them.
ToolRun compileInShell(const QString& folder, const QString& shellArguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    // With no input to wait for, a tool that reads it gets end of file at once.
    process.setStandardInputFile(QProcess::nullDevice());
    // The tool's path arrives as $0 and needs no quoting, but shellArguments is pasted in as shell
    // text, so the caller must quote it. exec puts the tool in the shell's place, which makes the
    // exit code the tool's own.
    process.start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"), QStringLiteral("exec \"$0\" ") + shellArguments,
                   QStringLiteral(MOVALDO_COMPILE_CLI)});
    ToolRun run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace

// Checks that a file name keeps its exact bytes on the way through the main window, the settings
// file, the compile window and the command-line tool. The window tests start one or more windows
// on the same settings file, act through the name box and the buttons, then compare the bytes on
// disk with those expected. The tool tests go through compileInShell(). Both folders are new for
// each test and each data row, so no recent name or HEX is carried over.
class TestFileNames : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void twoWindowsKeepBothNames();
    void defaultNamesInTheHomeFolder();
    void windowSavesOeAndEuro();
    void mixedCharsetSettingsKept();
    void programNameNotUtf8();
    void compileWindowNeverWritesOverTheProgram();
    void toolHexNames_data();
    void toolHexNames();
    void toolNamesAMissingFileByItsBytes();

private:
    std::unique_ptr<app::MainWindow> newWindow();
    QString iniPath() const { return m_config->filePath(QStringLiteral("Zaruz.ini")); }
    QString path(const QString& name) const { return m_work->filePath(name); }
    static void save(app::MainWindow& window, const QString& name);
    static void load(app::MainWindow& window, const QString& name);

    // Holds the programs and their HEX; the settings file is kept apart in m_config.
    std::unique_ptr<QTemporaryDir> m_work;
    std::unique_ptr<QTemporaryDir> m_config;
    // One line for each window a test starts; they outlive the windows.
    std::vector<std::unique_ptr<link::SwitchingLine>> m_lines;
};

void TestFileNames::init()
{
    m_work = std::make_unique<QTemporaryDir>();
    m_config = std::make_unique<QTemporaryDir>();
    QVERIFY(m_work->isValid() && m_config->isValid());
}

void TestFileNames::cleanup()
{
    // Windows are locals of the tests and are gone by now, so the lines they refer to can go too.
    // The folder's contents must be removed before m_work is reset, while its path is still known.
    m_lines.clear();
    // QTemporaryDir cannot name the entries that are no UTF-8 to remove them.
    std::filesystem::remove_all(QFile::encodeName(m_work->path()).toStdString());
    m_config.reset();
    m_work.reset();
}

// The caller owns the window, while its line stays in m_lines until cleanup(). The vector holds
// pointers, so starting a second window may move the pointers but not the line the first window
// refers to.
std::unique_ptr<app::MainWindow> TestFileNames::newWindow()
{
    // Windows of the same user: the same settings file.
    link::SwitchingLine& line = *m_lines.emplace_back(std::make_unique<link::SwitchingLine>());
    auto window = std::make_unique<app::MainWindow>(
        app::WindowEnvironment{.line = line, .settingsFile = iniPath()});
    window->show();
    return window;
}

// Acts as a user does, through the name box and the button, and reports nothing itself: a failure
// shows as a child message box named "fileError".
void TestFileNames::save(app::MainWindow& window, const QString& name)
{
    window.ui().Text4->setText(name);
    QTest::mouseClick(window.ui().Command10, Qt::LeftButton);
}

void TestFileNames::load(app::MainWindow& window, const QString& name)
{
    window.ui().Text4->setText(name);
    QTest::mouseClick(window.ui().Command11, Qt::LeftButton);
}

// The second window is started before a.aut is saved, so it can know that name only by reading the
// settings file again when it saves. Had it written back the list it started with, a.aut would be
// lost.
void TestFileNames::twoWindowsKeepBothNames()
{
    const auto first = newWindow();
    const auto second = newWindow();
    save(*first, path("a.aut"));
    save(*second, path("b.aut"));
    QCOMPARE(items(second->ui().Combo2), (QStringList{"", "", path("a.aut"), path("b.aut")}));
    for (int n = 1; n <= 2; ++n)
        QCOMPARE(storage::ScanIniKey(iniPath(), "recent", QStringLiteral("recent%1").arg(n + 2)),
                 path(n == 1 ? "a.aut" : "b.aut"));

    // The first window still shows its own list until it saves or loads; then it follows.
    QCOMPARE(items(first->ui().Combo2), (QStringList{"", "", "", path("a.aut")}));
    // a.aut is already listed: loading it brings in b.aut from the other window but neither
    // repeats nor moves a.aut.
    load(*first, path("a.aut"));
    QCOMPARE(items(first->ui().Combo2), (QStringList{"", "", path("a.aut"), path("b.aut")}));
    save(*first, path("c.aut"));
    QCOMPARE(items(first->ui().Combo2),
             (QStringList{"", path("a.aut"), path("b.aut"), path("c.aut")}));
    // StrRecent runs from newest to oldest, the reverse of Combo2, so its blank comes last.
    QCOMPARE(first->fileWiring().state().StrRecent,
             (std::array<QString, 4>{path("c.aut"), path("b.aut"), path("a.aut"), ""}));
}

void TestFileNames::defaultNamesInTheHomeFolder()
{
    const QByteArray home = qgetenv("HOME");
    const QString homeFolder = path("maison.d");
    QVERIFY(QDir().mkpath(homeFolder));
    // HOME is changed only around the call that reads it. No check stands between the change and
    // the restore, because a failing one returns at once and would leave HOME altered for the
    // tests that follow.
    qputenv("HOME", QFile::encodeName(homeFolder));
    const auto window = newWindow();
    qputenv("HOME", home);
    // A full path in the home folder, not a file named "c:\myprog.aut" here.
    QCOMPARE(window->ui().Text4->text(), homeFolder + QStringLiteral("/myprog.aut"));
    QTest::mouseClick(window->ui().Command10, Qt::LeftButton);
    QVERIFY(!window->findChild<QMessageBox*>("fileError"));
    QCOMPARE(testing::readBytes(homeFolder + QStringLiteral("/myprog.aut")),
             QByteArray("START:\r\nEND\r\n"));
    // Here a backslash is an ordinary character, so such a name would make a file in the current
    // folder.
    QVERIFY(!QFile::exists(QStringLiteral("c:\\myprog.aut")));
    // Its HEX beside it, even with a dot in the home folder's name.
    QTest::mouseClick(window->ui().Command14, Qt::LeftButton);
    app::CompileWindow* compile = window->compileLauncher().window();
    // The suffix must be cut at the last dot of the file name. Cut at the first dot of the path,
    // maison.d/myprog.aut would give maison.HEX.
    QCOMPARE(compile->ui().Text2->text(), homeFolder + QStringLiteral("/myprog.HEX"));
    // With no program name, the fallback is in the home folder too.
    compile->close();
    // window() turns null only after events have run, and the next click must open a new compile
    // window.
    QTRY_VERIFY(!window->compileLauncher().window());
    window->ui().Text4->clear();
    // Set again because the fallback name is worked out at the click, not when the window starts.
    qputenv("HOME", QFile::encodeName(homeFolder));
    QTest::mouseClick(window->ui().Command14, Qt::LeftButton);
    qputenv("HOME", home);
    QCOMPARE(window->compileLauncher().window()->ui().Text2->text(),
             homeFolder + QStringLiteral("/RiDozodu.hex"));
}

void TestFileNames::windowSavesOeAndEuro()
{
    const auto window = newWindow();
    const QString text = QString::fromUtf8("START:\r\nCŒUR: \r\n 0  1  128\r\n€ œ “x”\r\nEND\r\n");
    window->programView().setText(text);
    save(*window, path("coeur.aut"));
    QVERIFY(!window->findChild<QMessageBox*>("fileError"));
    // One byte for each character, as in Windows-1252: Œ is 8C, € is 80, œ is 9C and the curly
    // quotes are 93 and 94. UTF-8 would take two or three bytes for each of these.
    QCOMPARE(testing::readBytes(path("coeur.aut")),
             QByteArray("START:\r\nC\x8CUR: \r\n 0  1  128\r\n\x80 \x9C \x93x\x94\r\nEND\r\n"));
    // Replaced before loading, so that the text compared next must come from the file.
    window->programView().setText(QStringLiteral("START:\r\nEND\r\n"));
    load(*window, path("coeur.aut"));
    QCOMPARE(window->programView().text(), text);
    QCOMPARE(panel::background(window->ui().Label9), common::kGreen);
}

void TestFileNames::mixedCharsetSettingsKept()
{
    const QByteArray fixture =
        testing::readBytes(QStringLiteral(MOVALDO_SOURCE_DIR "/storage/tests/mixed_names.ini"));
    QVERIFY(testing::writeBytes(iniPath(), fixture));
    const auto window = newWindow();
    const QStringList shown = items(window->ui().Combo2);
    QCOMPARE(shown.size(), qsizetype(4));
    QCOMPARE(shown[2], QString::fromUtf8("/home/jo/été.aut"));
    // E9 followed by "t" is not valid UTF-8. A plain decoder would put a replacement character
    // there and lose the byte, while localBytes() must be able to give it back.
    QVERIFY(!shown[1].contains(QChar::ReplacementCharacter));
    QCOMPARE(storage::localBytes(shown[1]), QByteArray("C:\\\xE9t\xE9.aut"));

    save(*window, path("new.aut"));
    // Every name moved one key up with its own bytes; every other line as it was.
    QByteArray expected = fixture;
    // Blank entries shift like names: the blank recent4 becomes recent3 and the old recent1 drops
    // out. If the fixture's block no longer matched this text, replace() would change nothing and
    // the comparison below would fail.
    expected.replace(
        "recent1=\r\nrecent2=C:\\\xE9t\xE9.aut\r\nrecent3=/home/jo/\xC3\xA9t\xC3\xA9.aut\r\n"
        "recent4=\r\n",
        "recent1=C:\\\xE9t\xE9.aut\r\nrecent2=/home/jo/\xC3\xA9t\xC3\xA9.aut\r\n"
        "recent3=\r\nrecent4=" +
            QFile::encodeName(path("new.aut")) + "\r\n");
    QCOMPARE(testing::readBytes(iniPath()), expected);
    // EF BF BD is the replacement character in UTF-8.
    QVERIFY(!testing::readBytes(iniPath()).contains("\xEF\xBF\xBD"));
}

void TestFileNames::programNameNotUtf8()
{
    // In such a literal, \xE9 takes in any hex digit that follows it, so the next character must
    // not be 0 to 9 or a to f.
    const QByteArray raw = QFile::encodeName(m_work->path()) + "/caf\xE9.aut";
    const QString name = storage::fileNameFromNative(raw);
    QVERIFY(storage::writeFileAtomically(name, "START:\r\nDELAYMS 10\r\nEND\r\n").ok);
    // The name reaches the window only through the settings file; the test never types it.
    QVERIFY(testing::writeBytes(iniPath(), "[recent]\r\nrecent1=" + raw +
                                               "\r\nrecent2=\r\nrecent3=\r\nrecent4=\r\n"));
    const auto window = newWindow();
    QTest::mouseClick(window->ui().Command13, Qt::LeftButton);
    QVERIFY(!window->findChild<QMessageBox*>("fileError"));
    QCOMPARE(window->programView().text(), QStringLiteral("START:\r\nDELAYMS 10\r\nEND\r\n"));
    QCOMPARE(panel::background(window->ui().Label9), common::kGreen);

    // Saved back under the same bytes, and its HEX beside it under the derived bytes.
    window->programView().setText(QStringLiteral("START:\r\nEND\r\n"));
    QTest::mouseClick(window->ui().Command10, Qt::LeftButton);
    QVERIFY(!window->findChild<QMessageBox*>("fileError"));
    // Read back through the same byte-exact name, so a save under a re-encoded name would leave
    // the old text here.
    QCOMPARE(storage::loadProgramFile(name).text, QStringLiteral("START:\r\nEND\r\n"));
    QTest::mouseClick(window->ui().Command14, Qt::LeftButton);
    app::CompileWindow* compile = window->compileLauncher().window();
    QVERIFY(compile);
    QTest::mouseClick(compile->ui().Command1, Qt::LeftButton);
    QTest::mouseClick(compile->ui().Command2, Qt::LeftButton);
    QVERIFY(!compile->findChild<QMessageBox*>("compileError"));
    QVERIFY(storage::FileExists(
        storage::fileNameFromNative(QFile::encodeName(m_work->path()) + "/caf\xE9.HEX")));
}

void TestFileNames::compileWindowNeverWritesOverTheProgram()
{
    const QByteArray program("START:\r\n 0  1  128\r\nEND\r\n");
    QVERIFY(testing::writeBytes(path("self.HEX"), program));
    const auto window = newWindow();
    load(*window, path("self.HEX"));
    QTest::mouseClick(window->ui().Command14, Qt::LeftButton);
    app::CompileWindow* compile = window->compileLauncher().window();
    // The derived HEX name is the program's own, which is the case to be refused.
    QCOMPARE(compile->ui().Text2->text(), path("self.HEX"));
    QTest::mouseClick(compile->ui().Command1, Qt::LeftButton);
    QTest::mouseClick(compile->ui().Command2, Qt::LeftButton);
    QMessageBox* box = nullptr;
    // The box may appear only after events have run, so the lookup is repeated. The assignment
    // inside the check keeps the pointer for the lines below.
    QTRY_VERIFY((box = compile->findChild<QMessageBox*>("compileError")));
    QVERIFY2(box->text().contains(QStringLiteral("fichier du programme")), qPrintable(box->text()));
    QCOMPARE(testing::readBytes(path("self.HEX")), program);
    QCOMPARE(panel::background(compile->ui().Text2), common::kLightRed);
}

void TestFileNames::toolHexNames_data()
{
    QTest::addColumn<QString>("arguments"); // shell words
    // File names as the bytes on disk.
    QTest::addColumn<QByteArray>("program");   // created before the run
    QTest::addColumn<QByteArray>("written");   // the HEX expected; "" when none
    QTest::addColumn<QByteArray>("untouched"); // an existing file that must stay as it was
    QTest::addColumn<int>("exitCode");
    // Cutting at the first dot would turn v1.2/sub/show.aut into v1.HEX, so a file of that name is
    // put there to show any overwriting.
    QTest::newRow("dot in a folder")
        << "v1.2/sub/show.aut" << QByteArray("v1.2/sub/show.aut") << QByteArray("v1.2/sub/show.HEX")
        << QByteArray("v1.HEX") << 0;
    // Here a cut at the first dot would leave just .HEX.
    QTest::newRow("relative dot folder")
        << "./ok.aut" << QByteArray("ok.aut") << QByteArray("ok.HEX") << QByteArray(".HEX") << 0;
    QTest::newRow("program named like its HEX")
        << "self.HEX" << QByteArray("self.HEX") << QByteArray() << QByteArray("self.HEX") << 2;
    // ./p.aut and p.aut are two spellings of one file, so comparing the names as text would not
    // catch this.
    QTest::newRow("output named as the program")
        << "p.aut -o ./p.aut" << QByteArray("p.aut") << QByteArray() << QByteArray("p.aut") << 2;
    // printf takes octal: 351 is 3 x 64 + 5 x 8 + 1 = 233, which is E9.
    QTest::newRow("name that is no UTF-8")
        << "\"$(printf 'caf\\351.aut')\"" << QByteArray("caf\xE9.aut") << QByteArray("caf\xE9.HEX")
        << QByteArray() << 0;
}

void TestFileNames::toolHexNames()
{
    QFETCH(QString, arguments);
    QFETCH(QByteArray, program);
    QFETCH(QByteArray, written);
    QFETCH(QByteArray, untouched);
    QFETCH(int, exitCode);
    // Joins the names as bytes, so that the E9 is never taken for text on the way.
    const auto raw = [&](const QByteArray& name) {
        return storage::fileNameFromNative(QFile::encodeName(m_work->path()) + '/' + name);
    };
    QDir(m_work->path()).mkpath(QStringLiteral("v1.2/sub"));
    const QByteArray source("START:\r\n 0  1  128\r\nGOTO START\r\nEND\r\n");
    const QByteArray other("not ours\r\n");
    // When the row names the program itself as untouched, no other file is made: the program's own
    // source is what must survive.
    if (!untouched.isEmpty() && untouched != program)
        QVERIFY(testing::writeBytes(raw(untouched), other));
    QVERIFY(storage::writeFileAtomically(raw(program), source).ok);
    const ToolRun run = compileInShell(m_work->path(), arguments);
    // Used instead of QCOMPARE so that a wrong exit code prints what the tool said.
    QVERIFY2(run.exitCode == exitCode, qPrintable(run.err));
    // Every Intel HEX record starts with a colon, so this tells the output from a program source.
    // loadProgramFile() serves only to read the text.
    if (!written.isEmpty())
        QVERIFY(storage::loadProgramFile(raw(written)).text.startsWith(u':'));
    if (!untouched.isEmpty())
        QCOMPARE(testing::readBytes(raw(untouched)), untouched == program ? source : other);
    // The refusal must give its reason, so that an exit code of 2 for some other error does not
    // pass.
    if (exitCode != 0)
        QVERIFY2(run.err.contains(QStringLiteral("programme lui-même")), qPrintable(run.err));
}

void TestFileNames::toolNamesAMissingFileByItsBytes()
{
    const ToolRun run = compileInShell(m_work->path(), "\"$(printf 'absent\\351.aut')\"");
    QCOMPARE(run.exitCode, 2);
    // The odd byte is written out as \xe9 in plain ASCII. Sent raw, it would become a replacement
    // character when compileInShell() decodes the message as UTF-8.
    QVERIFY2(run.err.contains(QStringLiteral("absent\\xe9.aut")), qPrintable(run.err));
}

QTEST_MAIN(TestFileNames)
#include "tst_filenames.moc"
