// SPDX-License-Identifier: GPL-3.0-or-later
// The envelopes of the sound files a session has read, so that each file is decoded once: a
// file is known by its real path (links followed), its size and its modification time.
#pragma once

#include "sound/envelope.h"
#include "sound/sounddecoder.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <QMutex>
#include <QString>
#include <vector>

namespace movaldo::sound {

struct SoundFileKey {
    QString path; // the real path, as storage names it
    qint64 size = 0;
    qint64 modified = 0; // modification time, in the file clock's ticks (nanoseconds)
    friend bool operator==(const SoundFileKey&, const SoundFileKey&) = default;
};

// The key of the file as it is now; nullopt when nothing of that name can be stated.
std::optional<SoundFileKey> soundFileKey(const QString& path);

struct EnvelopeLookup {
    std::shared_ptr<const Envelope> envelope; // set when there is no fault
    std::optional<SoundFault> fault;
};

class EnvelopeCache {
public:
    static constexpr std::size_t kDefaultBudget = std::size_t(256) << 20;

    // Envelopes beyond `budgetBytes` in all are forgotten, the least recently asked for first;
    // the one just made always stays.
    explicit EnvelopeCache(std::size_t budgetBytes = kDefaultBudget);

    // The file's envelope, or why it has none: decoded at the first ask, then again only once
    // the file has changed. A fault of the file itself is kept as an envelope would be; a
    // missing file and a cancelled reading are asked again next time. Callable from any thread:
    // the decoding runs on the caller's, and other callers are not held while it does.
    EnvelopeLookup envelopeOf(const QString& path, const DecodeControl& control = {},
                              const SoundLimits& limits = {});

    // What envelopeOf would give without decoding; nullopt when it would have to decode.
    std::optional<EnvelopeLookup> cached(const QString& path) const;

    std::size_t bytes() const;

private:
    struct Entry {
        SoundFileKey key;
        EnvelopeLookup lookup;
        std::size_t bytes = 0;
        mutable quint64 lastUse = 0;
    };

    const Entry* findLocked(const SoundFileKey& key) const;
    void insertLocked(Entry entry);
    std::size_t bytesLocked() const;

    mutable QMutex m_mutex;
    std::vector<Entry> m_entries;
    std::size_t m_budget = kDefaultBudget;
    mutable quint64 m_uses = 0;
};

} // namespace movaldo::sound
