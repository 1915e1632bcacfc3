// SPDX-License-Identifier: GPL-3.0-or-later
#include "sound/envelopecache.h"

#include "storage/nativefile.h"

#include <algorithm>
#include <filesystem>
#include <QMutexLocker>
#include <system_error>

namespace movaldo::sound {

namespace fs = std::filesystem;

// Keeps decoding outcomes by file identity, within a byte budget. A request turns the path into a
// key, searches under the mutex and, on a miss, decodes without the lock into a builder, then
// locks again to store the result. Functions ending in Locked need the caller to hold the mutex.
// One use counter orders the entries for eviction.
std::optional<SoundFileKey> soundFileKey(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    std::error_code error;
    const fs::path real = fs::canonical(storage::nativePath(path), error);
    if (error)
        return std::nullopt;
    const fs::file_status status = fs::status(real, error);
    if (error)
        return std::nullopt;
    SoundFileKey key;
    key.path = storage::nameOfPath(real);
    // Other kinds, such as a directory, have no meaningful size; they keep 0 and still get a key.
    if (fs::is_regular_file(status)) {
        key.size = qint64(fs::file_size(real, error));
        if (error)
            return std::nullopt;
    }
    key.modified = qint64(fs::last_write_time(real, error).time_since_epoch().count());
    if (error)
        return std::nullopt;
    return key;
}

EnvelopeCache::EnvelopeCache(std::size_t budgetBytes) : m_budget(budgetBytes) {}

// The pointer goes into m_entries and holds only until the next insertion, so callers copy the
// lookup before they unlock.
const EnvelopeCache::Entry* EnvelopeCache::findLocked(const SoundFileKey& key) const
{
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [&](const Entry& entry) { return entry.key == key; });
    if (found == m_entries.end())
        return nullptr;
    found->lastUse = ++m_uses;
    return &*found;
}

// Two threads may have decoded the same file at once; the later result then replaces the earlier.
void EnvelopeCache::insertLocked(Entry entry)
{
    // One entry per file: the one of a file that has changed since goes.
    std::erase_if(m_entries, [&](const Entry& e) { return e.key.path == entry.key.path; });
    entry.lastUse = ++m_uses;
    m_entries.push_back(std::move(entry));
    std::size_t total = bytesLocked();
    while (total > m_budget && m_entries.size() > 1) {
        // The search stops short of the last element, the entry just added. With a budget of 100
        // and entries of 60 and 30, adding 50 makes 140; dropping the older 60 leaves 80.
        const auto oldest =
            std::min_element(m_entries.begin(), m_entries.end() - 1,
                             [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
        total -= oldest->bytes;
        m_entries.erase(oldest);
    }
}

std::optional<EnvelopeLookup> EnvelopeCache::cached(const QString& path) const
{
    const std::optional<SoundFileKey> key = soundFileKey(path);
    if (!key)
        return EnvelopeLookup{nullptr, SoundFault::Missing};
    // Taken after the key is made, so file system calls hold up no other thread.
    const QMutexLocker lock(&m_mutex);
    if (const Entry* entry = findLocked(*key))
        return entry->lookup;
    return std::nullopt;
}

EnvelopeLookup EnvelopeCache::envelopeOf(const QString& path, const DecodeControl& control,
                                         const SoundLimits& limits)
{
    const std::optional<SoundFileKey> key = soundFileKey(path);
    if (!key)
        return EnvelopeLookup{nullptr, SoundFault::Missing};
    {
        // The inner scope releases the lock before decoding starts.
        const QMutexLocker lock(&m_mutex);
        if (const Entry* entry = findLocked(*key))
            return entry->lookup;
    }
    std::optional<EnvelopeBuilder> builder;
    DecodeControl ours = control;
    // The builder needs the sample rate, known only once the format is, so the caller's callback
    // is wrapped and still called.
    ours.started = [&](const SoundFormat& format) {
        builder.emplace(format.sampleRate);
        builder->reserve(format.frames);
        if (control.started)
            control.started(format);
    };
    const auto sink = [&](std::span<const float> samples) { builder->add(samples); };
    const DecodeResult decoded = decodeSoundFile(key->path, sink, ours, limits);
    EnvelopeLookup lookup;
    if (decoded.fault || !builder)
        lookup.fault = decoded.fault.value_or(SoundFault::Unreadable);
    else
        lookup.envelope = std::make_shared<const Envelope>(builder->finish());
    if (lookup.fault == SoundFault::Missing || lookup.fault == SoundFault::Cancelled)
        return lookup;
    Entry entry;
    // The key dates from before the decoding: if the file changed meanwhile, the next request
    // makes another key and misses this entry.
    entry.key = *key;
    entry.lookup = lookup;
    entry.bytes = sizeof(Entry) + (lookup.envelope ? lookup.envelope->bytes() : 0);
    const QMutexLocker lock(&m_mutex);
    insertLocked(std::move(entry));
    return lookup;
}

std::size_t EnvelopeCache::bytes() const
{
    const QMutexLocker lock(&m_mutex);
    return bytesLocked();
}

// Separate from bytes() because insertLocked already holds the mutex, and locking a QMutex twice
// from one thread would deadlock.
std::size_t EnvelopeCache::bytesLocked() const
{
    std::size_t total = 0;
    for (const Entry& entry : m_entries)
        total += entry.bytes;
    return total;
}

} // namespace movaldo::sound
