// SPDX-License-Identifier: GPL-3.0-or-later
// « Prise à la main »: a servo moved by hand (the window's slider, or its keys) while the
// program plays from its SON line, recorded and made into lines at that line.
#pragma once

#include "common/clock.h"
#include "common/servoprofile.h"
#include "runner/beepoutput.h"
#include "runner/runclock.h"
#include "runner/soundoutput.h"
#include "takes/framepacer.h"
#include "takes/takeplan.h"
#include "takes/takerecorder.h"
#include "takes/takesession.h"

#include <functional>
#include <memory>
#include <QTimer>
#include <QWidget>

class QAbstractSlider;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;

namespace movaldo::runner {
class RunSettings;
}

namespace movaldo::app {

// What a take needs of the main window.
class TakeHost {
public:
    virtual ~TakeHost() = default;
    virtual QString programText() const = 0;
    virtual int currentLine() const = 0; // the editor's current line, 1-based
    // Through the editing commands, as one change that UnDo takes back.
    virtual bool replaceLines(int firstLine, const QStringList& from, const QStringList& to) = 0;
    virtual bool sendFrame(int card, int servo, int position) = 0;
    // The panel's slider of that servo when the panel shows its card; null otherwise.
    virtual QAbstractSlider* panelSlider(int card, int servo) = 0;
    virtual common::ServoTable servoTable() const = 0;
    virtual const runner::RunSettings& runSettings() const = 0;
    virtual QString programFileName() const = 0;
    virtual QString settingsFileName() const = 0;
    // A run or a play under way ends: the line is the take's.
    virtual void endRun() = 0;
    // The takes kept, and lines made elsewhere that a take may merge with.
    virtual takes::TakeSession& session() = 0;
};

class TakeWindow final : public QWidget {
    Q_OBJECT
public:
    TakeWindow(TakeHost& host, QWidget* owner);
    ~TakeWindow() override;

    // Shown beside its owner, for servo `servo` of card `card`.
    void showFor(int card, int servo);
    // Shown again for the servo it shows.
    void showAgain() { showFor(card(), servo()); }
    void startTake();  // « Démarrer la prise »: the count-in, then the take
    void finishTake(); // « Terminer »: the lines made and inserted
    void cancelTake(); // the take dropped, the program left as it is

    enum class Phase { Idle, CountIn, Recording };
    Phase phase() const { return m_phase; }
    QString resultText() const;
    // How long the last take lasted, on the clock it was timed on.
    double takeLengthMs() const { return m_recorder.lengthMs(); }
    // The count-in's steps (3, 2, 1), each this long.
    void setCountInStepMs(int ms) { m_countStepMs = ms; }
    // Where the SON lines' sounds play; unset, the sound module's output. Null: no output.
    using SoundOutputMaker = std::function<std::unique_ptr<runner::SoundOutput>()>;
    void setSoundOutputMaker(SoundOutputMaker maker) { m_soundMaker = std::move(maker); }
    // The count-in's beep; unset, the module's (silent without it).
    using BeepMaker = std::function<std::unique_ptr<runner::BeepOutput>()>;
    void setBeepMaker(BeepMaker maker) { m_beepMaker = std::move(maker); }

Q_SIGNALS:
    void takeEnded();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void countDown();
    void beginRecording();
    void tick();
    void handMoved(int position);
    void sendDue(double ms);
    void stopPlaying();
    // The playback stops and the controls come back as before the take.
    void backToIdle();
    void showServos();
    void showServo();
    void beep();
    void showStart();
    void tell(const QString& text);
    double takeMs();
    int card() const;
    int servo() const;

    TakeHost& m_host;
    QComboBox* m_card = nullptr;
    QComboBox* m_servo = nullptr;
    QSpinBox* m_tolerance = nullptr;
    QLabel* m_start = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_time = nullptr;
    QSlider* m_hand = nullptr;
    QLabel* m_position = nullptr;
    QPushButton* m_startButton = nullptr;
    QPushButton* m_finishButton = nullptr;
    QLabel* m_result = nullptr;
    QTimer m_tick;
    QTimer m_countTimer;
    int m_countStepMs = 1000;
    int m_countLeft = 0;
    Phase m_phase = Phase::Idle;
    takes::TakePlan m_plan;
    takes::TakeRecorder m_recorder;
    takes::FramePacer m_pacer;
    std::size_t m_nextFrame = 0;
    std::size_t m_nextSound = 0;
    common::MonotonicClock m_system;
    runner::RunClock m_clock{m_system};
    common::Time m_origin{0};
    QMetaObject::Connection m_panelHand; // the panel's slider, followed during a take
    QMetaObject::Connection m_panelValue;
    BeepMaker m_beepMaker;
    std::unique_ptr<runner::BeepOutput> m_beep;
    SoundOutputMaker m_soundMaker;
    std::unique_ptr<runner::SoundOutput> m_sound;
    bool m_soundLoaded = false;
    bool m_soundUsable = false;
    bool m_soundPending = false; // readied, no answer yet
    int m_preparation = 0;
};

} // namespace movaldo::app
