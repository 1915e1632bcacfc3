// SPDX-License-Identifier: GPL-3.0-or-later
// « Prise à la main » through the real windows on a pseudo-terminal: opened from a servo's
// menu, the hand's moves sent as frames, the lines inserted after the SON line and taken back
// by UnDo; a second take of another servo while the first plays, merged with it; a take with
// no motion, and one closed half-way, leave the program as it was.
#include "app/chippreview.h"
#include "app/compilelauncher.h"
#include "app/editorwiring.h"
#include "app/mainwindow.h"
#include "app/programfindings.h"
#include "app/programview.h"
#include "app/takelauncher.h"
#include "app/takewindow.h"
#include "editor/programtext.h"
#include "runner/silentbeep.h"
#include "simplifier/simplifier.h"
#include "testing/pseudoterminal.h"
#include "testing/testhelpers.h"
#include "testing/windowfixture.h"
#include "ui_form1.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>

using namespace movaldo;

namespace {

// A pass of 9 s: its sound is not started again during a take.
const QString kProgram =
    QStringLiteral("START:\r\n 0  1  128\r\nSON rien.wav\r\nDELAYSEC 9\r\nEND\r\n");

struct Frame {
    int card = 0;
    int servo = 0;
    int position = 0;
};

std::vector<Frame> frames(const QByteArray& bytes)
{
    std::vector<Frame> out;
    for (qsizetype i = 0; i + 4 <= bytes.size(); i += 4) {
        if (quint8(bytes[i]) == 0xFF)
            out.push_back(
                {int(quint8(bytes[i + 1])), int(quint8(bytes[i + 2])), int(quint8(bytes[i + 3]))});
    }
    return out;
}

QStringList rampLinesOf(const QString& text, int card, int servo)
{
    QStringList out;
    const QString head = QStringLiteral("RAMP %1 %2 ").arg(card).arg(servo);
    for (const editor::ProgramLine& line : editor::cutLines(text)) {
        if (line.text.startsWith(head))
            out << line.text;
    }
    return out;
}

// A sound whose played time runs `rate` times the system's, from its play.
class FastSound : public runner::SoundOutput {
public:
    double rate = 2;
    QStringList played;

    void prepare(const QStringList&, std::function<void(runner::SoundReadiness)> ready) override
    {
        ready({true});
    }
    void play(const QString& path) override
    {
        played << path;
        m_started.start();
    }
    void stop() override { m_started.invalidate(); }
    runner::SoundPlayback playback() const override
    {
        if (!m_started.isValid())
            return {};
        return {runner::SoundPlayback::State::Playing,
                common::Time(qint64(double(m_started.nsecsElapsed()) * rate)),
                {}};
    }

private:
    QElapsedTimer m_started;
};

} // namespace

class TestTakeWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup();
    void takeBecomesLinesAndUnDoTakesThemBack();
    void secondTakeMergesWithTheFirst();
    void aTakeMergesWithTheJawWindowsLines();
    void timedOnTheSound();
    void previewOpensTheTake();
    void takesThatChangeNothing_data();
    void takesThatChangeNothing();

private:
    // The window on a pseudo-terminal, the program in the editor with its SON line current.
    void start(const QByteArray& ini = QByteArray(""))
    {
        m_pty = std::make_unique<testing::PseudoTerminal>();
        m_window = m_fixture.start(testing::WindowFixture::Options()
                                       .withoutBeep()
                                       .withDevice(m_pty->deviceName())
                                       .withIni(ini));
        m_window->programView().setText(kProgram);
        m_window->programView().setCaret(kProgram.indexOf(QStringLiteral("SON")) + 1);
        m_window->editorWiring().Text1_Click();
        QCOMPARE(m_window->editorWiring().currentLine(), 3);
    }
    // A right-click on Label6(servo), then « Prise à la main… ».
    app::TakeWindow* openTake(int servo)
    {
        QLabel* status = m_window->controls().Label6[std::size_t(servo)];
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2),
                                status->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(status, &event);
        auto* menu = status->findChild<QMenu*>(QStringLiteral("Menu6"));
        if (!menu)
            return nullptr;
        for (QAction* action : menu->actions()) {
            if (action->text() == QStringLiteral("Prise à la main…"))
                action->trigger();
        }
        menu->close();
        app::TakeWindow* take = m_window->takes().window();
        if (take) {
            take->setCountInStepMs(20);
            take->setSoundOutputMaker([] { return std::unique_ptr<runner::SoundOutput>(); });
            take->setBeepMaker([] { return std::make_unique<runner::SilentBeep>(); });
        }
        return take;
    }
    // Starts a take and moves the hand through `positions`, 30 ms apart; with
    // MOVALDO_SCREENSHOTS set, the take window is saved there as `shot`.png once it has moved.
    void record(app::TakeWindow& take, const std::vector<int>& positions,
                const QString& shot = QString())
    {
        take.findChild<QPushButton*>(QStringLiteral("takeStartButton"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(take.phase() == app::TakeWindow::Phase::Recording, 3000);
        auto* hand = take.findChild<QSlider*>(QStringLiteral("takeHand"));
        for (const int p : positions) {
            hand->setValue(p);
            QTest::qWait(30);
        }
        const QString folder = qEnvironmentVariable("MOVALDO_SCREENSHOTS");
        if (!shot.isEmpty() && !folder.isEmpty())
            take.grab().save(QStringLiteral("%1/%2.png").arg(folder, shot));
    }

    testing::WindowFixture m_fixture;
    app::MainWindow* m_window = nullptr;
    std::unique_ptr<testing::PseudoTerminal> m_pty;
};

void TestTakeWindow::cleanup()
{
    m_fixture.stop();
    m_window = nullptr;
    m_pty.reset();
}

void TestTakeWindow::takeBecomesLinesAndUnDoTakesThemBack()
{
    start();
    app::TakeWindow* take = openTake(3);
    QVERIFY(take);
    QVERIFY(take->isVisible());
    QCOMPARE(take->findChild<QComboBox*>(QStringLiteral("takeServo"))->currentIndex(), 3);
    QVERIFY(
        take->findChild<QLabel*>(QStringLiteral("takeStart"))->text().contains(u"SON rien.wav"));
    m_pty->readPumping(1 << 20, 300); // what start-up sent
    std::vector<int> moves;
    for (int i = 0; i <= 20; ++i)
        moves.push_back(128 + 4 * i);
    for (int i = 0; i <= 20; ++i)
        moves.push_back(208 - 6 * i);
    record(*take, moves);
    // The hand's frames reach the card while it moves, its last position among them.
    const std::vector<Frame> sent = frames(m_pty->readPumping(1 << 20, 300));
    int hand = 0;
    bool last = false;
    for (const Frame& f : sent) {
        if (f.card == 0 && f.servo == 3) {
            ++hand;
            last = f.position == moves.back();
        }
    }
    QVERIFY2(hand >= 20, qPrintable(QString::number(hand)));
    QVERIFY(last);
    QVERIFY(std::any_of(sent.begin(), sent.end(),
                        [](const Frame& f) { return f.servo == 1 && f.position == 128; }));
    // The panel's own slider of the servo is a hand too.
    QScrollBar* panel = m_window->controls().HScroll1[3];
    panel->setSliderPosition(moves.back());
    panel->triggerAction(QAbstractSlider::SliderPageStepAdd);
    QCOMPARE(take->findChild<QSlider*>(QStringLiteral("takeHand"))->value(),
             panel->sliderPosition());
    // Set from code, as a MIDI fader sets it.
    panel->setValue(150);
    QCOMPARE(take->findChild<QSlider*>(QStringLiteral("takeHand"))->value(), 150);
    const std::vector<Frame> followed = frames(m_pty->readPumping(1 << 20, 200));
    QVERIFY(std::any_of(followed.begin(), followed.end(),
                        [&](const Frame& f) { return f.servo == 3 && f.position == 150; }));
    take->findChild<QPushButton*>(QStringLiteral("takeFinishButton"))->click();
    QCOMPARE(take->phase(), app::TakeWindow::Phase::Idle);
    const QString text = m_window->programView().text();
    const std::vector<editor::ProgramLine> lines = editor::cutLines(text);
    QCOMPARE(lines[2].text, QStringLiteral("SON rien.wav"));
    QCOMPARE(lines[3].text, QStringLiteral(" 0  3  128"));
    QVERIFY(rampLinesOf(text, 0, 3).size() >= 2);
    QVERIFY(text.endsWith(QStringLiteral("END\r\n")));
    QVERIFY2(take->resultText().contains(u"insérée à la ligne 4"), qPrintable(take->resultText()));
    QVERIFY(take->resultText().contains(u"la puce tient environ"));
    m_window->ui().Command12->click(); // UnDo
    QCOMPARE(m_window->programView().text(), kProgram);
}

// The jaw's take plays back (its frames on the line) while the eyes are taken; the lines of
// both replace those of the first, the first servo's lines now in groups with the second.
void TestTakeWindow::secondTakeMergesWithTheFirst()
{
    start("[servos]\r\nc0s3=,,mâchoire\r\nc0s5=,,yeux\r\n");
    app::TakeWindow* take = openTake(3);
    QVERIFY(take);
    auto* sound = new FastSound;
    sound->rate = 1;
    take->setSoundOutputMaker([sound] { return std::unique_ptr<runner::SoundOutput>(sound); });
    std::vector<int> jaw;
    for (int i = 0; i <= 30; ++i)
        jaw.push_back(60 + 5 * (i % 10) * (i % 2 ? 1 : 2));
    record(*take, jaw);
    take->finishTake();
    const QString once = m_window->programView().text();
    QVERIFY(!rampLinesOf(once, 0, 3).isEmpty());
    // Back on the SON line, as the insertion leaves the first new line current.
    m_window->programView().setCaret(once.indexOf(QStringLiteral("SON")) + 1);
    m_window->editorWiring().Text1_Click();
    QVERIFY(openTake(5) == take);
    QCOMPARE(take->findChild<QComboBox*>(QStringLiteral("takeServo"))->currentText(),
             QStringLiteral("servo 5 (« yeux »)"));
    m_pty->readPumping(1 << 20, 200);
    std::vector<int> eyes;
    for (int i = 0; i <= 30; ++i)
        eyes.push_back(200 - 3 * i);
    record(*take, eyes, QStringLiteral("prise"));
    const std::vector<Frame> sent = frames(m_pty->readPumping(1 << 20, 300));
    QVERIFY(std::any_of(sent.begin(), sent.end(), [](const Frame& f) { return f.servo == 3; }));
    QVERIFY(std::any_of(sent.begin(), sent.end(), [](const Frame& f) { return f.servo == 5; }));
    take->finishTake();
    QVERIFY2(take->resultText().contains(u"avec 1 prise(s) d'avant"),
             qPrintable(take->resultText()));
    const QString twice = m_window->programView().text();
    const std::vector<editor::ProgramLine> lines = editor::cutLines(twice);
    QCOMPARE(lines[2].text, QStringLiteral("SON rien.wav"));
    QVERIFY(!rampLinesOf(twice, 0, 5).isEmpty());
    QVERIFY(!rampLinesOf(twice, 0, 3).isEmpty());
    // The first take's lines are gone, not left after the new ones.
    QCOMPARE(twice.count(QStringLiteral(" 0  3  ")), 1);
    m_window->ui().Command12->click();
    QCOMPARE(m_window->programView().text(), once);
}

// The jaw window's lines after the SON line, then the eyes taken by hand from that line: the
// eyes join the jaw in the same lines rather than play after them.
void TestTakeWindow::aTakeMergesWithTheJawWindowsLines()
{
    start("[servos]\r\nc0s3=,,mâchoire\r\nc0s5=,,yeux\r\n");
    simplifier::Track jaw;
    jaw.card = 0;
    jaw.servo = 3;
    for (int i = 0; i <= 40; ++i)
        jaw.points.push_back({i * 25.0, 100 + 40 * (i % 4 == 1)});
    const simplifier::Simplified made = simplifier::simplifyTrack(jaw);
    QVERIFY(made.ok());
    app::ProgramSource& source = m_window->compileLauncher();
    source.insertAfterLine(3, QStringLiteral("SON rien.wav"), made.lines);
    source.madeLinesInserted(4, jaw, made.lines);
    const QString withJaw = m_window->programView().text();
    QVERIFY(withJaw.contains(made.lines.join(QStringLiteral("\r\n"))));

    m_window->programView().setCaret(withJaw.indexOf(QStringLiteral("SON")) + 1);
    m_window->editorWiring().Text1_Click();
    app::TakeWindow* take = openTake(5);
    QVERIFY(take);
    std::vector<int> eyes;
    for (int i = 0; i <= 30; ++i)
        eyes.push_back(200 - 3 * i);
    record(*take, eyes);
    take->finishTake();
    QVERIFY2(take->resultText().contains(u"avec 1 prise(s) d'avant"),
             qPrintable(take->resultText()));
    const QString merged = m_window->programView().text();
    // One start line for the jaw: its lines were replaced, and the two servos share RAMP lines.
    QCOMPARE(merged.count(QStringLiteral(" 0  3  ")), 1);
    QVERIFY(!rampLinesOf(merged, 0, 3).isEmpty());
    QVERIFY(!rampLinesOf(merged, 0, 5).isEmpty());
    QVERIFY(!merged.contains(made.lines.join(QStringLiteral("\r\n"))));
    m_window->ui().Command12->click();
    QCOMPARE(m_window->programView().text(), withJaw);
}

// While its SON line's sound plays, the take's times are the sound's: here it runs twice as
// fast as the system clock, and so does the take.
void TestTakeWindow::timedOnTheSound()
{
    start();
    app::TakeWindow* take = openTake(3);
    QVERIFY(take);
    auto* sound = new FastSound;
    take->setSoundOutputMaker([sound] { return std::unique_ptr<runner::SoundOutput>(sound); });
    QElapsedTimer wall;
    wall.start();
    record(*take, {130, 140, 150, 160, 170, 180, 190, 200, 210, 220});
    take->finishTake();
    const double elapsed = double(wall.elapsed());
    QCOMPARE(sound->played.size(), 1);
    QVERIFY(sound->played[0].endsWith(u"rien.wav"));
    QVERIFY2(take->takeLengthMs() > 1.5 * (elapsed - 100) && take->takeLengthMs() < 2 * elapsed,
             qPrintable(QStringLiteral("%1 ms en %2 ms").arg(take->takeLengthMs()).arg(elapsed)));
}

// The preview's « Prise à la main… » opens the same window, for the servo it last showed.
void TestTakeWindow::previewOpensTheTake()
{
    start();
    app::ChipPreviewWindow* preview = m_window->findings().openPreview({});
    QVERIFY(preview);
    auto* button = preview->findChild<QPushButton*>(QStringLiteral("previewTake"));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    app::TakeWindow* take = m_window->takes().window();
    QVERIFY(take && take->isVisible());
    QCOMPARE(take->findChild<QComboBox*>(QStringLiteral("takeServo"))->currentIndex(), 0);
    take->close();
    QVERIFY(openTake(6) == take);
    take->close();
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(take->isVisible());
    QCOMPARE(take->findChild<QComboBox*>(QStringLiteral("takeServo"))->currentIndex(), 6);
}

void TestTakeWindow::takesThatChangeNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("said");
    QTest::newRow("no motion") << "still"
                               << "Aucun mouvement";
    QTest::newRow("closed half-way") << "close"
                                     << "annulée";
    QTest::newRow("Échap half-way") << "escape"
                                    << "annulée";
    QTest::newRow("ended in the count-in") << "countin"
                                           << "annulée";
    QTest::newRow("RUN half-way") << "run"
                                  << "annulée";
}

void TestTakeWindow::takesThatChangeNothing()
{
    QFETCH(QString, how);
    QFETCH(QString, said);
    start();
    app::TakeWindow* take = openTake(2);
    QVERIFY(take);
    if (how == u"countin") {
        take->setCountInStepMs(10000);
        take->startTake();
        QCOMPARE(take->phase(), app::TakeWindow::Phase::CountIn);
        take->finishTake();
    } else {
        record(*take, how == u"still" ? std::vector<int>{} : std::vector<int>{10, 20, 30});
        if (how == u"still")
            take->finishTake();
        else if (how == u"close")
            take->close();
        else if (how == u"run")
            m_window->ui().Command8->click();
        else
            QTest::keyClick(take->findChild<QSlider*>(QStringLiteral("takeHand")), Qt::Key_Escape);
    }
    QCOMPARE(take->phase(), app::TakeWindow::Phase::Idle);
    QVERIFY2(take->resultText().contains(said), qPrintable(take->resultText()));
    QCOMPARE(m_window->programView().text(), kProgram);
}

QTEST_MAIN(TestTakeWindow)
#include "tst_takewindow.moc"
