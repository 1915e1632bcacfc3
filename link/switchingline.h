// SPDX-License-Identifier: GPL-3.0-or-later
// The line the window uses: the serial port or the simulated card, chosen by the device name
// at each open (kSimulationDevice opens the simulated card, any other name the port).
#pragma once

#include "link/link.h"
#include "link/simulatedline.h"

namespace movaldo::link {

class SwitchingLine : public Line {
    Q_OBJECT
public:
    explicit SwitchingLine(QObject* parent = nullptr);
    // The simulated card on `clock`, which must outlive the line.
    explicit SwitchingLine(const card::Clock& clock, QObject* parent = nullptr);

    bool open(const QString& device) override;
    void close() override;

    State state() const override { return active().state(); }
    bool isSimulated() const override { return m_simulated; }
    QString deviceName() const override { return active().deviceName(); }
    QString statusText() const override { return active().statusText(); }
    QString shortStatus() const override { return active().shortStatus(); }
    bool write(const QByteArray& bytes) override { return active().write(bytes); }
    qint64 bytesWaiting() const override { return active().bytesWaiting(); }

    Link& serialPort() { return m_port; }
    // The simulated card, also while the port is in use (it keeps its servos' state).
    SimulatedLine* simulation() override { return &m_simulation; }

private:
    void connectParts();
    void onPartStatus();
    const Line& active() const;
    Line& active();

    Link m_port;
    SimulatedLine m_simulation;
    bool m_simulated = false;
};

} // namespace movaldo::link
