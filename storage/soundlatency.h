// SPDX-License-Identifier: GPL-3.0-or-later
// « Latence du son »: [son] latence= in the settings file, in ms, how much later than the sound
// the frames go (a Bluetooth speaker, an amplifier that delays).
#pragma once

#include <optional>
#include <QString>

namespace movaldo::storage {

inline constexpr qint64 kMinSoundLatencyMs = -2000;
inline constexpr qint64 kMaxSoundLatencyMs = 2000;

// The value as written: a whole number within the range; nullopt otherwise (no key, "abc",
// "2500"), which RUN takes as 0.
std::optional<qint64> parseSoundLatency(const QString& text);
// The latency RUN uses: 0 when the key is missing or wrong.
qint64 readSoundLatency(const QString& file);
// False when the file could not be written.
bool writeSoundLatency(const QString& file, qint64 ms);

} // namespace movaldo::storage
