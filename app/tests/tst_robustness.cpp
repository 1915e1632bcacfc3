// SPDX-License-Identifier: GPL-3.0-or-later
// Bad input and faults on the real main window and the command-line tools: big programs,
// binary files, garbage settings, letters in the number boxes, the port lost during a run,
// and files that cannot be written. Each either works or says why in French; nothing is lost.
#include "app/compilelauncher.h"
#include "app/compilewindow.h"
#include "app/diagnosticslist.h"
#include "app/filewiring.h"
#include "app/mainwindow.h"
#include "app/portwiring.h"
#include "app/programview.h"
#include "app/runwiring.h"
#include "app/settingsfile.h"
#include "common/colours.h"
#include "compiler/codegenerator.h"
#include "panel/lamp.h"
#include "storage/moduleini.h"
#include "storage/programfile.h"
#include "storage/windows1252.h"
#include "testing/messageboxes.h"
#include "testing/pseudoterminal.h"
#include "testing/testfiles.h"
#include "testing/testhelpers.h"
#include "testing/windowfixture.h"
#include "ui_form1.h"
#include "ui_form2.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace movaldo;

namespace {

QByteArray servoLine(int card, int servo, int position)
{
    return QStringLiteral(" %1  %2  %3\r\n").arg(card).arg(servo).arg(position).toLatin1();
}

// Servo lines and 1 ms waits, looping back to START, past one mebibyte.
QByteArray megabyteProgram()
{
    QByteArray p("START:\r\n");
    for (int i = 0; p.size() < 1024 * 1024; ++i)
        p += servoLine(i % 8, (i / 8) % 8, 4 + i % 250) + "DELAYMS 1\r\n";
    return p + "GOTO START\r\nEND\r\n";
}

QByteArray manyLines(int lines)
{
    QByteArray p("START:\r\n");
    for (int i = 0; i < lines - 3; ++i)
        p += i % 2 ? QByteArray("DELAYMS 1\r\n") : servoLine(0, i % 8, 4 + i % 250);
    return p + "GOTO START\r\nEND\r\n";
}

// START and `procedures` more labels, each one called from the main loop.
QByteArray manyLabels(int procedures)
{
    QByteArray p("START:\r\n");
    for (int i = 1; i <= procedures; ++i)
        p += "CALL PROC" + QByteArray::number(i) + "\r\n";
    p += "GOTO START\r\n";
    for (int i = 1; i <= procedures; ++i)
        p += "PROC" + QByteArray::number(i) + ":\r\n" + servoLine(0, 1, 4 + i % 250) + "RETURN\r\n";
    return p + "END\r\n";
}

// Each procedure calls the next before returning: `depth` CALLs pending at the deepest.
QByteArray nestedCalls(int depth)
{
    QByteArray p("START:\r\n");
    for (int i = 1; i <= depth; ++i)
        p += "CALL PROC" + QByteArray::number(i) + "\r\nPROC" + QByteArray::number(i) + ":\r\n";
    return p + servoLine(0, 2, 100) + "RETURN\r\nEND\r\n";
}

QByteArray bytesRange(int from, int to)
{
    QByteArray b;
    for (int v = from; from <= to ? v <= to : v >= to; v += from <= to ? 1 : -1)
        b += char(v);
    return b;
}

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray b(size, Qt::Uninitialized);
    for (char& c : b)
        c = char(random.bounded(256));
    return b;
}

// What the file gives once loaded and saved: each LF without its CR gains one, nothing else.
QByteArray withCrBeforeLoneLf(const QByteArray& bytes)
{
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
            out += '\r';
        out += bytes[i];
    }
    return out;
}

QStringList filesIn(const QString& folder)
{
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    files.removeAll(QStringLiteral("Zaruz.ini"));
    files.sort();
    return files;
}

// A pseudo-terminal made by socat under a fixed name, whose bytes come out on socat's
// standard output: stopping it and starting it again is a port that goes and comes back
// under the same name.
class SocatPort {
public:
    explicit SocatPort(QString link) : m_link(std::move(link)) {}
    ~SocatPort() { stop(); }
    bool start()
    {
        m_process.start(QStringLiteral("socat"),
                        {QStringLiteral("-u"), QStringLiteral("pty,link=%1,rawer").arg(m_link),
                         QStringLiteral("STDOUT")});
        if (!m_process.waitForStarted(5000))
            return false;
        QDeadlineTimer deadline(5000);
        while (!QFileInfo::exists(m_link) && !deadline.hasExpired())
            QTest::qWait(10);
        return QFileInfo::exists(m_link);
    }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
    QByteArray read(int count, int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (m_process.bytesAvailable() < count && !deadline.hasExpired())
            QTest::qWait(5);
        return m_process.read(count);
    }
    void drain() { m_process.readAll(); }

private:
    QString m_link;
    QProcess m_process;
};

} // namespace

class TestRobustness : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void bigPrograms_data();
    void bigPrograms();
    void binaryFileAsProgram_data();
    void binaryFileAsProgram();
    void garbageSettings_data();
    void garbageSettings();
    void lettersInNumberBoxes_data();
    void lettersInNumberBoxes();
    void portLostDuringRun_data();
    void portLostDuringRun();
    void portLostUnderMovaldoRun();
    void unwritableFiles_data();
    void unwritableFiles();

private:
    void start(const QByteArray& ini = QByteArray(), const QString& settingsFile = QString());
    // Started with Com1 standing for a new pseudo-terminal, which start-up opens.
    testing::PseudoTerminal& startWithPty();
    Ui::Form1& ui() { return m_window->ui(); }
    QString path(const QString& name) const { return m_work->filePath(name); }
    QString iniPath() const { return m_fixture.iniPath(); }
    runner::RunDriver& driver() { return m_window->runWiring().driver(); }
    app::CompileWindow* openCompileWindow();
    void loadFile(const QString& name);
    void fillDisk(const QString& folder);
    // Runs `action` with a full disk: the tmpfs filled when it could be mounted, else a file
    // size limit of a few bytes for this process and its children.
    void withFullDisk(const std::function<void()>& action);

    std::unique_ptr<QTemporaryDir> m_work;
    testing::WindowFixture m_fixture;
    app::MainWindow* m_window = nullptr;
    QTemporaryDir m_tmpfsDir;
    bool m_tmpfs = false;
};

void TestRobustness::initTestCase()
{
    // A small tmpfs is a disk that can really be filled; mounting needs root. In a mount
    // namespace of its own, it goes away with the test even if the test crashes.
    QVERIFY(m_tmpfsDir.isValid());
    if (::unshare(CLONE_NEWNS) == 0)
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    m_tmpfs = ::mount("tmpfs", QFile::encodeName(m_tmpfsDir.path()).constData(), "tmpfs", 0,
                      "size=64k") == 0;
    if (!m_tmpfs)
        qInfo("tmpfs cannot be mounted here: a full disk is a file size limit instead");
}

void TestRobustness::cleanupTestCase()
{
    if (m_tmpfs)
        ::umount(QFile::encodeName(m_tmpfsDir.path()).constData());
}

void TestRobustness::init()
{
    m_work = std::make_unique<QTemporaryDir>();
    QVERIFY(m_work->isValid());
    m_fixture.newConfigFolder();
}

void TestRobustness::cleanup()
{
    m_fixture.stop();
    m_window = nullptr;
    m_work.reset();
    QDir tmpfs(m_tmpfsDir.path());
    for (const QString& name : tmpfs.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile::setPermissions(tmpfs.filePath(name), QFile::ReadOwner | QFile::WriteOwner);
        tmpfs.remove(name);
    }
}

void TestRobustness::start(const QByteArray& ini, const QString& settingsFile)
{
    // The beep is silent without a sound server and takes its 100 ms either way.
    m_window = m_fixture.start(testing::WindowFixture::Options()
                                   .withIni(ini)
                                   .withSettingsFile(settingsFile)
                                   .withoutBeep());
}

testing::PseudoTerminal& TestRobustness::startWithPty()
{
    m_window = m_fixture.start(testing::WindowFixture::Options().withPty().withoutBeep());
    return m_fixture.pty();
}

app::CompileWindow* TestRobustness::openCompileWindow()
{
    QTest::mouseClick(ui().Command14, Qt::LeftButton);
    return m_window->compileLauncher().window();
}

void TestRobustness::loadFile(const QString& name)
{
    ui().Text4->setText(name);
    QTest::mouseClick(ui().Command11, Qt::LeftButton);
}

void TestRobustness::fillDisk(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder + QStringLiteral("/filler")).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QVERIFY(fd >= 0);
    const QByteArray block(4096, 'x');
    while (::write(fd, block.constData(), std::size_t(block.size())) > 0) {
    }
    // The last partial page too.
    while (::write(fd, "x", 1) > 0) {
    }
    ::close(fd);
}

void TestRobustness::withFullDisk(const std::function<void()>& action)
{
    if (m_tmpfs) {
        fillDisk(m_tmpfsDir.path());
        action();
        return;
    }
    // Without a tmpfs: writing past 16 bytes fails as a full disk would (the signal that
    // would end the process is ignored, so the write just fails).
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit tiny = old;
    tiny.rlim_cur = 16;
    ::setrlimit(RLIMIT_FSIZE, &tiny);
    action();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
}

// ---------------------------------------------------------------------------------------
// Big programs: Load, RUN, STOP, Compile and Save on the window, and both tools. How long
// each blocks the window is measured by bench_bigprogram, not here.

void TestRobustness::bigPrograms_data()
{
    QTest::addColumn<QByteArray>("program");
    QTest::addColumn<QString>("runMessage");     // "": it runs until STOP
    QTest::addColumn<QString>("compileMessage"); // "": it compiles without a report
    const QString tooLong = QStringLiteral("programme trop long : ");
    QTest::newRow("1 Mo") << megabyteProgram() << QString() << tooLong;
    QTest::newRow("5000 lignes") << manyLines(5000) << QString() << tooLong;
    QTest::newRow("500 labels") << manyLabels(499) << QString() << tooLong;
    QTest::newRow("CALL imbriqués au-delà de la limite")
        << nestedCalls(150) << QStringLiteral(" : plus de 101 CALL attendent leur RETURN")
        << QString();
}

void TestRobustness::bigPrograms()
{
    QFETCH(QByteArray, program);
    QFETCH(QString, runMessage);
    QFETCH(QString, compileMessage);
    testing::PseudoTerminal& pty = startWithPty();
    QVERIFY(m_window->line().isOpen());
    testing::MessageBoxes boxes;
    const QString file = path(QStringLiteral("big.aut"));
    QVERIFY(testing::writeBytes(file, program));

    // Load
    loadFile(file);
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(u'|')));
    QCOMPARE(m_window->programView().text(), QString::fromLatin1(program));
    QCOMPARE(panel::background(ui().Label9), common::kGreen);

    // RUN, the window live during it, STOP
    QTest::mouseClick(ui().Command8, Qt::LeftButton);
    if (runMessage.isEmpty()) {
        QCOMPARE(panel::background(ui().Label5), common::kGreen);
        QVERIFY(pty.readPumping(4, 10000).startsWith('\xFF'));
        ui().HScroll1_7->setValue(77);
        QCOMPARE(ui().LMess->text(), QStringLiteral("255, 0, 7, 77"));
        QVERIFY(driver().isRunning());
        QTest::mouseClick(ui().Command9, Qt::LeftButton);
        QCOMPARE(panel::background(ui().Label5), common::kRed);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(boxes.saw(runMessage), 10000);
        QCOMPARE(boxes.titles().last(), QStringLiteral("Erreur"));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!driver().isRunning(), 10000);
    QCOMPARE(panel::background(ui().Label5), common::kRed);

    // Compile: a complete image, with the reason when the chip cannot hold the program.
    boxes.clear();
    app::CompileWindow* compile = openCompileWindow();
    QVERIFY(compile);
    QTest::mouseClick(compile->ui().Command1, Qt::LeftButton);
    // The compiler's reports are in the Compile window's list, each with its line, no box.
    QTest::qWait(50);
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(u'|')));
    const QStringList rows = compile->diagnostics().list().rowTexts();
    const std::vector<compiler::Diagnostic> reports =
        compiler::GenerateCode(QString::fromLatin1(program)).diagnostics;
    QCOMPARE(reports.empty(), compileMessage.isEmpty());
    for (const compiler::Diagnostic& d : reports)
        QVERIFY(rows.contains(QStringLiteral("Ligne %1 : erreur : %2").arg(d.line).arg(d.message)));
    if (!compileMessage.isEmpty())
        QVERIFY2(!rows.filter(QStringLiteral(" : erreur : ") + compileMessage).isEmpty(),
                 qPrintable(rows.join(u'|')));
    QVERIFY(compile->hexText().endsWith(QStringLiteral(":00000001FF\r\n")));
    compile->close();
    boxes.clear();

    // Save: the same bytes under another name.
    const QString copy = path(QStringLiteral("copy.aut"));
    ui().Text4->setText(copy);
    QTest::mouseClick(ui().Command10, Qt::LeftButton);
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(u'|')));
    QCOMPARE(testing::readBytes(copy), program);

    // The tools, on the same file.
    const testing::ToolRun compiled =
        testing::runTool(QStringLiteral(MOVALDO_COMPILE_CLI),
                         {file, QStringLiteral("-o"), path(QStringLiteral("big.hex"))});
    // Each chip here will not do what the program says: the program is too long for it, or
    // its stack overflows.
    QCOMPARE(compiled.exitCode, 1);
    QVERIFY2(compiled.err.contains(compileMessage.isEmpty()
                                       ? QStringLiteral("erreur : la pile de la puce déborde")
                                       : compileMessage),
             qPrintable(compiled.err));
    QVERIFY(testing::readBytes(path(QStringLiteral("big.hex"))).endsWith(":00000001FF\r\n"));
    testing::PseudoTerminal toolPort; // the window keeps its own port open
    const testing::ToolRun ran =
        testing::runTool(QStringLiteral(MOVALDO_RUN_CLI),
                         {file, QStringLiteral("--port"), toolPort.deviceName(),
                          QStringLiteral("--no-beep"), QStringLiteral("--duration"), "3"},
                         &toolPort);
    if (runMessage.isEmpty()) {
        QCOMPARE(ran.exitCode, 0);
        QVERIFY2(ran.out.contains(" ms  255, "), ran.out.left(200).constData());
    } else {
        QCOMPARE(ran.exitCode, 1);
        QVERIFY2(ran.err.contains(runMessage), qPrintable(ran.err));
    }
}

// ---------------------------------------------------------------------------------------
// Garbage

void TestRobustness::binaryFileAsProgram_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("octets 0 à 255") << bytesRange(0, 255);
    QTest::newRow("octets 255 à 0") << bytesRange(255, 0);
    QTest::newRow("CR seuls, LF seuls, CR LF et NUL") << QByteArray("\r\r\n\n\0\n\r\0\r\n\n", 11);
    QTest::newRow("8 Ko aléatoires") << randomBytes(8192, 7);
}

// Every byte comes back as it was (read as Windows-1252), a lone LF being the only change (it gains
// its CR); RUN and Compile give a result (or their message) and the window goes on.
void TestRobustness::binaryFileAsProgram()
{
    QFETCH(QByteArray, bytes);
    testing::PseudoTerminal& pty = startWithPty();
    QVERIFY(m_window->line().isOpen());
    testing::MessageBoxes boxes;
    QVERIFY(testing::writeBytes(path(QStringLiteral("binary.aut")), bytes));
    loadFile(path(QStringLiteral("binary.aut")));
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(u'|')));
    QCOMPARE(m_window->programView().text(), storage::decodeWindows1252(withCrBeforeLoneLf(bytes)));

    QTest::mouseClick(ui().Command8, Qt::LeftButton);
    QTest::qWait(100);
    QTest::mouseClick(ui().Command9, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!driver().isRunning(), 10000);
    app::CompileWindow* compile = openCompileWindow();
    QTest::mouseClick(compile->ui().Command1, Qt::LeftButton);
    // Its boxes come one after the other: closed until none is left.
    QTRY_VERIFY_WITH_TIMEOUT(boxes.closeShown() == 0 && !QApplication::activeModalWidget(), 20000);
    QVERIFY(compile->hexText().endsWith(QStringLiteral(":00000001FF\r\n")));
    compile->close();
    pty.readAvailable();

    boxes.clear();
    ui().Text4->setText(path(QStringLiteral("again.aut")));
    QTest::mouseClick(ui().Command10, Qt::LeftButton);
    QVERIFY2(boxes.texts().isEmpty(), qPrintable(boxes.texts().join(u'|')));
    QCOMPARE(testing::readBytes(path(QStringLiteral("again.aut"))), withCrBeforeLoneLf(bytes));

    // A click selects the line under it; past that selection, one key typed adds one
    // character and keeps every other byte as it was.
    const QString loaded = m_window->programView().text();
    QPlainTextEdit* box = ui().Text1;
    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, box->viewport()->rect().center());
    QTest::keyClick(box, Qt::Key_Right);
    QTest::keyClick(box, Qt::Key_M);
    QString typed = m_window->programView().text();
    QCOMPARE(typed.size(), loaded.size() + 1);
    qsizetype at = 0;
    while (at < loaded.size() && typed[at] == loaded[at])
        ++at;
    QCOMPARE(typed[at], QChar(u'm'));
    QCOMPARE(typed.remove(at, 1), loaded);
}

void TestRobustness::garbageSettings_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QStringList>("items"); // Combo2 after start-up; "<dir>" is a folder
    const QStringList empty{"", "", "", ""};
    QTest::newRow("octets aléatoires") << randomBytes(4096, 11) << QStringList();
    QTest::newRow("lignes très longues")
        << "[recent]\r\nrecent1=" + QByteArray(300000, 'a') + "\r\n[" + QByteArray(200000, 'b') +
               "]\r\n" + QByteArray(500000, '=') + "\r\n"
        << QStringList{QString(300000, u'a'), "", "", ""};
    QTest::newRow("recent désignant un dossier")
        << QByteArray("[recent]\r\nrecent1=<dir>\r\nrecent2=\r\nrecent3=\r\nrecent4=\r\n")
        << QStringList{"<dir>", "", "", ""};
    QTest::newRow("NUL, CR seuls et en-têtes cassés")
        << QByteArray("\0\0[rec\0ent]\r[recent\nrecent1\r\n=[COM]com=COM9\r\n[", 46)
        << QStringList();
    QTest::newRow("au-delà de 4 Mo") << QByteArray(5 * 1024 * 1024, '\n') << empty;
}

// Start-up goes through without a box; the list shows what the file gives; "recent" on an
// entry that is a folder says "fichier inconnu"; a Com button still works and its choice is
// kept in the file or, when the file cannot take it, the user is told so once.
void TestRobustness::garbageSettings()
{
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, items);
    QVERIFY(QDir(m_work->path()).mkpath(QStringLiteral("folder")));
    const QString folder = path(QStringLiteral("folder"));
    ini.replace("<dir>", QFile::encodeName(folder));
    start(ini);
    QVERIFY(!QApplication::activeModalWidget());
    QComboBox* combo = ui().Combo2;
    QCOMPARE(combo->count(), 4);
    for (int i = 0; i < items.size(); ++i)
        QCOMPARE(combo->itemText(i), QString(items[i]).replace(QStringLiteral("<dir>"), folder));

    testing::MessageBoxes boxes;
    combo->setCurrentIndex(0);
    const QString name = combo->currentText();
    const QString before = m_window->programView().text();
    QTest::mouseClick(ui().Command13, Qt::LeftButton);
    if (!storage::FileExists(name)) {
        QTRY_COMPARE(boxes.texts().size(), 1);
        QCOMPARE(boxes.texts().first(), storage::notFoundMessage(name));
        QCOMPARE(m_window->programView().text(), before);
    }

    QTest::mouseClick(ui().Option1_1, Qt::LeftButton);
    QCOMPARE(m_window->portWiring().ComChoice(), 2);
    if (m_window->settingsFile().kept())
        QCOMPARE(storage::ReadIniKey(iniPath(), "COM", "com"), QStringLiteral("COM2"));
    else
        QCOMPARE(ui().LMess->text(), QStringLiteral("Réglages perdus"));
}

void TestRobustness::lettersInNumberBoxes_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("letters");
    QTest::addColumn<QString>("runMessage"); // for Text3: "" when the run goes on
    QTest::newRow("Text3 : lettres") << "Text3"
                                     << "abc" << QString();
    QTest::newRow("Text3 : 20 000 lettres") << "Text3" << QString(20000, u'z') << QString();
    QTest::newRow("Text3 : nombre démesuré")
        << "Text3"
        << "9e99" << QStringLiteral("Pause après chaque ligne « 9e99 » : durée trop longue");
    QTest::newRow("Text2 : lettres") << "Text2"
                                     << "abc" << QString();
    QTest::newRow("Text2 : 20 000 lettres") << "Text2" << QString(20000, u'z') << QString();
    QTest::newRow("Combo1 : lettres") << "Combo1"
                                      << "abc" << QString();
    QTest::newRow("Combo1 : 20 000 lettres") << "Combo1" << QString(20000, u'z') << QString();
}

// Text3 with letters is a pause of 0: the run goes on at full pace. Text2 and Combo1 with
// letters insert nothing and turn the box light red with the reason in its tooltip; the
// card of the panel stays the one chosen from the list.
void TestRobustness::lettersInNumberBoxes()
{
    QFETCH(QString, box);
    QFETCH(QString, letters);
    QFETCH(QString, runMessage);
    testing::PseudoTerminal& pty = startWithPty();
    QVERIFY(m_window->line().isOpen());
    testing::MessageBoxes boxes;
    const QString text = m_window->programView().text();
    QLineEdit* edit = box == u"Text3"   ? ui().Text3
                      : box == u"Text2" ? ui().Text2
                                        : ui().Combo1->lineEdit();
    QVERIFY(edit);
    edit->clear();
    if (letters.size() < 10)
        QTest::keyClicks(edit, letters);
    else
        edit->setText(letters);

    if (box == u"Text3") {
        ui().Check2->setChecked(true);
        m_window->programView().setText(QStringLiteral(" 0  1  100\r\n"));
        QTest::mouseClick(ui().Command8, Qt::LeftButton);
        if (runMessage.isEmpty()) {
            QCOMPARE(pty.readPumping(8, 5000).left(8),
                     QByteArray("\xFF\x00\x01\x64\xFF\x00\x01\x64", 8));
            QTest::mouseClick(ui().Command9, Qt::LeftButton);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(boxes.saw(runMessage), 5000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!driver().isRunning(), 5000);
        QCOMPARE(panel::background(ui().Label5), common::kRed);
        return;
    }
    const QString tip = edit->toolTip();
    if (box == u"Text2") {
        QTest::mouseClick(ui().Command3, Qt::LeftButton);
        QTest::mouseClick(ui().Command6, Qt::LeftButton);
    } else {
        ui().Check1_3->click();
        QCOMPARE(pty.readPumping(4, 3000), QByteArray("\xFF\x00\x03\x80", 4));
        QTest::mouseClick(ui().Label6_3, Qt::LeftButton);
    }
    QCOMPARE(m_window->programView().text(), text);
    QVERIFY(boxes.texts().isEmpty());
    QWidget* marked = box == u"Text2" ? static_cast<QWidget*>(ui().Text2) : ui().Combo1;
    QVERIFY2(marked->toolTip().contains(QStringLiteral("non insér")), qPrintable(tip));
    QCOMPARE(edit->palette().color(QPalette::Base),
             QColor::fromRgb(common::rgbFromBgr(common::kLightRed)));
}

// ---------------------------------------------------------------------------------------
// The port lost during a run. The run goes on: its frames no longer reach the line, the
// port label says the port is lost, and a click on the Com button opens it again.

void TestRobustness::portLostDuringRun_data()
{
    QTest::addColumn<bool>("sameName");
    QTest::newRow("pseudo-terminal fermé, Com1 relié à un nouveau") << false;
    QTest::newRow("socat relancé sous le même nom") << true;
}

void TestRobustness::portLostDuringRun()
{
    QFETCH(bool, sameName);
    auto pty = std::make_unique<testing::PseudoTerminal>();
    SocatPort socat(path(QStringLiteral("ttyCom1")));
    QString device = pty->deviceName();
    if (sameName) {
        QVERIFY(socat.start());
        device = path(QStringLiteral("ttyCom1"));
    }
    start(QStringLiteral("[recent]\r\n[ports]\r\nCOM1=%1\r\n[COM]\r\ncom=COM1\r\n")
              .arg(device)
              .toUtf8());
    QCOMPARE(m_window->line().deviceName(), device);
    QVERIFY(m_window->line().isOpen());
    const auto readFrame = [&](int timeoutMs) {
        return sameName ? socat.read(4, timeoutMs) : pty->readPumping(4, timeoutMs);
    };

    m_window->programView().setText(
        QStringLiteral("START:\r\n 1  2  100\r\nDELAYMS 20\r\n 1  2  200\r\nDELAYMS 20\r\n"
                       "GOTO START\r\nEND\r\n"));
    QTest::mouseClick(ui().Command8, Qt::LeftButton);
    QVERIFY(readFrame(5000).startsWith('\xFF'));

    if (sameName)
        socat.stop();
    else
        pty.reset();
    QTRY_VERIFY_WITH_TIMEOUT(ui().LPort->text().contains(QStringLiteral("perdu")), 5000);
    QVERIFY(ui().LPort->toolTip().contains(QStringLiteral("bouton Com")));
    QCOMPARE(panel::background(ui().LPort), common::kLightRed);
    QVERIFY(driver().isRunning());
    QCOMPARE(panel::background(ui().Label5), common::kGreen);

    // The window is usable: the editor inserts, the panel shows what it would send.
    const QString before = m_window->programView().text();
    QTest::mouseClick(ui().Command5, Qt::LeftButton);
    QVERIFY(m_window->programView().text() != before);
    ui().HScroll1_4->setValue(90);
    QCOMPARE(ui().LMess->text(), QStringLiteral("255, 0, 4, 90"));

    if (sameName) {
        // A click before the port is back says so and changes nothing else.
        QTest::mouseClick(ui().Option1_0, Qt::LeftButton);
        QVERIFY2(ui().LPort->text().contains(QStringLiteral("introuvable")),
                 qPrintable(ui().LPort->text()));
        QVERIFY(driver().isRunning());
    }

    // Back: the same name again, or Com1 mapped to a new device; a click on Com1 opens it.
    testing::PseudoTerminal back;
    if (sameName) {
        QVERIFY(socat.start());
    } else {
        QVERIFY(storage::WriteIniKey(iniPath(), "ports", "COM1", back.deviceName()));
        device = back.deviceName();
    }
    QTest::mouseClick(ui().Option1_0, Qt::LeftButton);
    QVERIFY2(m_window->line().isOpen(), qPrintable(m_window->line().statusText()));
    QCOMPARE(m_window->line().deviceName(), device);
    QVERIFY(ui().LPort->text().contains(QStringLiteral("ouvert")));
    const auto frameFromBack = [&] {
        return sameName ? socat.read(4, 5000) : back.readPumping(4, 5000);
    };
    QVERIFY(frameFromBack().startsWith('\xFF')); // the run's frames reach the line again
    QTest::mouseClick(ui().Command9, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!driver().isRunning(), 5000);
}

// Without a window to show it, movaldo-run stops at once and says the port is lost.
void TestRobustness::portLostUnderMovaldoRun()
{
    const QString program = path(QStringLiteral("p.aut"));
    QVERIFY(testing::writeBytes(program,
                                "START:\r\n 1  2  100\r\nDELAYMS 20\r\nGOTO START\r\nEND\r\n"));
    auto pty = std::make_unique<testing::PseudoTerminal>();
    QProcess tool;
    tool.start(QStringLiteral(MOVALDO_RUN_CLI),
               {program, QStringLiteral("--port"), pty->deviceName(), QStringLiteral("--no-beep")});
    QVERIFY(tool.waitForStarted(10000));
    QCOMPARE(pty->read(4, 10000), QByteArray("\xFF\x01\x02\x64", 4));
    pty.reset();
    QVERIFY(tool.waitForFinished(10000));
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 1);
    const QString err = QString::fromLocal8Bit(tool.readAllStandardError());
    QVERIFY2(err.contains(QStringLiteral("perdu")), qPrintable(err));
    // Frames queued when the port went are not told as handed to it.
    QVERIFY2(!err.contains(QStringLiteral("remises au port")), qPrintable(err));
}

// ---------------------------------------------------------------------------------------
// Files that cannot be written: the file that was there stays whole, nothing half-written is
// left beside it, and the message names the file and the reason.

void TestRobustness::unwritableFiles_data()
{
    QTest::addColumn<QString>("file");  // "programme", "HEX", "movaldo-compile", "réglages"
    QTest::addColumn<QString>("where"); // "lecture seule", "dossier absent", "disque plein"
    QTest::addColumn<QString>("reason");
    const QString readOnly = QStringLiteral("lecture seule");
    const QString missing = QStringLiteral("n'existe pas");
    const QString full = QStringLiteral("disque plein");
    for (const QString& file :
         {QStringLiteral("programme"), QStringLiteral("HEX"), QStringLiteral("movaldo-compile")}) {
        QTest::addRow("%s, lecture seule", qPrintable(file)) << file << readOnly << readOnly;
        QTest::addRow("%s, dossier absent", qPrintable(file))
            << file << "dossier absent" << missing;
        QTest::addRow("%s, disque plein", qPrintable(file)) << file << full << QString();
    }
    QTest::newRow("réglages, disque plein") << "réglages" << full << QString();
}

void TestRobustness::unwritableFiles()
{
    QFETCH(QString, file);
    QFETCH(QString, where);
    QFETCH(QString, reason);
    const bool fullDisk = where == u"disque plein";
    const QString folder = where == u"dossier absent" ? path(QStringLiteral("absent"))
                           : fullDisk                 ? m_tmpfsDir.path()
                                                      : m_work->path();
    const QString target =
        folder + (file == u"programme" ? QStringLiteral("/prog.aut") : QStringLiteral("/prog.hex"));
    const QByteArray old("START:\r\nOLD\r\nEND\r\n");
    if (where != u"dossier absent" && file != u"réglages")
        QVERIFY(testing::writeBytes(target, old));
    if (where == u"lecture seule")
        QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadGroup));
    const QStringList filesBefore = filesIn(folder);
    const QString ini = folder + QStringLiteral("/Zaruz.ini");

    start(QByteArray(), file == u"réglages" ? ini : QString());
    m_window->programView().setText(QString::fromLatin1(manyLines(400)));
    testing::MessageBoxes boxes;
    QString shown;
    if (file == u"programme") {
        ui().Text4->setText(target);
        const auto save = [&] { QTest::mouseClick(ui().Command10, Qt::LeftButton); };
        fullDisk ? withFullDisk(save) : save();
        QTRY_COMPARE(boxes.texts().size(), 1);
        QCOMPARE(boxes.titles().first(), QStringLiteral("Erreur"));
        shown = boxes.texts().first();
        QCOMPARE(panel::background(ui().Label9), common::kRed);
        QCOMPARE(ui().Combo2->itemText(3), QString()); // the name did not enter the list
    } else if (file == u"HEX") {
        app::CompileWindow* compile = openCompileWindow();
        QTest::mouseClick(compile->ui().Command1, Qt::LeftButton);
        // 400 lines do not fit: said in the Compile window's list.
        QVERIFY(!compile->diagnostics()
                     .list()
                     .rowTexts()
                     .filter(QStringLiteral(" : erreur : programme trop long"))
                     .isEmpty());
        boxes.clear();
        compile->ui().Text2->setText(target);
        const auto save = [&] { QTest::mouseClick(compile->ui().Command2, Qt::LeftButton); };
        fullDisk ? withFullDisk(save) : save();
        QTRY_COMPARE(boxes.texts().size(), 1);
        QCOMPARE(boxes.titles().first(), QStringLiteral("erreur"));
        shown = boxes.texts().first();
        QCOMPARE(panel::background(compile->ui().Text2), common::kLightRed);
    } else if (file == u"movaldo-compile") {
        const QString program = m_fixture.configFolder() + QStringLiteral("/p.aut");
        QVERIFY(testing::writeBytes(program, manyLines(100)));
        testing::ToolRun tool;
        const auto compile = [&] {
            tool = testing::runTool(QStringLiteral(MOVALDO_COMPILE_CLI),
                                    {program, QStringLiteral("-o"), target});
        };
        fullDisk ? withFullDisk(compile) : compile();
        QCOMPARE(tool.exitCode, 2);
        shown = tool.err;
    } else {
        QVERIFY(QFileInfo::exists(ini));
        const QByteArray kept = testing::readBytes(ini);
        QVERIFY(m_window->settingsFile().kept());
        const auto click = [&] { QTest::mouseClick(ui().Option1_2, Qt::LeftButton); };
        withFullDisk(click);
        QCOMPARE(m_window->portWiring().ComChoice(), 3);
        QCOMPARE(testing::readBytes(ini), kept);
        QCOMPARE(ui().LMess->text(), QStringLiteral("Réglages perdus"));
        QVERIFY2(ui().LMess->toolTip().contains(ini), qPrintable(ui().LMess->toolTip()));
        QVERIFY(boxes.texts().isEmpty());
        QVERIFY(QFileInfo::exists(ini));
        QCOMPARE(filesIn(folder), m_tmpfs ? QStringList{QStringLiteral("filler")} : QStringList());
        return;
    }
    QVERIFY2(shown.contains(target), qPrintable(shown));
    if (reason.isEmpty()) // the full disk is ENOSPC on the tmpfs, EFBIG with a size limit
        QVERIFY2(shown.contains(QStringLiteral("disque")), qPrintable(shown));
    else
        QVERIFY2(shown.contains(reason), qPrintable(shown));

    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    if (where == u"dossier absent") {
        QVERIFY(!QFileInfo::exists(folder));
    } else {
        QCOMPARE(testing::readBytes(target), old);
        QStringList expected = filesBefore;
        if (fullDisk && m_tmpfs)
            expected << QStringLiteral("filler");
        expected.sort();
        QCOMPARE(filesIn(folder), expected);
    }
}

QTEST_MAIN(TestRobustness)
#include "tst_robustness.moc"
