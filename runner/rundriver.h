// SPDX-License-Identifier: GPL-3.0-or-later
// RUN and STOP: carries the interpreter's actions out on the event loop, waiting on a
// scheduler (precise real timers, or a virtual clock), so that every control stays live
// during a run. Shared by the main window and movaldo-run, which connect its signals.
#pragma once

#include "runner/interpreter.h"
#include "runner/scheduler.h"

#include <memory>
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
    Scheduler& scheduler() { return *m_scheduler; }

    // RUN: builds the tables from `text` and starts at its first line. While a run goes on
    // it does nothing and returns false: runs never nest.
    bool run(const QString& text);
    // STOP: the lamp turns red at once; a wait under way is not cut short and the run ends
    // at the next step 1. The same when no run goes on.
    void stop();
    // The message box was closed: the run goes on as the message said (for every message
    // of the runner, it ends). Nothing when no message waits.
    void acknowledgeMessage();

    bool isRunning() const { return m_interpreter != nullptr; }
    // A message was asked for and not acknowledged yet: the run holds until it is.
    bool awaitingAcknowledgement() const { return m_awaitingAcknowledgement; }
    bool lampGreen() const { return m_lampGreen; }
    // The interpreter of the run under way, null when idle.
    const Interpreter* interpreter() const { return m_interpreter.get(); }

Q_SIGNALS:
    // Show the running line: select `length` characters of the program text from `start`.
    // The line selection of the editor must not run for it.
    void selectRequested(qsizetype start, qsizetype length);
    // PutPositionServo(card, servo, position), each 0..255.
    void frameRequested(int card, int servo, int position);
    // A message box with title "Erreur". The run holds (lamp and all) until
    // acknowledgeMessage() is called, from the slot itself or later, when the box is closed.
    void messageRequested(const QString& text);
    void lampChanged(bool green);
    void runningChanged(bool running);

private:
    void advance();
    void setLamp(bool green);
    void finish();

    const RunSettings& m_settings;
    Scheduler* m_scheduler = nullptr;
    QLocale m_locale = QLocale::system();
    std::unique_ptr<Interpreter> m_interpreter;
    bool m_lampGreen = false;
    bool m_advancing = false;
    bool m_awaitingAcknowledgement = false;
};

} // namespace movaldo::runner
