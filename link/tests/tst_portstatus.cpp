// SPDX-License-Identifier: GPL-3.0-or-later
// The wording of a Com button's port for each state of the line.
#include "link/portstatus.h"

#include <QTest>

using namespace movaldo::link;

namespace {

class FakeLine : public Line {
public:
    State lineState = State::Closed;
    QString device;
    bool open(const QString&) override { return false; }
    void close() override {}
    State state() const override { return lineState; }
    QString deviceName() const override { return device; }
    QString statusText() const override { return {}; }
    QString shortStatus() const override { return {}; }
    bool write(const QByteArray&) override { return false; }
    qint64 bytesWaiting() const override { return 0; }
};

} // namespace

// Makes the state usable as a column type. It has to stand at global scope, after the unnamed
// namespace has closed.
Q_DECLARE_METATYPE(Line::State)

class TestPortStatus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tip_data();
    void tip();
};

void TestPortStatus::tip_data()
{
    QTest::addColumn<QString>("lineDevice");
    QTest::addColumn<Line::State>("state");
    QTest::addColumn<bool>("mappable");
    QTest::addColumn<QString>("tip"); // for Com2 standing for /dev/ttyS1
    // Forms a second line of the tip, expected only when the button is mappable.
    const QString mapHint = QStringLiteral("\nClic droit : choisir le périphérique.");
    QTest::newRow("open on this device")
        << "/dev/ttyS1" << Line::State::Open << false << "Com2 : /dev/ttyS1, ouvert.";
    QTest::newRow("failed on this device")
        << "/dev/ttyS1" << Line::State::Failed << false << "Com2 : /dev/ttyS1, ne s'ouvre pas.";
    QTest::newRow("closed on this device")
        << "/dev/ttyS1" << Line::State::Closed << false << "Com2 : /dev/ttyS1, fermé.";
    // The line is open, but on ttyS0; for a button standing for ttyS1 that counts as closed. The
    // next row shows the same for a failure.
    QTest::newRow("open on another device")
        << "/dev/ttyS0" << Line::State::Open << false << "Com2 : /dev/ttyS1, fermé.";
    QTest::newRow("failed on another device, mappable")
        << "/dev/ttyS0" << Line::State::Failed << true
        << QStringLiteral("Com2 : /dev/ttyS1, fermé.") + mapHint;
}

void TestPortStatus::tip()
{
    QFETCH(QString, lineDevice);
    QFETCH(Line::State, state);
    QFETCH(bool, mappable);
    FakeLine line;
    line.device = lineDevice;
    line.lineState = state;
    // QTEST fetches the expected text from the "tip" column itself.
    QTEST(comButtonTip(2, QStringLiteral("/dev/ttyS1"), line, mappable), "tip");
}

QTEST_GUILESS_MAIN(TestPortStatus)
#include "tst_portstatus.moc"
