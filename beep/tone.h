// SPDX-License-Identifier: GPL-3.0-or-later
// The samples of the start beep: a sine tone in any sample format and channel count that
// an audio output may ask for.
#pragma once

#include <QAudioFormat>
#include <QByteArray>

namespace movaldo::beep {

// `ms` milliseconds of a `hz` sine at about half of full scale, every channel alike, with
// 3 ms ramps at both ends so that the tone starts and stops without a click.
QByteArray toneSamples(const QAudioFormat& format, int hz, int ms);

} // namespace movaldo::beep
