// SPDX-License-Identifier: GPL-3.0-or-later
// The line to the simulated card: frames go through the 2400-baud line model to the eight
// simulated cards instead of a port. On the machine's clock a timer hands each frame over when
// it reaches the cards; on a manual clock the owner calls poll() after moving time on.
#pragma once

#include "card/clock.h"
#include "card/simulatedcard.h"
#include "link/line.h"

#include <memory>

class QTimer;

namespace movaldo::link {

class SimulatedLine : public Line {
    Q_OBJECT
public:
    // On the machine's monotonic clock.
    explicit SimulatedLine(QObject* parent = nullptr);
    // On `clock`, which must outlive the line.
    explicit SimulatedLine(const card::Clock& clock, QObject* parent = nullptr);
    ~SimulatedLine() override;

    // Any device name opens the simulated card; kSimulationDevice is the one in use.
    bool open(const QString& device) override;
    void close() override;

    State state() const override { return m_state; }
    bool isSimulated() const override { return true; }
    SimulatedLine* simulation() override { return this; }
    QString deviceName() const override { return kSimulationDevice; }
    QString statusText() const override;
    QString shortStatus() const override;

    // Queues the bytes on the simulated line. False only when it is closed: like a real line
    // it never drops a frame, however far the writer is ahead (the run paces itself).
    bool write(const QByteArray& bytes) override;
    qint64 bytesWaiting() const override;

    // Hands over every frame that has reached the cards by the clock's time.
    void poll();

    const card::Clock& clock() const { return *m_clock; }
    const card::CardBank& cards() const { return m_card.cards(); }
    const card::LineModel& lineModel() const { return m_card.line(); }

Q_SIGNALS:
    // A frame reached the cards (at frame.arrival on the line's clock).
    void frameReceived(const movaldo::card::ReceivedFrame& frame);
    // A frame for one of the 64 servos reached its card (its state may be unchanged).
    void servoChanged(int card, int servo);

private:
    void schedule();

    std::unique_ptr<card::MonotonicClock> m_ownClock;
    const card::Clock* m_clock = nullptr;
    card::SimulatedCard m_card;
    QTimer* m_timer = nullptr;
    State m_state = State::Closed;
};

} // namespace movaldo::link
