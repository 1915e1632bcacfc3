// SPDX-License-Identifier: GPL-3.0-or-later
// Control changes from the ALSA sequencer: a client "Movaldo" with one port any controller can
// be connected to, connected by itself to every hardware port that sends, those plugged in
// later too; read from the event loop through the sequencer's poll descriptors.
#pragma once

#include "midi/midisource.h"

#include <memory>
#include <vector>

class QSocketNotifier;
struct _snd_seq; // snd_seq_t

namespace movaldo::midi {

class AlsaMidiSource : public MidiSource {
    Q_OBJECT
public:
    explicit AlsaMidiSource(QObject* parent = nullptr);
    ~AlsaMidiSource() override;

    bool open() override;
    bool isOpen() const override { return m_seq != nullptr; }
    QString fault() const override { return m_fault; }

    // The client and port others connect to; -1 until open.
    int client() const { return m_client; }
    int port() const { return m_port; }

private:
    void readEvents();
    void connectFrom(int client, int port, unsigned capability, unsigned type);
    void close();

    _snd_seq* m_seq = nullptr;
    int m_client = -1;
    int m_port = -1;
    QString m_fault;
    std::vector<std::unique_ptr<QSocketNotifier>> m_notifiers;
};

} // namespace movaldo::midi
