// SPDX-License-Identifier: GPL-3.0-or-later
// The ALSA sequencer source: without a sequencer it says why in French and opens nothing; with
// one, a control change sent to its port by another client arrives as a signal.
#include "midi/alsamidisource.h"

#include <alsa/asoundlib.h>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

using movaldo::midi::AlsaMidiSource;

// Splits the machines in two: the first test runs where /dev/snd/seq is missing, the second where
// it exists, and each skips itself otherwise. The second plays a foreign sequencer client that
// subscribes the source's port to its own and sends one event. Its path is sender port,
// subscription, source port, then the signal once this thread's event loop runs.
class TestAlsaMidi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void withoutSequencer();
    void controlChangeArrives();
};

void TestAlsaMidi::withoutSequencer()
{
    if (QFileInfo::exists(QStringLiteral("/dev/snd/seq")))
        QSKIP("this machine has an ALSA sequencer (/dev/snd/seq)");
    AlsaMidiSource source;
    QVERIFY(!source.open());
    QVERIFY(!source.isOpen());
    QVERIFY2(source.fault().startsWith(QStringLiteral("Pas de MIDI sur cette machine")),
             qPrintable(source.fault()));
    QVERIFY(source.fault().contains(QStringLiteral("/dev/snd/seq")));
}

void TestAlsaMidi::controlChangeArrives()
{
    if (!QFileInfo::exists(QStringLiteral("/dev/snd/seq")))
        QSKIP("no ALSA sequencer on this machine (/dev/snd/seq is missing): nothing to send "
              "through");
    AlsaMidiSource source;
    QVERIFY2(source.open(), qPrintable(source.fault()));
    snd_seq_t* sender = nullptr;
    QCOMPARE(snd_seq_open(&sender, "default", SND_SEQ_OPEN_OUTPUT, 0), 0);
    const int port = snd_seq_create_simple_port(sender, "test",
                                                SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                                SND_SEQ_PORT_TYPE_MIDI_GENERIC);
    QVERIFY(port >= 0);
    QCOMPARE(snd_seq_connect_to(sender, port, source.client(), source.port()), 0);
    QSignalSpy changes(&source, &AlsaMidiSource::controlChanged);
    snd_seq_event_t event;
    snd_seq_ev_clear(&event);
    snd_seq_ev_set_source(&event, port);
    // Addressed to the port's subscribers rather than to a named client, so it reaches the source
    // only through the connection made above.
    snd_seq_ev_set_subs(&event);
    snd_seq_ev_set_direct(&event);
    // The sequencer counts channels from 0, as the signal does, so 3 must come out as 3.
    snd_seq_ev_set_controller(&event, 3, 74, 100);
    QVERIFY(snd_seq_event_output_direct(sender, &event) >= 0);
    // Runs the event loop for up to two seconds; the source delivers from that loop, so checking
    // the spy without it would find nothing.
    QVERIFY(changes.wait(2000));
    QCOMPARE(changes.first(), (QVariantList{3, 74, 100}));
    snd_seq_close(sender);
}

QTEST_GUILESS_MAIN(TestAlsaMidi)
#include "tst_alsamidi.moc"
