// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/soundlatency.h"

#include "storage/moduleini.h"

#include <algorithm>

namespace movaldo::storage {

namespace {

// Turns the stored latency text into a bounded number of milliseconds and back. The reader goes
// through the parser and falls back to 0; the writer clamps first, so the number it stores parses
// again.
const QString kSection = QStringLiteral("son");
const QString kKey = QStringLiteral("latence");

} // namespace

std::optional<qint64> parseSoundLatency(const QString& text)
{
    bool ok = false;
    const qint64 ms = text.trimmed().toLongLong(&ok);
    if (!ok || ms < kMinSoundLatencyMs || ms > kMaxSoundLatencyMs)
        return std::nullopt;
    return ms;
}

qint64 readSoundLatency(const QString& file)
{
    return parseSoundLatency(ReadIniKey(file, kSection, kKey)).value_or(0);
}

bool writeSoundLatency(const QString& file, qint64 ms)
{
    // Out-of-range input is stored as the nearest bound: 2500 is written as 2000.
    ms = std::clamp(ms, kMinSoundLatencyMs, kMaxSoundLatencyMs);
    return WriteIniKey(file, kSection, kKey, QString::number(ms));
}

} // namespace movaldo::storage
