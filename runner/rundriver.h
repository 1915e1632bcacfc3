// SPDX-License-Identifier: GPL-3.0-or-later
// RUN and STOP: carries the interpreter's actions out on the event loop, waiting on a
// scheduler (precise real timers, or a virtual clock), so that every control stays live
// during a run. Shared by the main window and movaldo-run, which connect its signals.
#pragma once

#include "runner/interpreter.h"
#include "runner/linepacing.h"
#include "runner/pinsource.h"
#include "runner/runclock.h"
#include "runner/scheduler.h"
#include "runner/soundoutput.h"

#include <functional>
#include <memory>
#include <optional>
#include <QLocale>
#include <QObject>

namespace movaldo::runner {

class RunDriver : public QObject {
    Q_OBJECT
public:
    // On the real timers. `settings` are read at each use and must outlive the driver.
    explicit RunDriver(const RunSettings& settings, QObject* parent = nullptr);
    // On `scheduler`, which must outlive the driver.
    RunDriver(const RunSettings& settings, Scheduler& scheduler, QObject* parent = nullptr);
    ~RunDriver() override;

    // Decimal separator of DELAYMS and DELAYSEC operands; the user's locale unless set.
    void setLocale(const QLocale& locale) { m_locale = locale; }
    // The program file (Text4's name) whose folder holds the sounds that SON lines name
    // relatively, and the folder that stands for drive "c:\"; taken when RUN starts. Unset,
    // relative names are found from the current folder.
    void setProgramFile(const QString& programFile, const QString& homeFolder)
    {
        m_programFile = programFile;
        m_homeFolder = homeFolder;
    }
    // The output SON lines play on. Unset, a driver on the real timers loads the module's at
    // the first RUN of a program with SON lines; on a virtual clock the sound plays exactly.
    void setSoundOutput(std::unique_ptr<SoundOutput> output) { m_sound = std::move(output); }
    // Off: SON lines play nothing and every wait is timed on the system clock.
    void setSoundEnabled(bool enabled) { m_soundEnabled = enabled; }
    // « Latence du son », taken when RUN starts: a positive one sends the frames that much
    // later than the sound is heard. With none, a frame reaches the card (its 4 bytes on the
    // line) when the sound reaches its time.
    void setSoundLatency(qint64 ms) { m_soundLatencyMs = ms; }
    // The waits under way follow a sound's played time.
    bool isTimedBySound() const { return m_clock.onSound(); }
    // The run's own time (the system clock's, or the sound's while one times the run).
    common::Time runTime() { return runNow(); }
    // The servos' limits a run holds to, taken when RUN starts; none unless set.
    void setServoTable(const common::ServoTable& servos) { m_servos = servos; }
    // Where ATTENDRE and SI read the input pins, which must outlive the runs; unset (null),
    // every input reads editor::kInputRestLevel and never changes.
    void setPinSource(const PinSource* pins) { m_pins = pins; }
    Scheduler& scheduler() { return *m_scheduler; }
    // The bytes waiting on the line (the panel's frames included), read before each frame:
    // when the send buffer (kSendBufferBytes) has no room for it, the frame waits. Unset,
    // frames never wait.
    void setLineBacklog(std::function<qint64()> bytesWaiting)
    {
        m_lineBacklog = std::move(bytesWaiting);
    }

    // RUN: builds the tables from `text` and starts at its first line. While a run goes on
    // it does nothing and returns false: runs never nest.
    bool run(const QString& text);
    // STOP: the lamp turns red at once; a wait under way is not cut short and the run ends
    // before its next line. The same when no run goes on.
    void stop();
    // Ends a run under way now, its wait cut short: no frame of it goes after this call
    // (another sender takes the line). Nothing when no run goes on.
    void end();
    // The message box was closed: the run goes on as the message said (for every message
    // of the runner, it ends). Nothing when no message waits.
    void acknowledgeMessage();

    bool isRunning() const { return m_interpreter != nullptr; }
    // Within frameRequested: the frame is a RAMP step after the first (RunAction::rampSlope).
    bool frameIsRampSlope() const { return m_frameSlope; }
    // A message was asked for and not acknowledged yet: the run holds until it is.
    bool awaitingAcknowledgement() const { return m_awaitingAcknowledgement; }
    bool lampGreen() const { return m_lampGreen; }
    // The interpreter of the run under way, null when idle.
    const Interpreter* interpreter() const { return m_interpreter.get(); }

    // What the wait under way (DELAYMS, DELAYSEC, the pause, the beep, or a frame waiting
    // for the line) still has to run, rounded up; 0 when none.
    qint64 remainingWaitMs() const;
    // After STOP: how long until the run ends, the pause after the line included; 0 when
    // it ends at once or no run is stopping.
    qint64 remainingUntilStopMs() const;
    bool isStopping() const { return isRunning() && m_interpreter->state().StopRun; }
    // Why RUN would be refused now; empty when it would start.
    QString runRefusal() const;

    // A frame the panel sent during the run: a later RAMP starts from it.
    void noteFrameSent(int card, int servo, int position)
    {
        if (m_interpreter)
            m_interpreter->noteSent(card, servo, position);
    }

    // How much the line held back the run under way (or the last one).
    const LineSaturation& saturation() const { return m_saturation; }
    bool wasHeldByTheLine() const { return m_saturatedSince.has_value(); }

    // STOP is said to wait (stopDeferred) only when the run still has this long to go.
    static constexpr qint64 kToldWaitMs = 500;
    // Saturation is told once it has lasted this long (or at the end of a shorter run).
    static constexpr std::chrono::seconds kSaturationObserved{2};
    // RUN of a program with SON lines waits this long at most for its sounds to be ready.
    static constexpr std::chrono::seconds kSoundReadyWait{2};
    // While a sound times the run, a wait looks at its played time at least this often.
    static constexpr std::chrono::milliseconds kSoundLook{20};

Q_SIGNALS:
    // Show the running line: select `length` characters of the program text from `start`.
    // The line selection of the editor must not run for it.
    void selectRequested(qsizetype start, qsizetype length);
    // PutPositionServo(card, servo, position), each 0..255.
    void frameRequested(int card, int servo, int position);
    // A SON line: start the sound file `path` (absolute) now, replacing any sound under way;
    // an empty `path` stops the sound. The run goes on at once.
    void soundRequested(const QString& path);
    // SORTIE, IMPULSION, and each output put at its rest level as RUN starts: output `pin`
    // is now at `level`. The run goes on at once.
    void outputRequested(int pin, int level);
    // An ATTENDRE on input `pin` for `level` that the pins' script never satisfies: the run
    // waits for ever (STOP ends it).
    void pinWaitEndless(int pin, int level);
    // A message box with title "Erreur". The run holds (lamp and all) until
    // acknowledgeMessage() is called, from the slot itself or later, when the box is closed.
    void messageRequested(const QString& text);
    void lampChanged(bool green);
    void runningChanged(bool running);
    // A wait of `ms` has begun (DELAYMS, DELAYSEC, the pause, the beep, or a frame waiting
    // for room on the line; never a pump): the run is idle until it ends.
    void waitStarted(qint64 ms);
    // STOP came during a wait: the run ends in `remainingMs` (the wait and the pause after
    // the line). Not emitted when it ends at once.
    void stopDeferred(qint64 remainingMs);
    // Said once in a run, for the window to show: the sounds are being readied, they were not
    // ready in time, there is no audio output, or a sound stopped while it played.
    void soundNotice(const QString& text);
    // RUN was pressed while a run still goes on; `reason` says why it waits.
    void runRefused(const QString& reason);
    // Once per run: the line could not carry what the program asks, and it was slowed.
    void lineSaturated(const movaldo::runner::LineSaturation& figures);

private:
    void waitEnded();
    void advance();
    // Readies the sounds of the run's SON lines; false when line 1 must wait for them.
    bool prepareSounds();
    // True when the run waits for the sound to be heard (a positive latency) before going on.
    bool playSound(const QString& path);
    common::Time runNow();
    // When the line under way starts in the show, in run time.
    common::Time showTime();
    // Waits until the run's time reaches `m_waitTarget`, `left` from now.
    void waitFor(common::Time left);
    void setLamp(bool green);
    void finish();
    // True when frame `a` must wait for room on the line (a wait is then started).
    bool holdForLine(const RunAction& a);
    void sendFrame(const RunAction& a);
    void reportSaturation();
    // The ATTENDRE under way: true while it still waits (a wait is then started, or it never
    // ends), false once it has gone on.
    bool awaitPin();
    common::Time sinceRun() const { return m_scheduler->clock().now() - m_runStart; }
    const PinSource& pins() const;
    // The program's own wait that just ended counts into the saturation figures.
    void countOwnWait();

    const RunSettings& m_settings;
    Scheduler* m_scheduler = nullptr;
    QLocale m_locale = QLocale::system();
    QString m_programFile;
    QString m_homeFolder;
    common::ServoTable m_servos;
    std::unique_ptr<Interpreter> m_interpreter;
    bool m_lampGreen = false;
    bool m_advancing = false;
    bool m_awaitingAcknowledgement = false;

    std::function<qint64()> m_lineBacklog;
    std::optional<RunAction> m_heldFrame; // waits for room on the line
    common::Time m_heldSince{0};
    std::optional<common::Time> m_saturatedSince;
    LineSaturation m_saturation;
    bool m_saturationTold = false;
    bool m_waitIsPause = false; // the wait under way is the pause after the line
    // Start of the program's own wait under way (not a frame waiting for the line).
    std::optional<common::Time> m_ownWaitSince;
    common::Time m_groupStart{0}; // when the RAMP group under way began, in run time

    RunClock m_clock;
    std::optional<common::Time> m_waitTarget;  // the run time the wait under way ends at
    std::optional<common::Time> m_waitReached; // where the last wait was due to end
    std::unique_ptr<SoundOutput> m_sound;
    bool m_soundLoaded = false; // the module's output was looked for
    bool m_soundEnabled = true;
    qint64 m_soundLatencyMs = 0;
    bool m_soundUsable = false; // this run's sounds are ready on an output
    bool m_preparing = false;   // line 1 waits for the sounds
    int m_preparation = 0;      // tells a late answer from another run's
    bool m_soundFaultTold = false;
    bool m_frameSlope = false;

    const PinSource* m_pins = nullptr;
    common::Time m_runStart{0};
    struct PinWait {
        int pin = 0;
        int level = 0;
        common::Time from{0};                // since RUN
        std::optional<common::Time> reading; // a sampled pin has read the level since then
    };
    std::optional<PinWait> m_pinWait;
    bool m_waitsForever = false;
};

} // namespace movaldo::runner
