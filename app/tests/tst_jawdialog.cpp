// SPDX-License-Identifier: GPL-3.0-or-later
// « Mâchoire d'après le son… » through the main window: the ends from the servo's limits, the
// lines inserted after the SON line chosen and taken back by one UnDo, the PC's frames within
// E of the analysed jaw, the cost against what the chip has left, the jaw over the waveform,
// and what it says without SON lines or without a sound.
#include "app/chippreview.h"
#include "app/editorwiring.h"
#include "app/jawdialog.h"
#include "app/mainwindow.h"
#include "app/programfindings.h"
#include "app/programview.h"
#include "app/servoprofiles.h"
#include "app/takelauncher.h"
#include "simplifier/jawlines.h"
#include "simplifier/playback.h"
#include "testing/jawsounds.h"
#include "testing/testhelpers.h"
#include "testing/windowfixture.h"
#include "ui_form1.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace movaldo;

namespace {

QString program(const QStringList& lines)
{
    return testing::crlfLines(lines);
}

} // namespace

class TestJawDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void endsFromTheLimits_data();
    void endsFromTheLimits();
    void insertedAfterItsSonLine_data();
    void insertedAfterItsSonLine();
    void costAgainstWhatIsLeft_data();
    void costAgainstWhatIsLeft();
    void drawnOverTheWaveform();
    void longSoundShowsItsProgress();
    void saysWhatIsMissing_data();
    void saysWhatIsMissing();

private:
    app::MainWindow* start(const QByteArray& ini, const QString& text)
    {
        m_window =
            m_fixture.start(testing::WindowFixture::Options().withoutBeep().withPty().withIni(
                ini.isNull() ? QByteArray("") : ini));
        m_window->ui().Text4->setText(m_dir.filePath(QStringLiteral("crane.aut")));
        m_window->programView().setText(text);
        return m_window;
    }
    // Label6(servo)'s menu, its jaw entry: the dialog, once its first analysis is done.
    app::JawDialog* openFromStatus(int servo)
    {
        QLabel* status = m_window->controls().Label6[std::size_t(servo)];
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                                status->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(status, &event);
        if (!triggerJaw(status))
            return nullptr;
        return settled(m_window->findChild<app::JawDialog*>(QStringLiteral("JawDialog")));
    }
    // The jaw's entry of the status label's menu, just shown.
    static bool triggerJaw(QLabel* status)
    {
        auto* menu = status->findChild<QMenu*>(QStringLiteral("Menu6"));
        if (!menu)
            return false;
        for (QAction* action : menu->actions()) {
            if (action->text() == QStringLiteral("Mâchoire d'après le son…")) {
                action->trigger();
                menu->close();
                return true;
            }
        }
        return false;
    }
    static app::JawDialog* settled(app::JawDialog* dialog)
    {
        if (dialog && dialog->hasSonLines() &&
            !QTest::qWaitFor([&] { return !dialog->isAnalysing(); }, 30000))
            return nullptr;
        return dialog;
    }
    // The fields' change analysed again.
    static bool reanalysed(app::JawDialog* dialog)
    {
        dialog->analyse();
        return QTest::qWaitFor([&] { return !dialog->isAnalysing(); }, 30000);
    }
    template <class T> static T* field(app::JawDialog* dialog, const char* name)
    {
        return dialog->findChild<T*>(QLatin1String(name));
    }

    QTemporaryDir m_dir;
    testing::WindowFixture m_fixture;
    app::MainWindow* m_window = nullptr;
};

void TestJawDialog::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(
        testing::writeSpeech(m_dir.filePath(QStringLiteral("voix.wav")), testing::speechText(6)));
    QFile text(m_dir.filePath(QStringLiteral("texte.wav")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("pas un son\n");
}

void TestJawDialog::cleanup()
{
    m_fixture.stop();
    m_window = nullptr;
}

void TestJawDialog::endsFromTheLimits_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("side"); // the closed side picked: 0 the low limit, 1 the high one
    QTest::addColumn<int>("closed");
    QTest::addColumn<int>("open");
    QTest::addColumn<bool>("sideChosen"); // the servo has limits to choose from
    QTest::newRow("both limits, closed low")
        << QByteArray("[servos]\r\nc0s5=20,230,mâchoire\r\n") << 0 << 20 << 230 << true;
    QTest::newRow("both limits, closed high")
        << QByteArray("[servos]\r\nc0s5=20,230,mâchoire\r\n") << 1 << 230 << 20 << true;
    QTest::newRow("low limit only")
        << QByteArray("[servos]\r\nc0s5=40,,\r\n") << 0 << 40 << 160 << true;
    QTest::newRow("no limits: the values shown") << QByteArray() << 0 << 100 << 160 << false;
}

void TestJawDialog::endsFromTheLimits()
{
    QFETCH(QByteArray, ini);
    QFETCH(int, side);
    QFETCH(int, closed);
    QFETCH(int, open);
    start(ini, program({"START:", "SON voix.wav", "END"}));
    app::JawDialog* dialog = openFromStatus(5);
    QVERIFY(dialog);
    auto* servo = field<QComboBox>(dialog, "jawServo");
    QCOMPARE(servo->currentData().toInt(), 5);
    if (ini.contains("mâchoire"))
        QCOMPARE(servo->currentText(), QStringLiteral("mâchoire (carte 0, servo 5)"));
    auto* sideBox = field<QComboBox>(dialog, "jawClosedSide");
    QTEST(sideBox->isEnabled(), "sideChosen");
    QCOMPARE(field<QLabel>(dialog, "jawLimits")->isVisibleTo(dialog), !sideBox->isEnabled());
    if (sideBox->isEnabled()) {
        sideBox->setCurrentIndex(side);
        // The limit picked as closed is shown.
        QVERIFY2(sideBox->currentText().contains(QString::number(closed)),
                 qPrintable(sideBox->currentText()));
    }
    QTEST(field<QSpinBox>(dialog, "jawClosed")->value(), "closed");
    QTEST(field<QSpinBox>(dialog, "jawOpen")->value(), "open");
    QVERIFY(reanalysed(dialog));
    QVERIFY(dialog->result());
    QTEST(dialog->result()->closed, "closed");
    // Every position the lines send lies between the two ends.
    for (const checks::PcFrame& f : dialog->result()->frames)
        QVERIFY2(f.position >= std::min(closed, open) - 8 &&
                     f.position <= std::max(closed, open) + 8,
                 qPrintable(QString::number(f.position)));
}

void TestJawDialog::insertedAfterItsSonLine_data()
{
    QTest::addColumn<int>("tolerance");
    QTest::newRow("E = 8") << 8;
    QTest::newRow("E = 3") << 3;
}

void TestJawDialog::insertedAfterItsSonLine()
{
    QFETCH(int, tolerance);
    const QString before =
        program({"START:", "SON texte.wav", "DELAYMS 10", "SON voix.wav", "DELAYMS 5", "END"});
    start("[servos]\r\nc0s5=20,230,mâchoire\r\n", before);
    app::JawDialog* dialog = openFromStatus(5);
    QVERIFY(dialog);
    auto* son = field<QComboBox>(dialog, "jawSon");
    QCOMPARE(son->count(), 2);
    QCOMPARE(son->itemText(1), QStringLiteral("ligne 4 : SON voix.wav"));
    son->setCurrentIndex(1);
    field<QSpinBox>(dialog, "jawTolerance")->setValue(tolerance);
    QVERIFY(reanalysed(dialog));
    QVERIFY(dialog->result());
    const app::JawDialog::Result& r = *dialog->result();
    QCOMPARE(r.line, 4);
    QVERIFY(!r.made.jaw.silent);
    const QStringList lines = r.made.lines.lines;
    QVERIFY(lines.size() > 3);
    QVERIFY(lines.front().startsWith(QStringLiteral(" 0  5 ")) ||
            lines.front().startsWith(QStringLiteral(" 0 5 ")));
    // The PC's frames of these lines follow the analysed jaw within E.
    const simplifier::Playback played =
        simplifier::playSimplified(lines, {r.made.track}, r.made.lines.ms);
    QVERIFY2(played.error.isEmpty(), qPrintable(played.error));
    QVERIFY2(played.deviation <= tolerance,
             qPrintable(QStringLiteral("%1 at %2 ms").arg(played.deviation).arg(played.worstMs)));

    auto* insert = field<QPushButton>(dialog, "jawInsert");
    QVERIFY(insert->isEnabled());
    QTest::mouseClick(insert, Qt::LeftButton);
    QStringList expected{"START:", "SON texte.wav", "DELAYMS 10", "SON voix.wav"};
    expected += lines;
    expected << "DELAYMS 5"
             << "END";
    QCOMPARE(m_window->programView().text(), program(expected));
    QTRY_VERIFY(!m_window->findChild<app::JawDialog*>(QStringLiteral("JawDialog")));
    // A take of another servo from that SON line will merge with the jaw.
    QCOMPARE(m_window->takes().session().keptTakes(), 1);
    // One UnDo takes them all back.
    QTest::mouseClick(m_window->ui().Command12, Qt::LeftButton);
    QCOMPARE(m_window->programView().text(), before);
}

void TestJawDialog::costAgainstWhatIsLeft_data()
{
    QTest::addColumn<int>("filler"); // DELAYMS lines already in the program
    QTest::addColumn<bool>("fits");
    QTest::newRow("an empty program") << 0 << true;
    QTest::newRow("a program that leaves too little") << 280 << false;
}

void TestJawDialog::costAgainstWhatIsLeft()
{
    QFETCH(int, filler);
    QStringList text{"START:", "SON voix.wav"};
    for (int i = 0; i < filler; ++i)
        text << QStringLiteral("DELAYMS %1").arg(i % 200 + 1);
    text << "END";
    start("[servos]\r\nc0s5=20,230,mâchoire\r\n", program(text));
    app::JawDialog* dialog = openFromStatus(5);
    QVERIFY(dialog);
    QVERIFY(dialog->result());
    const app::JawDialog::Result& r = *dialog->result();
    // The compiler's own count, of the program as it stands and with the lines.
    const simplifier::ProgramCost cost =
        simplifier::costInProgram(program(text), 2, QStringLiteral("SON voix.wav"),
                                  r.made.lines.lines, m_window->servoProfiles().table());
    QVERIFY(cost.placed);
    const QString said = field<QLabel>(dialog, "jawCost")->text();
    QCOMPARE(said, dialog->costText());
    QVERIFY2(said.startsWith(QStringLiteral("%1 lignes, %2 mots (E = 8) ; la puce en a encore "
                                            "%3 de libres sur %4.")
                                 .arg(r.made.lines.lines.size())
                                 .arg(cost.cost())
                                 .arg(std::max(0, cost.left()))
                                 .arg(cost.room)),
             qPrintable(said));
    const QString seconds =
        QString::number(simplifier::secondsInWords(r.made.lines, std::max(0, cost.left())), 'f', 1)
            .replace(u'.', u',');
    QVERIFY2(said.contains(QStringLiteral("la puce en tient environ %1 s.").arg(seconds)),
             qPrintable(said));
    QFETCH(bool, fits);
    QCOMPARE(said.contains(QStringLiteral("ne tiennent pas sur la puce")), !fits);
}

void TestJawDialog::drawnOverTheWaveform()
{
    start("[servos]\r\nc0s5=20,230,mâchoire\r\n",
          program({"START:", " 0  0  128", "DELAYMS 200", "SON voix.wav", "RAMP 0 0 200 4000",
                   "RAMP 0 0 60 3000", "FOREVER:", "GOTO FOREVER", "END"}));
    app::ChipPreviewWindow* preview = m_window->findings().openPreview({});
    QVERIFY(preview);
    app::ChipChart& chart = preview->chart();
    QTRY_VERIFY_WITH_TIMEOUT(chart.hasSoundLane() && !chart.sounds().pc.empty(), 20000);
    auto* button = preview->findChild<QPushButton*>(QStringLiteral("previewJaw"));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    app::JawDialog* dialog =
        settled(preview->findChild<app::JawDialog*>(QStringLiteral("JawDialog")));
    QVERIFY(dialog);
    // The servo named as a jaw is offered first.
    QCOMPARE(field<QComboBox>(dialog, "jawServo")->currentData().toInt(), 5);
    QVERIFY(dialog->result());
    QVERIFY(chart.jawOverlay());
    const app::JawOverlay& overlay = *chart.jawOverlay();
    QCOMPARE(overlay.fromMs, chart.sounds().pc.front().ms);
    QVERIFY(overlay.fromMs > 200);
    QCOMPARE(overlay.track.size(), dialog->result()->made.track.points.size());
    QCOMPARE(overlay.frames.size(), dialog->result()->frames.size());
    // Drawn in its own colours over the PC's half of the lane.
    chart.resize(900, chart.height());
    const QImage image = chart.grab().toImage();
    const QRectF lane = chart.soundArea(false);
    int jawPixels = 0;
    for (int y = int(lane.top()); y < int(lane.bottom()); ++y)
        for (int x = int(lane.left()); x < image.width(); ++x)
            if (image.pixelColor(x, y) == app::jawTrackColour())
                ++jawPixels;
    QVERIFY2(jawPixels > 50, qPrintable(QString::number(jawPixels)));
    if (const QString shot = qEnvironmentVariable("MOVALDO_JAW_SHOT"); !shot.isEmpty()) {
        preview->window()->resize(1000, 640);
        preview->window()->grab().save(shot);
        dialog->grab().save(
            QString(shot).replace(QStringLiteral(".png"), QStringLiteral("-fenetre.png")));
    }
    // Closed, the jaw is no longer drawn.
    dialog->reject();
    QVERIFY(!chart.jawOverlay());
}

// A long sound is analysed away from the window, which goes on answering, and its progress
// shows until the result comes.
void TestJawDialog::longSoundShowsItsProgress()
{
    std::vector<testing::NoiseBurst> bursts;
    // Speech-like bursts at the start, then hum: the bursts are slow to make.
    for (double ms = 500; ms < 10000; ms += 700)
        bursts.push_back({ms, 250, 0.6});
    QVERIFY(testing::writeWav(m_dir.filePath(QStringLiteral("long.wav")), 22050,
                              testing::burstsSound(22050, 240000, bursts, 0.01)));
    start(QByteArray(""), program({"START:", "SON long.wav", "END"}));
    QLabel* status = m_window->controls().Label6[0];
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                            status->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(status, &event);
    QVERIFY(triggerJaw(status));
    auto* dialog = m_window->findChild<app::JawDialog*>(QStringLiteral("JawDialog"));
    QVERIFY(dialog && dialog->isAnalysing());
    auto* progress = field<QProgressBar>(dialog, "jawProgress");
    QSignalSpy steps(progress, &QProgressBar::valueChanged);
    int ticks = 0;
    bool shown = false;
    QTimer tick;
    connect(&tick, &QTimer::timeout, this, [&] {
        ++ticks;
        shown = shown || progress->isVisibleTo(dialog);
    });
    tick.start(5);
    QVERIFY(QTest::qWaitFor([&] { return !dialog->isAnalysing(); }, 60000));
    QVERIFY(dialog->result());
    QVERIFY2(steps.size() >= 2, qPrintable(QString::number(steps.size())));
    QVERIFY(shown);
    QVERIFY(ticks > 0);
    QVERIFY(!progress->isVisibleTo(dialog));
}

void TestJawDialog::saysWhatIsMissing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("said");
    QTest::newRow("no SON line") << program({"START:", "SON", "END"})
                                 << "Le programme n'a aucune ligne SON";
    QTest::newRow("a missing sound")
        << program({"START:", "SON absent.wav", "END"}) << "absent.wav";
    QTest::newRow("not a sound") << program({"START:", "SON texte.wav", "END"}) << "texte.wav";
    QTest::newRow("a band upside down")
        << program({"START:", "SON voix.wav", "END"}) << "3000 Hz n'est pas sous 300 Hz";
}

void TestJawDialog::saysWhatIsMissing()
{
    QFETCH(QString, text);
    QFETCH(QString, said);
    start(QByteArray(), text);
    app::JawDialog* dialog = openFromStatus(0);
    QVERIFY(dialog);
    if (QTest::currentDataTag() == QByteArray("a band upside down")) {
        QVERIFY(dialog->result());
        field<QDoubleSpinBox>(dialog, "jawLowHz")->setValue(3000);
        field<QDoubleSpinBox>(dialog, "jawHighHz")->setValue(300);
        QVERIFY(reanalysed(dialog));
    }
    QVERIFY(!dialog->result());
    QLabel* label = field<QLabel>(dialog, dialog->hasSonLines() ? "jawCost" : "jawNoSon");
    QVERIFY(label);
    QVERIFY2(label->text().contains(said), qPrintable(label->text()));
    if (dialog->hasSonLines())
        QVERIFY(!field<QPushButton>(dialog, "jawInsert")->isEnabled());
}

QTEST_MAIN(TestJawDialog)
#include "tst_jawdialog.moc"
