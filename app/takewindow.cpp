// SPDX-License-Identifier: GPL-3.0-or-later
// The take window: the count-in, the playback on the sound's clock or the system's, the hand
// sent and recorded, the lines made and inserted.
#include "app/takewindow.h"

#include "app/helperplace.h"
#include "common/servonames.h"
#include "editor/programtext.h"
#include "editor/sonline.h"
#include "runner/beeploader.h"
#include "runner/runsettings.h"
#include "storage/soundlatency.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace movaldo::app {

namespace {

// Plays a program from its SON line while the user moves one servo by hand, then turns the
// recorded movement into program lines. startTake() plans the playback and readies the sounds,
// countDown() counts 3, 2, 1 and waits for late sounds, and beginRecording() starts the clock and
// the 4 ms tick. From then on tick() feeds planned positions and handMoved() the hand's into one
// pacer, from which frames are sent. finishTake() inserts the lines, cancelTake() drops them, and
// both return through backToIdle(). m_phase decides which of these steps may act.
constexpr QSize kMinimumSize{420, 360};
// The playback looks at its clock this often; a frame slot is 16,67 ms.
constexpr int kTickMs = 4;
// After the count-in, sounds not ready are waited for 2 s at most.
constexpr int kSoundWaitStepMs = 50;
// 2000 / 50 = 40 waits, counted by m_countLeft going on below zero.
constexpr int kSoundWaitSteps = 2000 / kSoundWaitStepMs;

// Kept as a double so that fractions of a millisecond survive; a frame slot is not a whole number
// of them.
double msOf(common::Time t)
{
    return std::chrono::duration<double, std::milli>(t).count();
}

// One decimal with the French comma: 12345 ms gives "12,3 s".
QString secondsText(double ms)
{
    return QLocale(QLocale::French).toString(ms / 1000.0, 'f', 1) + QStringLiteral(" s");
}

} // namespace

// The signals are connected last, so filling the card list and setting the hand to 128 call no
// handler; the position label is therefore written by hand at the end. The servo list stays empty
// until showFor() fills it.
TakeWindow::TakeWindow(TakeHost& host, QWidget* owner) : QWidget(owner, Qt::Tool), m_host(host)
{
    setObjectName(QStringLiteral("TakeWindow"));
    setWindowTitle(QStringLiteral("Prise à la main"));
    auto* form = new QFormLayout;
    m_card = new QComboBox(this);
    m_card->setObjectName(QStringLiteral("takeCard"));
    for (int c = 0; c < 8; ++c)
        m_card->addItem(QStringLiteral("carte %1").arg(c));
    m_servo = new QComboBox(this);
    m_servo->setObjectName(QStringLiteral("takeServo"));
    m_tolerance = new QSpinBox(this);
    m_tolerance->setObjectName(QStringLiteral("takeTolerance"));
    m_tolerance->setRange(0, 255);
    m_tolerance->setValue(takes::kDefaultTakeTolerance);
    m_tolerance->setToolTip(QStringLiteral("Écart permis entre les lignes et la prise, en "
                                           "unités de position."));
    form->addRow(QStringLiteral("Carte :"), m_card);
    form->addRow(QStringLiteral("Servo :"), m_servo);
    form->addRow(QStringLiteral("Tolérance E :"), m_tolerance);
    m_start = new QLabel(this);
    m_start->setObjectName(QStringLiteral("takeStart"));
    m_start->setWordWrap(true);
    m_start->setTextFormat(Qt::PlainText); // a file's name is no markup
    form->addRow(QStringLiteral("Départ :"), m_start);

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("takeCount"));
    m_count->setAlignment(Qt::AlignCenter);
    QFont big = m_count->font();
    big.setPointSizeF(big.pointSizeF() * 2.5);
    big.setBold(true);
    m_count->setFont(big);
    m_time = new QLabel(this);
    m_time->setObjectName(QStringLiteral("takeTime"));
    m_time->setAlignment(Qt::AlignCenter);

    m_hand = new QSlider(Qt::Horizontal, this);
    m_hand->setObjectName(QStringLiteral("takeHand"));
    m_hand->setRange(0, 255);
    m_hand->setValue(128);
    m_hand->setPageStep(10);
    m_hand->setMinimumHeight(40);
    m_hand->setToolTip(QStringLiteral("La main : souris, flèches (1), Page préc./suiv. (10)."));
    m_position = new QLabel(this);
    m_position->setObjectName(QStringLiteral("takePosition"));
    // Room for three digits at all times, so the slider beside it does not change width between 99
    // and 100.
    m_position->setMinimumWidth(m_position->fontMetrics().horizontalAdvance(QStringLiteral("888")));
    auto* handRow = new QHBoxLayout;
    handRow->addWidget(m_hand, 1);
    handRow->addWidget(m_position);

    m_startButton = new QPushButton(QStringLiteral("Démarrer la prise"), this);
    m_startButton->setObjectName(QStringLiteral("takeStartButton"));
    m_finishButton = new QPushButton(QStringLiteral("Terminer"), this);
    m_finishButton->setObjectName(QStringLiteral("takeFinishButton"));
    m_finishButton->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_startButton);
    buttons->addWidget(m_finishButton);

    auto* keys = new QLabel(
        QStringLiteral("La main : souris ou flèches (Page préc./suiv. : 10). Entrée termine la "
                       "prise et insère ses lignes ; Échap l'annule."),
        this);
    keys->setWordWrap(true);
    keys->setEnabled(false); // a hint, drawn grey

    m_result = new QLabel(this);
    m_result->setObjectName(QStringLiteral("takeResult"));
    m_result->setWordWrap(true);
    m_result->setTextFormat(Qt::PlainText);
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(m_count);
    column->addWidget(m_time);
    column->addLayout(handRow);
    column->addLayout(buttons);
    column->addWidget(keys);
    column->addWidget(m_result, 1);

    m_tick.setTimerType(Qt::PreciseTimer);
    m_tick.setInterval(kTickMs);
    connect(&m_tick, &QTimer::timeout, this, &TakeWindow::tick);
    // Single shot, since countDown() rearms it with either the count's step or the shorter sound
    // wait.
    m_countTimer.setSingleShot(true);
    connect(&m_countTimer, &QTimer::timeout, this, &TakeWindow::countDown);
    connect(m_startButton, &QPushButton::clicked, this, &TakeWindow::startTake);
    connect(m_finishButton, &QPushButton::clicked, this, &TakeWindow::finishTake);
    connect(m_hand, &QSlider::valueChanged, this, &TakeWindow::handMoved);
    connect(m_card, &QComboBox::currentIndexChanged, this, &TakeWindow::showServos);
    connect(m_servo, &QComboBox::currentIndexChanged, this, &TakeWindow::showServo);
    m_position->setText(QString::number(m_hand->value()));
}

// Stops the sound and cuts the links to the panel's slider while the members they use still exist.
TakeWindow::~TakeWindow()
{
    stopPlaying();
}

// A combo box with no selection gives -1, which counts as 0 here; servo() does the same, and
// showServos() passes through that state while it refills the list.
int TakeWindow::card() const
{
    return std::max(0, m_card->currentIndex());
}

int TakeWindow::servo() const
{
    return std::max(0, m_servo->currentIndex());
}

void TakeWindow::showFor(int card, int servo)
{
    // During a take the selection stays put: frames and the recorded track are both addressed by
    // card() and servo().
    if (m_phase == Phase::Idle) {
        m_card->setCurrentIndex(std::clamp(card, 0, 7));
        // Called even if the index did not change, as no signal comes then and the names may have.
        showServos();
        m_servo->setCurrentIndex(std::clamp(servo, 0, 7));
        showStart();
    }
    if (!isVisible()) {
        resize(sizeHint().expandedTo(kMinimumSize));
        placeHelperWindow(*this, *parentWidget(), kMinimumSize);
    }
    show();
    raise();
    activateWindow();
}

void TakeWindow::showServos()
{
    const common::ServoTable table = m_host.servoTable();
    // Read before clear(), which resets the index to -1.
    const int kept = m_servo->currentIndex();
    m_servo->clear();
    for (int s = 0; s < 8; ++s)
        m_servo->addItem(
            common::servoWithName(table, card(), s, QStringLiteral("servo %1").arg(s)));
    m_servo->setCurrentIndex(std::max(0, kept));
    // Needed as a direct call: with servo 0 kept, the index is already 0 after the refill and
    // setCurrentIndex() emits nothing, though another card has other limits.
    showServo();
}

void TakeWindow::showServo()
{
    // The hand keeps within the servo's limits, as the panel's slider does.
    const common::ServoProfile profile = m_host.servoTable().profile(card(), servo());
    // Missing limits fall back to the full profile range. A value outside the new range is pulled
    // in by the slider, which then reports it through handMoved().
    m_hand->setRange(std::max(common::kProfileMinPosition, profile.min.value_or(0)),
                     profile.max.value_or(common::kProfileMaxPosition));
}

void TakeWindow::beep()
{
    // Silent with « Start beep » off, as the run's beep is.
    if (!m_host.runSettings().startBeep())
        return;
    // Loaded at the first beep and kept. If none could be had, the next beep tries again.
    if (!m_beep)
        m_beep = m_beepMaker ? m_beepMaker() : runner::loadBeepOutput();
    if (m_beep)
        m_beep->play([] {});
}

void TakeWindow::showStart()
{
    const QString text = m_host.programText();
    const auto line = takes::takeStartLine(text, m_host.currentLine());
    if (!line) {
        m_start->setText(QStringLiteral("début du programme, sans son (aucune ligne SON au "
                                        "niveau de la ligne courante ni au-dessus)"));
        return;
    }
    const std::vector<editor::ProgramLine> lines = editor::cutLines(text);
    m_start->setText(
        QStringLiteral("ligne %1 : %2").arg(*line).arg(lines[std::size_t(*line - 1)].text));
}

void TakeWindow::tell(const QString& text)
{
    m_result->setText(text);
}

QString TakeWindow::resultText() const
{
    return m_result->text();
}

void TakeWindow::startTake()
{
    if (m_phase != Phase::Idle)
        return;
    showStart();
    const QString text = m_host.programText();
    // 0 stands for no SON line found: the take then starts at the program's beginning.
    const int startLine = takes::takeStartLine(text, m_host.currentLine()).value_or(0);
    m_plan = takes::planTake(text, startLine, card(), servo(), m_host.runSettings(),
                             m_host.servoTable(), m_host.programFileName(), QDir::homePath());
    // Checked before endRun(), so a plan that fails leaves a run under way alone.
    if (!m_plan.error.isEmpty()) {
        tell(m_plan.error);
        return;
    }
    m_host.endRun();
    tell(QString());
    // The hand starts where the program left the servo, so that the take starts without a jump.
    if (m_plan.takenAt)
        m_hand->setValue(*m_plan.takenAt);
    // The sounds are readied during the count-in.
    m_soundUsable = false;
    // A new number for this take: an answer to an earlier prepare() carries the old one and is
    // dropped in the callback.
    ++m_preparation;
    QStringList paths;
    for (const takes::PlannedSound& s : m_plan.sounds) {
        // Each file is readied once however many lines play it; an empty path is a line that stops
        // the sound and has nothing to ready.
        if (!s.path.isEmpty() && !paths.contains(s.path))
            paths << s.path;
    }
    if (!paths.isEmpty()) {
        if (!m_sound && !m_soundLoaded) {
            // Set whatever the result, so a missing sound output is looked for once in the
            // window's life, not at each take.
            m_soundLoaded = true;
            m_sound = m_soundMaker ? m_soundMaker() : runner::loadSoundOutput();
        }
        if (!m_sound) {
            tell(QStringLiteral("Pas de sortie audio : la prise se fait sans son."));
        } else {
            const int preparation = m_preparation;
            // Set before prepare(), so that an answer given during the call itself is not
            // overwritten.
            m_soundPending = true;
            m_sound->prepare(paths, [this, preparation](runner::SoundReadiness r) {
                if (preparation != m_preparation)
                    return;
                m_soundPending = false;
                m_soundUsable = r.output;
                if (!r.output)
                    tell(QStringLiteral("Pas de sortie audio : la prise se fait sans son."));
            });
        }
    }
    m_phase = Phase::CountIn;
    m_countLeft = 3;
    m_startButton->setEnabled(false);
    m_finishButton->setEnabled(true);
    m_card->setEnabled(false);
    m_servo->setEnabled(false);
    // The arrow and page keys then move the hand at once.
    m_hand->setFocus();
    m_count->setText(QString::number(m_countLeft));
    m_time->setText(QString());
    beep();
    m_countTimer.start(m_countStepMs);
}

void TakeWindow::countDown()
{
    if (m_phase != Phase::CountIn)
        return;
    // The first step is shown by startTake(), so three timeouts lead to the take: 3 to 2, 2 to 1,
    // 1 to 0.
    if (--m_countLeft > 0) {
        m_count->setText(QString::number(m_countLeft));
        beep();
        m_countTimer.start(m_countStepMs);
        return;
    }
    // Sounds not ready yet are waited for a little, as RUN waits for them.
    if (m_soundPending && m_countLeft > -kSoundWaitSteps) {
        m_count->setText(QStringLiteral("Son…"));
        m_countTimer.start(kSoundWaitStepMs);
        return;
    }
    if (m_soundPending) {
        m_soundPending = false;
        ++m_preparation; // a late answer plays nothing
        tell(QStringLiteral("Le son n'est pas prêt après 2 s : la prise se fait sans lui."));
    }
    beginRecording();
}

void TakeWindow::beginRecording()
{
    // Set first, because tick() below and handMoved() do nothing in another phase.
    m_phase = Phase::Recording;
    m_count->setText(QStringLiteral("Prise !"));
    // The frames meet the sound at the ears with the latency RUN uses.
    m_clock.start(std::chrono::milliseconds(storage::readSoundLatency(m_host.settingsFileName())));
    // Time zero of the take: planned sounds, planned frames and hand movements are all measured
    // from it.
    m_origin = m_clock.now();
    m_nextFrame = 0;
    m_nextSound = 0;
    m_pacer.clear();
    // The hand's position at time 0 is recorded and queued, so the track has a first point even if
    // the hand rests for a while.
    m_recorder.start(card(), servo(), 0, m_hand->value());
    m_pacer.put(card(), servo(), m_hand->value());
    // The panel's own slider of the servo moves the hand too.
    if (QAbstractSlider* panel = m_host.panelSlider(card(), servo())) {
        // Dragged or stepped (its position moves before its value), or set by a MIDI fader;
        // not once the panel shows another card.
        const auto follow = [this, panel] {
            if (m_host.panelSlider(card(), servo()) == panel)
                m_hand->setValue(panel->sliderPosition());
        };
        m_panelHand = connect(panel, &QAbstractSlider::actionTriggered, this, follow);
        m_panelValue = connect(panel, &QAbstractSlider::valueChanged, this, follow);
    }
    m_tick.start();
    tick();
}

double TakeWindow::takeMs()
{
    // While the clock runs on the sound, the output's playback state is passed in; otherwise the
    // system clock alone gives the time.
    const common::Time now =
        m_clock.onSound() && m_sound ? m_clock.now(m_sound->playback()) : m_clock.now();
    return msOf(now - m_origin);
}

void TakeWindow::sendDue(double ms)
{
    // One frame at most leaves per call, and only when the pacer gives one; what is held back goes
    // at a later tick.
    if (const auto f = m_pacer.next(ms))
        m_host.sendFrame(f->card, f->servo, f->position);
}

void TakeWindow::tick()
{
    if (m_phase != Phase::Recording)
        return;
    double now = takeMs();
    // Sounds come before frames, since starting one is given m_clock and may change what it reads.
    // The time is taken again after each for the same reason.
    while (m_nextSound < m_plan.sounds.size() && m_plan.sounds[m_nextSound].ms <= now) {
        // The index moves on even without usable sound, so the line is passed over and not tried
        // again.
        const takes::PlannedSound& due = m_plan.sounds[m_nextSound++];
        if (m_sound && m_soundUsable) {
            runner::playPlannedSound(*m_sound, m_clock, due.path, m_origin, due.ms);
        }
        now = takeMs();
    }
    // All positions due by now go to the pacer together; a late tick catches up here, while
    // sending stays with sendDue().
    for (; m_nextFrame < m_plan.frames.size() && m_plan.frames[m_nextFrame].ms <= now;
         ++m_nextFrame) {
        const takes::PlannedFrame& f = m_plan.frames[m_nextFrame];
        m_pacer.put(f.card, f.servo, f.position);
    }
    sendDue(now);
    m_time->setText(secondsText(now));
    // The longest take ends as if « Terminer » had been pressed, its lines inserted.
    if (now >= takes::kMaxTakeMs)
        finishTake();
}

void TakeWindow::handMoved(int position)
{
    m_position->setText(QString::number(position));
    if (m_phase != Phase::Recording)
        return;
    // The hand's time is when it moved, not when its frame leaves.
    const double now = takeMs();
    // Recorded at every move, whereas the pacer may delay the frame: the track keeps movements
    // finer than the frames sent.
    m_recorder.record(now, position);
    m_pacer.put(card(), servo(), position);
    sendDue(now);
}

void TakeWindow::stopPlaying()
{
    // Without this the panel's slider would go on moving the hand after the take.
    disconnect(m_panelHand);
    disconnect(m_panelValue);
    m_tick.stop();
    m_countTimer.stop();
    // Makes an answer still to come from prepare() count as out of date.
    ++m_preparation;
    m_soundPending = false;
    // Tested before m_soundUsable is cleared just below; the other order would leave the sound
    // playing.
    if (m_sound && m_soundUsable)
        m_sound->stop();
    m_soundUsable = false;
    m_clock.leaveSound();
    m_pacer.clear();
}

void TakeWindow::backToIdle()
{
    // Playback stops before the phase changes and the card and servo can be chosen again.
    stopPlaying();
    m_phase = Phase::Idle;
    m_count->setText(QString());
    m_startButton->setEnabled(true);
    m_finishButton->setEnabled(false);
    m_card->setEnabled(true);
    m_servo->setEnabled(true);
}

void TakeWindow::cancelTake()
{
    // Idle returns without a signal, so closing the window or starting a RUN with no take under
    // way emits no takeEnded().
    if (m_phase == Phase::Idle)
        return;
    backToIdle();
    tell(QStringLiteral("Prise annulée : le programme n'a pas changé."));
    Q_EMIT takeEnded();
}

void TakeWindow::finishTake()
{
    // Nothing is recorded yet during the count-in, so ending there is a cancel.
    if (m_phase == Phase::CountIn)
        return cancelTake();
    if (m_phase != Phase::Recording)
        return;
    // Timed before backToIdle(), which stops the sound and takes the clock off it.
    m_recorder.finish(takeMs());
    backToIdle();
    // Emits takeEnded() on each way out below, after the result text is set.
    const auto done = qScopeGuard([this] { Q_EMIT takeEnded(); });
    if (!m_recorder.moved()) {
        tell(QStringLiteral("Aucun mouvement pendant la prise : rien n'est inséré."));
        return;
    }
    const common::ServoProfile profile = m_host.servoTable().profile(card(), servo());
    const takes::TakeLines lines =
        m_host.session().linesFor(m_host.programText(), m_plan.insertLine,
                                  m_recorder.track(profile.min, profile.max), m_tolerance->value());
    if (!lines.ok()) {
        tell(QStringLiteral("Prise non insérée : %1").arg(lines.error));
        return;
    }
    if (!m_host.replaceLines(lines.firstLine, lines.replaced, lines.result.lines)) {
        tell(QStringLiteral("Prise non insérée : le programme a changé pendant la prise."));
        return;
    }
    // Told to the session only once the program holds the lines, so a refused insertion is not
    // kept as a take.
    m_host.session().inserted(lines);
    QString said = QStringLiteral("Prise de %1 insérée à la ligne %2")
                       .arg(secondsText(m_recorder.lengthMs()))
                       .arg(lines.firstLine);
    if (!lines.replaced.isEmpty())
        said += QStringLiteral(", avec %1 prise(s) d'avant").arg(lines.tracks.size() - 1);
    said +=
        QStringLiteral(" (E = %1). ").arg(lines.result.tolerance) + takes::fitText(lines.result);
    tell(said);
}

void TakeWindow::closeEvent(QCloseEvent* event)
{
    // Closing counts as Échap: a take under way is dropped and its sound stopped.
    cancelTake();
    QWidget::closeEvent(event);
}

bool TakeWindow::event(QEvent* event)
{
    // A tool window hands its shortcuts to its owner, where Échap is STOP: here it is ours.
    if (event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Once accepted, the key comes back as an ordinary press and reaches keyPressEvent().
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void TakeWindow::keyPressEvent(QKeyEvent* event)
{
    // Échap drops the take; Entrée ends it.
    if (event->key() == Qt::Key_Escape) {
        cancelTake();
        return;
    }
    // With no take under way, Entrée goes on to QWidget like other keys.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        m_phase != Phase::Idle) {
        finishTake();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace movaldo::app
