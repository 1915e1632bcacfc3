// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/alsamidisource.h"

#include <alsa/asoundlib.h>
#include <QFileInfo>
#include <QSocketNotifier>

namespace movaldo::midi {

namespace {

const char* const kSequencerDevice = "/dev/snd/seq";

// The ports worth listening to: those a device or a program offers for reading, never our
// own, the system's or one that asks not to be connected.
bool sendsToUs(unsigned capability, unsigned type)
{
    const unsigned readable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
    if ((capability & readable) != readable || (capability & SND_SEQ_PORT_CAP_NO_EXPORT))
        return false;
    // A USB or serial controller; "Midi Through" and the like are software and left alone.
    return (type & (SND_SEQ_PORT_TYPE_HARDWARE | SND_SEQ_PORT_TYPE_PORT)) != 0;
}

} // namespace

AlsaMidiSource::AlsaMidiSource(QObject* parent) : MidiSource(parent) {}

AlsaMidiSource::~AlsaMidiSource()
{
    close();
}

void AlsaMidiSource::close()
{
    m_notifiers.clear();
    if (m_seq) {
        snd_seq_close(m_seq);
        m_seq = nullptr;
    }
    m_client = m_port = -1;
}

bool AlsaMidiSource::open()
{
    if (m_seq)
        return true;
    m_fault.clear();
    // Checked first: the library would print its own English complaint on the terminal.
    if (!QFileInfo::exists(QString::fromLatin1(kSequencerDevice))) {
        m_fault = QStringLiteral("Pas de MIDI sur cette machine : le séquenceur ALSA (%1) est "
                                 "absent. Le reste de Movaldo marche sans lui.")
                      .arg(QString::fromLatin1(kSequencerDevice));
        return false;
    }
    snd_seq_t* handle = nullptr;
    const int opened = snd_seq_open(&handle, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK);
    if (opened < 0) {
        m_fault = QStringLiteral("Pas de MIDI : le séquenceur ALSA ne s'ouvre pas (%1). Le reste "
                                 "de Movaldo marche sans lui.")
                      .arg(QString::fromLocal8Bit(snd_strerror(opened)));
        return false;
    }
    snd_seq_set_client_name(handle, "Movaldo");
    const int port = snd_seq_create_simple_port(
        handle, "Commandes", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
        SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (port < 0) {
        m_fault = QStringLiteral("Pas de MIDI : le séquenceur ALSA refuse le port de Movaldo "
                                 "(%1).")
                      .arg(QString::fromLocal8Bit(snd_strerror(port)));
        snd_seq_close(handle);
        return false;
    }
    m_seq = handle;
    m_client = snd_seq_client_id(handle);
    m_port = port;
    // Told of the ports plugged in later, to connect them too.
    snd_seq_connect_from(handle, m_port, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);

    snd_seq_client_info_t* client = nullptr;
    snd_seq_port_info_t* info = nullptr;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&info);
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(handle, client) >= 0) {
        const int id = snd_seq_client_info_get_client(client);
        snd_seq_port_info_set_client(info, id);
        snd_seq_port_info_set_port(info, -1);
        while (snd_seq_query_next_port(handle, info) >= 0)
            connectFrom(id, snd_seq_port_info_get_port(info),
                        snd_seq_port_info_get_capability(info), snd_seq_port_info_get_type(info));
    }

    const int count = snd_seq_poll_descriptors_count(handle, POLLIN);
    std::vector<pollfd> fds(std::size_t(std::max(count, 0)));
    snd_seq_poll_descriptors(handle, fds.data(), unsigned(fds.size()), POLLIN);
    for (const pollfd& fd : fds) {
        auto notifier = std::make_unique<QSocketNotifier>(fd.fd, QSocketNotifier::Read);
        connect(notifier.get(), &QSocketNotifier::activated, this, &AlsaMidiSource::readEvents);
        m_notifiers.push_back(std::move(notifier));
    }
    return true;
}

void AlsaMidiSource::connectFrom(int client, int port, unsigned capability, unsigned type)
{
    if (client == m_client || client == SND_SEQ_CLIENT_SYSTEM || !sendsToUs(capability, type))
        return;
    // Refused (already connected, gone meanwhile): nothing to tell, the user may still connect
    // it by hand.
    snd_seq_connect_from(m_seq, m_port, client, port);
}

void AlsaMidiSource::readEvents()
{
    if (!m_seq)
        return;
    snd_seq_t* handle = m_seq;
    for (;;) {
        snd_seq_event_t* event = nullptr;
        const int left = snd_seq_event_input(handle, &event);
        if (left == -ENOSPC)
            continue; // events were lost to an overrun; the next ones still count
        if (left < 0 || !event)
            return;
        switch (event->type) {
        case SND_SEQ_EVENT_CONTROLLER:
            Q_EMIT controlChanged(int(event->data.control.channel), int(event->data.control.param),
                                  int(event->data.control.value));
            break;
        case SND_SEQ_EVENT_PORT_START: {
            const snd_seq_addr_t addr = event->data.addr;
            snd_seq_port_info_t* info = nullptr;
            snd_seq_port_info_alloca(&info);
            if (snd_seq_get_any_port_info(handle, addr.client, addr.port, info) >= 0)
                connectFrom(addr.client, addr.port, snd_seq_port_info_get_capability(info),
                            snd_seq_port_info_get_type(info));
            break;
        }
        default:
            break;
        }
    }
}

} // namespace movaldo::midi
