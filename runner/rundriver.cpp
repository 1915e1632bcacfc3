// SPDX-License-Identifier: GPL-3.0-or-later
#include "runner/rundriver.h"

#include "common/leadingnumber.h"
#include "runner/beeploader.h"
#include "runner/beepoutput.h"
#include "runner/delaytext.h"
#include "runner/runmessages.h"
#include "runner/timerscheduler.h"

#include <algorithm>

namespace movaldo::runner {

namespace {

// Carries out the interpreter's actions in advance(), which goes on until one has to wait, then
// returns to the event loop; the scheduler's done signal calls it again. Each frame first passes
// holdForLine(), and one without room stays in m_heldFrame to be sent before anything else is
// asked of the interpreter. stop() lets the current line finish while end() drops the run at once,
// and both come to finish(). From the first held frame on, times and bytes gather in m_saturation,
// which is reported at most once per run.
common::Time thirdsOfMs(qint64 thirds)
{
    return common::Time(thirds * 1'000'000 / 3);
}

// A source sampled by the run looks at its pins this often during an ATTENDRE.
constexpr common::Time kPinSamplePeriod = std::chrono::milliseconds(1);

} // namespace

RunDriver::RunDriver(const RunSettings& settings, QObject* parent)
    : RunDriver(settings, *new TimerScheduler(), parent)
{
    // The scheduler made by this constructor becomes a child and is deleted with the driver; one
    // passed in from outside is not adopted.
    m_scheduler->setParent(this);
}

RunDriver::RunDriver(const RunSettings& settings, Scheduler& scheduler, QObject* parent)
    : QObject(parent), m_settings(settings), m_scheduler(&scheduler), m_clock(scheduler.clock())
{
    connect(m_scheduler, &Scheduler::done, this, &RunDriver::waitEnded);
}

RunDriver::~RunDriver() = default;

bool RunDriver::run(const QString& text)
{
    if (m_interpreter) {
        Q_EMIT runRefused(runRefusal());
        return false;
    }
    m_heldFrame.reset();
    m_ownWaitSince.reset();
    m_saturatedSince.reset();
    m_saturation = {};
    m_saturationTold = false;
    m_waitTarget.reset();
    m_waitReached.reset();
    m_soundFaultTold = false;
    // A servo moves when its frame has reached the card: on a sound, frames leave that much
    // ahead of their time.
    m_clock.start(std::chrono::milliseconds(m_soundLatencyMs) - lineTime(kFrameBytes));
    RunTables tables = buildRunTables(text);
    tables.placeSounds(m_programFile, m_homeFolder);
    m_interpreter = std::make_unique<Interpreter>(std::move(tables), m_locale);
    m_interpreter->setServoTable(m_servos);
    m_runStart = m_scheduler->clock().now();
    m_pinWait.reset();
    m_waitsForever = false;
    m_interpreter->setPinReader([this](int pin) { return pins().level(pin, sinceRun()); });
    Q_EMIT runningChanged(true);
    // A text with no line ends at once on its message: the lamp never turns green.
    if (m_interpreter && m_interpreter->tables().RunLineCount > 0)
        setLamp(true);
    if (prepareSounds())
        advance();
    return true;
}

const PinSource& RunDriver::pins() const
{
    static const PinScript none;
    return m_pins ? *m_pins : none;
}

bool RunDriver::prepareSounds()
{
    m_soundUsable = false;
    m_preparing = false;
    ++m_preparation;
    QStringList paths;
    for (const RunSound& sound : m_interpreter->tables().RunSounds) {
        if (!sound.path.isEmpty() && !paths.contains(sound.path))
            paths << sound.path;
    }
    if (paths.isEmpty() || !m_soundEnabled)
        return true;
    if (!m_sound && !m_soundLoaded && m_scheduler->clock().isRealTime()) {
        m_soundLoaded = true;
        m_sound = loadSoundOutput();
    }
    if (!m_sound) {
        // On a virtual clock the sound plays exactly: nothing to say.
        if (m_scheduler->clock().isRealTime())
            Q_EMIT soundNotice(noSoundOutputMessage());
        return true;
    }
    m_preparing = true;
    const int preparation = m_preparation;
    m_sound->prepare(paths, [this, preparation](SoundReadiness readiness) {
        if (preparation != m_preparation)
            return;
        m_soundUsable = readiness.output;
        if (!readiness.output)
            Q_EMIT soundNotice(noSoundOutputMessage());
        if (m_preparing) {
            m_preparing = false;
            m_scheduler->startWait(common::Time(0)); // line 1, once this call has returned
        }
    });
    if (!m_preparing)
        return false; // ready within the call: its pump starts line 1
    Q_EMIT soundNotice(soundPreparingMessage());
    m_scheduler->startWait(kSoundReadyWait);
    return false;
}

bool RunDriver::playSound(const QString& path)
{
    if (!m_soundUsable || !m_sound)
        return false;
    runNow(); // where the sound under way left the run
    if (path.isEmpty()) {
        m_sound->stop();
        m_clock.leaveSound();
        return false;
    }
    m_sound->play(path);
    const common::Time at = m_clock.soundStarted();
    m_waitReached.reset();
    const common::Time hold = at - m_clock.now();
    if (hold <= common::Time(0))
        return false;
    m_waitTarget = at;
    waitFor(hold);
    return true;
}

common::Time RunDriver::runNow()
{
    if (!m_clock.onSound() || !m_sound)
        return m_clock.now();
    const SoundPlayback playback = m_sound->playback();
    const common::Time now = m_clock.now(playback);
    if (!m_clock.onSound() && playback.state == SoundPlayback::State::Failed && !m_soundFaultTold) {
        m_soundFaultTold = true;
        Q_EMIT soundNotice(soundFailedMessage(playback.fault));
    }
    return now;
}

void RunDriver::waitFor(common::Time left)
{
    m_clock.waitBegins();
    m_scheduler->startWait(m_clock.onSound() ? std::min<common::Time>(left, kSoundLook) : left);
}

void RunDriver::waitEnded()
{
    if (m_preparing) {
        // The sounds were not ready in time: the show starts without them.
        m_preparing = false;
        Q_EMIT soundNotice(soundNotReadyMessage());
    } else if (m_waitTarget && m_interpreter) {
        // A sound's clock may run slower than the system's: the wait goes on until the run's
        // time has reached its end. Less than a microsecond is reached.
        const common::Time left = *m_waitTarget - runNow();
        if (left >= std::chrono::microseconds(1)) {
            waitFor(left);
            return;
        }
        m_waitReached = m_waitTarget;
    }
    m_waitTarget.reset();
    advance();
}

common::Time RunDriver::showTime()
{
    const common::Time now = runNow();
    // On a sound, the show's time goes on from where the last wait was due to end: the few
    // microseconds of each look at the sound, and of the work between lines, never add up.
    if (m_clock.onSound() && m_waitReached && now - *m_waitReached <= kSoundLook)
        return *m_waitReached;
    return now;
}

void RunDriver::stop()
{
    if (m_interpreter)
        m_interpreter->stop();
    // An ATTENDRE may wait for ever: STOP ends it rather than waiting for the pin.
    if (m_pinWait && !m_awaitingAcknowledgement) {
        m_pinWait.reset();
        m_waitsForever = false;
        m_scheduler->startWait(common::Time(0));
    }
    setLamp(false);
    if (m_interpreter && !m_awaitingAcknowledgement) {
        const qint64 left = remainingUntilStopMs();
        if (left >= kToldWaitMs)
            Q_EMIT stopDeferred(left);
    }
}

void RunDriver::end()
{
    if (!m_interpreter)
        return;
    m_interpreter->stop();
    m_heldFrame.reset();
    m_pinWait.reset();
    m_waitsForever = false;
    finish();
    // Replaces the wait under way, whose end would otherwise reach the next run.
    m_scheduler->startWait(common::Time(0));
}

qint64 RunDriver::remainingWaitMs() const
{
    if (!m_interpreter)
        return 0;
    const auto end = m_scheduler->waitEnd();
    if (!end)
        return 0;
    common::Time left =
        m_waitTarget ? *m_waitTarget - m_clock.now() : *end - m_scheduler->clock().now();
    // Within a RAMP group the wait runs to the group's end, as a DELAYMS of its length.
    if (const auto groupEnd = m_interpreter->groupEndThirds())
        left = std::max(left, m_groupStart + thirdsOfMs(*groupEnd) - m_clock.now());
    return std::max<qint64>(0, std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

qint64 RunDriver::remainingUntilStopMs() const
{
    if (!isStopping())
        return 0;
    qint64 left = remainingWaitMs();
    // The pause is added only when it is still to come: 300 ms left of a DELAYMS and a pause of
    // 1000 make 1300. A pause too long to run adds nothing, as the run ends on a message instead.
    if (!m_waitIsPause && m_interpreter->pauseFollows() && m_settings.delayExec())
        left += waitMs(common::LeadingNumber(m_settings.pauseText())).value_or(0);
    return left;
}

QString RunDriver::runRefusal() const
{
    if (!m_interpreter)
        return {};
    // Tested before the stop: a run holding on its message may be stopping as well, but only
    // closing the message lets it go on.
    if (m_awaitingAcknowledgement)
        return QStringLiteral("Fermez d'abord le message du programme en cours.");
    if (isStopping())
        return QStringLiteral("RUN attend le programme en cours : %1.")
            .arg(stopDeferredMessage(remainingUntilStopMs()));
    return QStringLiteral("Un programme tourne déjà : appuyez sur STOP d'abord.");
}

void RunDriver::acknowledgeMessage()
{
    if (!m_awaitingAcknowledgement)
        return;
    // Cleared first, because advance() returns at once while it is set.
    m_awaitingAcknowledgement = false;
    advance(); // inside the message's own slot, the loop under way goes on by itself
}

void RunDriver::advance()
{
    // A slot connected to one of the signals below may lead back here; the loop below
    // carries on by itself.
    if (m_advancing || m_awaitingAcknowledgement)
        return;
    m_advancing = true;
    m_waitIsPause = false;
    countOwnWait();
    if (m_pinWait && awaitPin()) {
        m_advancing = false;
        return;
    }
    if (m_heldFrame) {
        if (holdForLine(*m_heldFrame)) {
            m_advancing = false;
            return;
        }
        const RunAction frame = *m_heldFrame;
        m_heldFrame.reset();
        sendFrame(frame);
    }
    while (m_interpreter) {
        const RunAction a = m_interpreter->next(m_settings);
        switch (a.kind) {
        case RunAction::Kind::Select:
            Q_EMIT selectRequested(a.start, a.length);
            continue;
        case RunAction::Kind::Frame:
            if (a.groupStart)
                m_groupStart = showTime();
            if (holdForLine(a))
                break; // back here once the line has room
            sendFrame(a);
            continue;
        case RunAction::Kind::Sound:
            Q_EMIT soundRequested(a.text);
            if (playSound(a.text))
                break; // the next line waits until the sound is heard
            continue;
        case RunAction::Kind::Output:
            Q_EMIT outputRequested(a.pin, a.level);
            continue;
        case RunAction::Kind::AwaitPin:
            m_pinWait = PinWait{a.pin, a.level, sinceRun(), std::nullopt};
            if (awaitPin())
                break;
            continue;
        case RunAction::Kind::Message:
            m_awaitingAcknowledgement = true;
            Q_EMIT messageRequested(a.text);
            if (!m_awaitingAcknowledgement)
                continue; // acknowledged at once, from the slot
            break;
        case RunAction::Kind::Pump:
            m_scheduler->startWait(
                common::Time(0)); // back here once the events pending now are processed
            break;
        case RunAction::Kind::Wait: {
            m_waitIsPause = !m_interpreter->pauseFollows();
            const common::Time start = showTime();
            const common::Time now = runNow();
            common::Time length = std::chrono::milliseconds(a.ms);
            const common::Time nominal = length;
            if (a.groupThirds >= 0) {
                length = std::max(common::Time(0), m_groupStart + thirdsOfMs(a.groupThirds) - now);
                // A step that the line made late is still the program's own time: the part
                // the line ate counts as waited, the rest when the wait ends.
                if (m_saturatedSince && nominal > length)
                    m_saturation.waited += nominal - length;
            }
            if (nominal > common::Time(0))
                m_saturation.paced = true;
            m_waitTarget = a.groupThirds >= 0 ? now + length : start + length;
            waitFor(length);
            if (length > common::Time(0)) {
                m_ownWaitSince = m_scheduler->clock().now();
                Q_EMIT waitStarted(std::chrono::ceil<std::chrono::milliseconds>(length).count());
            }
            break;
        }
        case RunAction::Kind::Beep:
            m_saturation.paced = true;
            m_ownWaitSince = m_scheduler->clock().now();
            m_clock.waitBegins();
            m_scheduler->startBeep();
            Q_EMIT waitStarted(kBeepDurationMs);
            break;
        case RunAction::Kind::Ended:
            finish();
            break;
        }
        break;
    }
    m_advancing = false;
}

bool RunDriver::awaitPin()
{
    const PinSource& source = pins();
    PinWait& wait = *m_pinWait;
    const common::Time now = sinceRun();
    if (source.knowsAhead()) {
        const auto end = source.waitEnd(wait.pin, wait.level, wait.from);
        if (!end) {
            if (!m_waitsForever) {
                m_waitsForever = true;
                Q_EMIT pinWaitEndless(wait.pin, wait.level);
            }
            return true;
        }
        if (*end <= now) {
            m_pinWait.reset();
            return false;
        }
        m_ownWaitSince = m_scheduler->clock().now();
        waitFor(*end - now);
        Q_EMIT waitStarted(std::chrono::ceil<std::chrono::milliseconds>(*end - now).count());
        return true;
    }
    if (source.level(wait.pin, now) != wait.level)
        wait.reading.reset();
    else if (!wait.reading)
        wait.reading = now;
    if (wait.reading && now - *wait.reading >= std::chrono::milliseconds(editor::kDebounceMs)) {
        m_pinWait.reset();
        return false;
    }
    waitFor(kPinSamplePeriod);
    return true;
}

bool RunDriver::holdForLine(const RunAction& a)
{
    const common::Time delay = pacingDelay(m_lineBacklog ? m_lineBacklog() : 0);
    const common::Time now = m_scheduler->clock().now();
    if (delay <= common::Time(0)) {
        if (m_heldFrame)
            m_saturation.held += now - m_heldSince;
        return false;
    }
    if (!m_heldFrame) {
        m_heldFrame = a;
        m_heldSince = now;
        if (!m_saturatedSince)
            m_saturatedSince = now;
    }
    // The panel may add frames meanwhile: the room is looked at again then.
    m_clock.waitBegins();
    m_scheduler->startWait(delay);
    Q_EMIT waitStarted(std::chrono::ceil<std::chrono::milliseconds>(delay).count());
    return true;
}

void RunDriver::sendFrame(const RunAction& a)
{
    // True only while the signal is being delivered, so a slot must read frameIsRampSlope() during
    // the call.
    m_frameSlope = a.rampSlope;
    Q_EMIT frameRequested(a.card, a.servo, a.position);
    m_frameSlope = false;
    if (!m_saturatedSince)
        return;
    m_saturation.bytes += 4;
    m_saturation.observed = m_scheduler->clock().now() - *m_saturatedSince;
    if (!m_saturationTold && m_saturation.observed >= kSaturationObserved)
        reportSaturation();
}

void RunDriver::countOwnWait()
{
    if (!m_ownWaitSince)
        return;
    // Only the part after the first frame that waited is within the figures.
    if (m_saturatedSince)
        m_saturation.waited +=
            m_scheduler->clock().now() - std::max(*m_ownWaitSince, *m_saturatedSince);
    // Pumps and waits for the line also end in advance(); with this cleared they add nothing to
    // the program's own time.
    m_ownWaitSince.reset();
}

void RunDriver::reportSaturation()
{
    // Set before the signal, so that a slot calling end() doesn't cause a second report through
    // finish().
    m_saturationTold = true;
    Q_EMIT lineSaturated(m_saturation);
}

void RunDriver::finish()
{
    if (m_saturatedSince && !m_saturationTold) {
        m_saturation.observed = m_scheduler->clock().now() - *m_saturatedSince;
        reportSaturation();
    }
    m_awaitingAcknowledgement = false;
    m_waitTarget.reset();
    m_preparing = false;
    ++m_preparation;
    if (m_sound && m_soundUsable)
        m_sound->stop();
    m_soundUsable = false;
    m_clock.leaveSound();
    m_interpreter.reset();
    setLamp(false);
    Q_EMIT runningChanged(false);
}

// Emits even when the colour stays the same: a run ended by STOP gives red twice, from stop() and
// from finish().
void RunDriver::setLamp(bool green)
{
    m_lampGreen = green;
    Q_EMIT lampChanged(green);
}

} // namespace movaldo::runner
