// SPDX-License-Identifier: GPL-3.0-or-later
// Unsaved work on the real window when things go wrong: the recovered text comes back with its
// program's name, Quit and the close box keep the window open when the work cannot be kept
// (a full disk, a read-only folder), the slots' locks find another folder when the runtime
// one takes none, and the ending signals keep the work as Quit does, in this process and in
// the real movaldo.
#include "app/endsignals.h"
#include "app/mainwindow.h"
#include "app/programview.h"
#include "app/recoverywiring.h"
#include "common/colours.h"
#include "panel/lamp.h"
#include "storage/recoveryfile.h"
#include "testing/scopedvariable.h"
#include "testing/testdisk.h"
#include "testing/testfiles.h"
#include "testing/windowfixture.h"
#include "ui_form1.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <memory>
#include <unistd.h>

using namespace movaldo;

namespace {

using testing::ScopedVariable;

const QString kStartText = QStringLiteral("START:\r\nEND\r\n");

// Runs the event loop until something ends it, or 20 s; the status it ended with.
int runEventLoop()
{
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &watchdog, [] { QApplication::exit(-1); });
    watchdog.start(20000);
    return QApplication::exec();
}

} // namespace

class TestRecoveryWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void recoveredWorkKeepsItsName();
    void endWhenWorkCannotBeKept_data();
    void endWhenWorkCannotBeKept();
    void lockPlaces_data();
    void lockPlaces();
    void settingsLockThatCannotBeTaken();
    void signalKeepsTypedText_data();
    void signalKeepsTypedText();
    void signalEndsTheRealProgram_data();
    void signalEndsTheRealProgram();
    void signalTriesTheOtherPlaces_data();
    void signalTriesTheOtherPlaces();
    void textTooLargeToKeep();
    void unreadableRecoverySetAside();
    void emptyTextIsNotOffered_data();
    void emptyTextIsNotOffered();
    void offerOfALongName();

private:
    QString path(const QString& name) const { return m_work.filePath(name); }
    // Typed into Text1 as a user would, at the end of the first line.
    void type(const QString& text);
    QMessageBox* box(const char* name) const
    {
        return m_window->findChild<QMessageBox*>(QLatin1String(name));
    }

    QTemporaryDir m_work;
    testing::WindowFixture m_fixture;
    app::MainWindow* m_window = nullptr;
};

void TestRecoveryWindow::init()
{
    QVERIFY(m_work.isValid());
    m_fixture.newConfigFolder();
}

void TestRecoveryWindow::cleanup()
{
    m_fixture.stop();
    m_window = nullptr;
}

void TestRecoveryWindow::type(const QString& text)
{
    QPlainTextEdit* box = m_window->ui().Text1;
    box->setFocus();
    QTextCursor cursor = box->textCursor();
    cursor.setPosition(6); // after "START:"
    box->setTextCursor(cursor);
    QTest::keyClicks(box, text);
}

// A loaded program with a line inserted, ended by the close box, comes back under its own
// name: the offer says which program and when, « Oui » puts the name back into Text4 with the
// lamp red, and "save" writes that program, not the default file.
void TestRecoveryWindow::recoveredWorkKeepsItsName()
{
    const QString porte = path(QStringLiteral("porte.aut"));
    QVERIFY(testing::writeBytes(porte, "START:\r\n 0  1  200\r\nEND\r\n"));
    m_window = m_fixture.start(testing::WindowFixture::Options().withoutBeep().withProgram(porte));
    QCOMPARE(m_window->programView().text(), QStringLiteral("START:\r\n 0  1  200\r\nEND\r\n"));
    QTest::mouseClick(m_window->ui().Command7, Qt::LeftButton); // inserts "END" at the line
    const QString unsaved = m_window->programView().text();
    QVERIFY(unsaved != QStringLiteral("START:\r\n 0  1  200\r\nEND\r\n"));
    const QDateTime before = QDateTime::currentDateTime().addSecs(-60);
    QVERIFY(m_window->close()); // the close box

    m_window = m_fixture.start(testing::WindowFixture::Options().withoutBeep().withRecovery());
    const QString defaultName = m_window->ui().Text4->text();
    QVERIFY(defaultName != QDir::toNativeSeparators(porte));
    QMessageBox* offer = nullptr;
    QTRY_VERIFY((offer = box("recoveryOffer")));
    QCOMPARE(offer->windowTitle(), QStringLiteral("Programme non enregistré"));
    QVERIFY2(offer->text().contains(QDir::toNativeSeparators(porte)), qPrintable(offer->text()));
    // The minute it was kept (or the next one, should the clock turn meanwhile).
    const auto said = [&](const QDateTime& at) {
        return offer->text().contains(at.toString(QStringLiteral("'le' dd/MM/yyyy 'à' HH:mm")));
    };
    QVERIFY2(said(before.addSecs(60)) || said(QDateTime::currentDateTime()),
             qPrintable(offer->text()));
    offer->button(QMessageBox::Yes)->click();
    QCOMPARE(m_window->programView().text(), unsaved);
    QCOMPARE(m_window->ui().Text4->text(), QDir::toNativeSeparators(porte));
    QCOMPARE(panel::background(m_window->ui().Label9), common::kRed);
    QTest::mouseClick(m_window->ui().Command10, Qt::LeftButton); // save
    QCOMPARE(testing::readBytes(porte), unsaved.toLatin1());
    QVERIFY(!QFileInfo::exists(defaultName));
}

// The recovery file cannot be written: Quit and the close box say so and leave the window
// open; « Annuler » goes back to it, « Quitter quand même » ends the program. Once saved, Quit
// ends at once again.
void TestRecoveryWindow::endWhenWorkCannotBeKept_data()
{
    QTest::addColumn<bool>("fullDisk"); // else a read-only settings folder
    QTest::addColumn<bool>("closeBox"); // else Quit
    QTest::newRow("full disk, Quit") << true << false;
    QTest::newRow("full disk, close box") << true << true;
    QTest::newRow("read-only settings folder, Quit") << false << false;
    QTest::newRow("read-only settings folder, close box") << false << true;
}

void TestRecoveryWindow::endWhenWorkCannotBeKept()
{
    QFETCH(bool, fullDisk);
    QFETCH(bool, closeBox);
    testing::TestDisk disk;
    m_window = m_fixture.start(testing::WindowFixture::Options().withoutBeep().withSettingsFile(
        disk.filePath(QStringLiteral("Zaruz.ini"))));
    type(QStringLiteral(" 0  3  77"));
    if (fullDisk)
        disk.fill();
    else
        disk.setReadOnly(true);
    const auto end = [&] {
        if (closeBox)
            m_window->close();
        else
            QTest::mouseClick(m_window->ui().Command1, Qt::LeftButton);
    };

    // Still running once the box is up: this test ends the loop, with its own status.
    QTimer::singleShot(0, m_window, [&] {
        end();
        QTimer::singleShot(200, m_window, [] { QApplication::exit(7); });
    });
    QCOMPARE(runEventLoop(), 7);
    QVERIFY(m_window->isVisible());
    QMessageBox* loss = box("recoveryLoss");
    QVERIFY(loss);
    QVERIFY2(loss->text().contains(fullDisk ? QStringLiteral("Plus de place sur le disque.")
                                            : QStringLiteral("Accès en écriture refusé.")),
             qPrintable(loss->text()));
    loss->escapeButton()->click(); // « Annuler »
    QTRY_VERIFY(!box("recoveryLoss"));
    QVERIFY(m_window->isVisible());
    QCOMPARE(m_window->programView().text(), QStringLiteral("START: 0  3  77\r\nEND\r\n"));

    // Asked again, then ended anyway.
    QTimer::singleShot(0, m_window, [&] {
        end();
        QTimer::singleShot(0, m_window, [&] {
            if (QMessageBox* again = box("recoveryLoss"))
                again->findChild<QPushButton*>(QStringLiteral("endAnyway"))->click();
        });
    });
    QCOMPARE(runEventLoop(), 0);
    QVERIFY(!box("recoveryLoss"));

    // Saved elsewhere, there is nothing to lose: Quit ends at once.
    m_window->ui().Text4->setText(path(QStringLiteral("kept.aut")));
    QTest::mouseClick(m_window->ui().Command10, Qt::LeftButton);
    QTimer::singleShot(0, m_window, [&] { end(); });
    QCOMPARE(runEventLoop(), 0);
    QVERIFY(!box("recoveryLoss"));
    QCOMPARE(testing::readBytes(path(QStringLiteral("kept.aut"))),
             QByteArray("START: 0  3  77\r\nEND\r\n"));
}

// A runtime folder that takes no lock file: the lock goes to the temporary folder, else to the
// settings folder, and the work is kept and offered back. Where no folder takes one, the
// window says at start that unsaved work will not be kept, and Quit says it again.
void TestRecoveryWindow::lockPlaces_data()
{
    QTest::addColumn<bool>("temporary");
    QTest::addColumn<bool>("settings");
    QTest::newRow("temporary folder") << true << true;
    QTest::newRow("settings folder") << false << true;
    QTest::newRow("no folder") << false << false;
}

void TestRecoveryWindow::lockPlaces()
{
    QFETCH(bool, temporary);
    QFETCH(bool, settings);
    testing::TestDisk runtime;
    testing::TestDisk temporaryFolder;
    testing::TestDisk settingsFolder;
    runtime.setReadOnly(true);
    temporaryFolder.setReadOnly(!temporary);
    const ScopedVariable xdg("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const ScopedVariable tmp("TMPDIR", QFile::encodeName(temporaryFolder.path()));
    const QString ini = settingsFolder.filePath(QStringLiteral("Zaruz.ini"));
    if (!settings) {
        QVERIFY(testing::writeBytes(ini, "[recent]\r\n"));
        settingsFolder.setReadOnly(true);
    }
    const auto options =
        testing::WindowFixture::Options().withoutBeep().withSettingsFile(ini).withRecovery();
    m_window = m_fixture.start(options);
    QTest::qWait(20);
    QCOMPARE(m_window->ui().LMess->text().isEmpty(), settings);
    QCOMPARE(m_window->ui().LMess->toolTip().contains(QStringLiteral("ne sera pas gardé")),
             !settings);
    type(QStringLiteral(" 0  4  99"));
    QTest::mouseClick(m_window->ui().Command1, Qt::LeftButton);
    if (!settings) {
        QMessageBox* loss = box("recoveryLoss");
        QVERIFY(loss);
        QVERIFY2(loss->text().contains(QStringLiteral("Aucune place de récupération")),
                 qPrintable(loss->text()));
        loss->findChild<QPushButton*>(QStringLiteral("endAnyway"))->click();
        return;
    }
    QVERIFY(!box("recoveryLoss"));
    m_window = m_fixture.start(options);
    QMessageBox* offer = nullptr;
    QTRY_VERIFY((offer = box("recoveryOffer")));
    offer->button(QMessageBox::Yes)->click();
    QCOMPARE(m_window->programView().text(), QStringLiteral("START: 0  4  99\r\nEND\r\n"));
}

// A folder named Zaruz.ini.lock, no settings file yet: the window starts with the notice and
// every write gives up at once (each used to wait its 2 s, five of them before the window
// showed); the program files still work.
void TestRecoveryWindow::settingsLockThatCannotBeTaken()
{
    const QString ini = m_fixture.iniPath();
    QVERIFY(QDir().mkpath(ini + QStringLiteral(".lock")));
    m_window = m_fixture.start(testing::WindowFixture::Options().withoutBeep());
    QCOMPARE(m_window->ui().LMess->text(), QStringLiteral("Réglages perdus"));
    QVERIFY(!QFileInfo::exists(ini));
    type(QStringLiteral(" 0  5  55"));
    m_window->ui().Text4->setText(path(QStringLiteral("lock.aut")));
    QTest::mouseClick(m_window->ui().Command10, Qt::LeftButton);
    QCOMPARE(testing::readBytes(path(QStringLiteral("lock.aut"))),
             QByteArray("START: 0  5  55\r\nEND\r\n"));
    QCOMPARE(panel::background(m_window->ui().Label9), common::kGreen);
    QVERIFY(!QFileInfo::exists(ini));
}

// A signal sent to this process while text has just been typed: the text is in the recovery
// file, the event loop ends with 128 + the signal, and the next start offers the text.
void TestRecoveryWindow::signalKeepsTypedText_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestRecoveryWindow::signalKeepsTypedText()
{
    QFETCH(int, signal);
    m_window = m_fixture.start(testing::WindowFixture::Options().withoutBeep());
    app::EndSignals endSignals;
    connect(&endSignals, &app::EndSignals::received, m_window,
            [this](int received) { QVERIFY(m_window->endOnSignal(received).ok); });
    const QString recovery = m_window->recovery().path();
    type(QStringLiteral(" 1  2  3"));
    QVERIFY(!QFileInfo::exists(recovery)); // the timer has not written it yet
    QTimer::singleShot(0, m_window, [signal] { ::kill(::getpid(), signal); });
    QCOMPARE(runEventLoop(), 128 + signal);
    QCOMPARE(storage::readRecoveryFile(recovery)->text,
             QStringLiteral("START: 1  2  3\r\nEND\r\n"));

    m_window = m_fixture.start(testing::WindowFixture::Options().withoutBeep().withRecovery());
    QMessageBox* offer = nullptr;
    QTRY_VERIFY((offer = box("recoveryOffer")));
    offer->button(QMessageBox::Yes)->click();
    QCOMPARE(m_window->programView().text(), QStringLiteral("START: 1  2  3\r\nEND\r\n"));
}

// The real movaldo, sent each signal while it offers work kept earlier: it ends through its
// event loop with 128 + the signal (not killed by it), the work it offered is still there, and
// its slot is free again.
void TestRecoveryWindow::signalEndsTheRealProgram_data()
{
    signalKeepsTypedText_data();
}

void TestRecoveryWindow::signalEndsTheRealProgram()
{
    QFETCH(int, signal);
    QTemporaryDir config;
    QVERIFY(config.isValid());
    const QString ini = config.filePath(QStringLiteral("Zaruz.ini"));
    const storage::KeptWork kept{.text = QStringLiteral("START:\r\n 0  6  66\r\nEND\r\n"),
                                 .name = path(QStringLiteral("six.aut")),
                                 .keptAt = QDateTime::currentDateTime()};
    QVERIFY(storage::writeRecoveryFile(storage::recoveryFilePath(ini), kept).ok);

    QProcess movaldo;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    movaldo.setProcessEnvironment(environment);
    movaldo.start(QStringLiteral(MOVALDO_WINDOW), {});
    QVERIFY(movaldo.waitForStarted());
    // The settings file is made after the signals are caught.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(ini), 20000);
    ::kill(pid_t(movaldo.processId()), signal);
    QVERIFY(movaldo.waitForFinished(20000));
    QCOMPARE(movaldo.exitStatus(), QProcess::NormalExit);
    QCOMPARE(movaldo.exitCode(), 128 + signal);
    QCOMPARE(storage::readRecoveryFile(storage::recoveryFilePath(ini)), std::optional(kept));
    const auto slot = storage::RecoverySlot::claimFree(ini);
    QVERIFY(slot);
    QCOMPARE(slot->path(), storage::recoveryFilePath(ini));
}

// The settings folder takes nothing at a signal (its disk full while the window is open):
// the temporary folder, else the runtime folder, keeps the work and the next start offers
// it; where no place takes it, the window says why for each place.
void TestRecoveryWindow::signalTriesTheOtherPlaces_data()
{
    QTest::addColumn<bool>("temporary");
    QTest::addColumn<bool>("runtime");
    QTest::newRow("temporary folder") << true << false;
    QTest::newRow("runtime folder") << false << true;
    QTest::newRow("no place") << false << false;
}

void TestRecoveryWindow::signalTriesTheOtherPlaces()
{
    QFETCH(bool, temporary);
    QFETCH(bool, runtime);
    testing::TestDisk runtimeFolder;
    testing::TestDisk temporaryFolder;
    testing::TestDisk settingsFolder;
    runtimeFolder.setReadOnly(!runtime);
    temporaryFolder.setReadOnly(!temporary);
    const ScopedVariable xdg("XDG_RUNTIME_DIR", QFile::encodeName(runtimeFolder.path()));
    const ScopedVariable tmp("TMPDIR", QFile::encodeName(temporaryFolder.path()));
    const auto options = testing::WindowFixture::Options().withoutBeep().withSettingsFile(
        settingsFolder.filePath(QStringLiteral("Zaruz.ini")));
    m_window = m_fixture.start(options);
    app::EndSignals endSignals;
    storage::WriteOutcome kept;
    connect(&endSignals, &app::EndSignals::received, m_window,
            [&](int received) { kept = m_window->endOnSignal(received); });
    type(QStringLiteral(" 0  7  70"));
    settingsFolder.fill();
    QTimer::singleShot(0, m_window, [] { ::kill(::getpid(), SIGTERM); });
    QCOMPARE(runEventLoop(), 128 + SIGTERM);
    QCOMPARE(kept.ok, temporary || runtime);
    if (!kept.ok) {
        // The settings folder's file and each other place, with the system's reason.
        QVERIFY2(kept.reason.contains(QStringLiteral("Plus de place sur le disque.")),
                 qPrintable(kept.reason));
        QCOMPARE(kept.reason.count(QStringLiteral("Accès en écriture refusé.")), 2);
        QVERIFY2(kept.reason.contains(temporaryFolder.path()), qPrintable(kept.reason));
        QVERIFY2(kept.reason.contains(runtimeFolder.path()), qPrintable(kept.reason));
        return;
    }
    m_window = m_fixture.start(testing::WindowFixture::Options(options).withRecovery());
    QMessageBox* offer = nullptr;
    QTRY_VERIFY((offer = box("recoveryOffer")));
    offer->button(QMessageBox::Yes)->click();
    QCOMPARE(m_window->programView().text(), QStringLiteral("START: 0  7  70\r\nEND\r\n"));
}

// A text larger than a recovery file holds is said at Quit as any work that cannot be kept;
// the work kept before stays as it was.
void TestRecoveryWindow::textTooLargeToKeep()
{
    m_window = m_fixture.start(testing::WindowFixture::Options().withoutBeep());
    const QString recovery = m_window->recovery().path();
    type(QStringLiteral(" 0  1  1"));
    QVERIFY(m_window->recovery().keepUnsaved().ok);
    const QByteArray before = testing::readBytes(recovery);
    m_window->programView().setText(QString(storage::kMaxRecoveryBytes, u'A') +
                                    QStringLiteral("\r\n"));
    QTimer::singleShot(0, m_window, [&] {
        QTest::mouseClick(m_window->ui().Command1, Qt::LeftButton);
        QTimer::singleShot(200, m_window, [] { QApplication::exit(7); });
    });
    QCOMPARE(runEventLoop(), 7);
    QMessageBox* loss = box("recoveryLoss");
    QVERIFY(loss);
    QVERIFY2(loss->text().contains(QStringLiteral("trop grand pour être gardé (plus de 16 Mo)")),
             qPrintable(loss->text()));
    loss->findChild<QPushButton*>(QStringLiteral("endAnyway"))->click();
    QCOMPARE(testing::readBytes(recovery), before);
}

// A recovery file the window cannot read (50 MB, written before the bound) is moved aside and
// said at start, and the window's own writes go to a new file beside it.
void TestRecoveryWindow::unreadableRecoverySetAside()
{
    const QString recovery = storage::recoveryFilePath(m_fixture.iniPath());
    {
        QFile big(recovery);
        QVERIFY(big.open(QIODevice::WriteOnly));
        QVERIFY(big.resize(50 * 1024 * 1024)); // sparse: costs no disk
    }
    m_window = m_fixture.start(testing::WindowFixture::Options().withoutBeep().withRecovery());
    QMessageBox* aside = nullptr;
    QTRY_VERIFY((aside = box("recoveryAside")));
    QVERIFY(!box("recoveryOffer"));
    QVERIFY2(aside->text().contains(QStringLiteral("il dépasse 16 Mo")), qPrintable(aside->text()));
    const QStringList moved = QDir(QFileInfo(recovery).absolutePath())
                                  .entryList({QStringLiteral("Zaruz-recuperation-illisible-*")});
    QCOMPARE(moved.size(), 1);
    QVERIFY2(aside->text().contains(moved.first().right(20)), qPrintable(aside->text()));
    aside->button(QMessageBox::Ok)->click();
    type(QStringLiteral(" 0  2  2"));
    QVERIFY(m_window->recovery().keepUnsaved().ok);
    QCOMPARE(storage::readRecoveryFile(recovery)->text,
             QStringLiteral("START: 0  2  2\r\nEND\r\n"));
    QCOMPARE(QFileInfo(QFileInfo(recovery).absolutePath() + u'/' + moved.first()).size(),
             50 * 1024 * 1024);
}

// A text erased to nothing is not kept, and an empty kept text is not offered back.
void TestRecoveryWindow::emptyTextIsNotOffered_data()
{
    QTest::addColumn<bool>("erased"); // else a file of an empty text is there at start
    QTest::newRow("text erased, then Quit") << true;
    QTest::newRow("empty text kept") << false;
}

void TestRecoveryWindow::emptyTextIsNotOffered()
{
    QFETCH(bool, erased);
    const QString recovery = storage::recoveryFilePath(m_fixture.iniPath());
    if (erased) {
        m_window = m_fixture.start(testing::WindowFixture::Options().withoutBeep());
        type(QStringLiteral(" 0  3  3"));
        QVERIFY(m_window->recovery().keepUnsaved().ok);
        QVERIFY(QFileInfo::exists(recovery));
        m_window->programView().setText(QString());
        QTest::mouseClick(m_window->ui().Command1, Qt::LeftButton);
        QVERIFY(!box("recoveryLoss"));
        QVERIFY(!QFileInfo::exists(recovery));
    } else {
        QVERIFY(storage::writeRecoveryFile(recovery, {.text = QString(),
                                                      .name = path(QStringLiteral("vide.aut")),
                                                      .keptAt = QDateTime::currentDateTime()})
                    .ok);
    }
    m_window = m_fixture.start(testing::WindowFixture::Options().withoutBeep().withRecovery());
    QTest::qWait(50);
    QVERIFY(!box("recoveryOffer"));
    QVERIFY(!QFileInfo::exists(recovery));
}

// A program's name of any length: the offer shows its start and its end, at a width that
// stays readable.
void TestRecoveryWindow::offerOfALongName()
{
    const QString name =
        QStringLiteral("/home/u/") + QString(2000, u'n') + QStringLiteral("/fin-du-nom.aut");
    QVERIFY(storage::writeRecoveryFile(
                storage::recoveryFilePath(m_fixture.iniPath()),
                {.text = kStartText, .name = name, .keptAt = QDateTime::currentDateTime()})
                .ok);
    m_window = m_fixture.start(testing::WindowFixture::Options().withoutBeep().withRecovery());
    QMessageBox* offer = nullptr;
    QTRY_VERIFY((offer = box("recoveryOffer")));
    QVERIFY2(offer->sizeHint().width() < 800,
             qPrintable(QString::number(offer->sizeHint().width())));
    QVERIFY2(offer->text().contains(QStringLiteral("/home/u/nnn")), qPrintable(offer->text()));
    QVERIFY2(offer->text().contains(QStringLiteral("nnn…nnn")) &&
                 offer->text().contains(QStringLiteral("nnn/fin-du-nom.aut")),
             qPrintable(offer->text()));
    offer->button(QMessageBox::Yes)->click();
    QCOMPARE(m_window->ui().Text4->text(), name); // the whole name, where "save" writes
}

QTEST_MAIN(TestRecoveryWindow)
#include "tst_recoverywindow.moc"
