// SPDX-License-Identifier: GPL-3.0-or-later
// The [midi] reader on random settings text, then a control written into it: no crash; every
// control read drives one servo and lies within MIDI's ranges; what does not count is said on
// one line; a write reads back as written and changes no other servo but the control's former.
#include "midi/midirouter.h"
#include "midi/midisettings.h"
#include "storage/localnames.h"

#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <set>

using namespace movaldo::midi;

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    FuzzedDataProvider data(bytes, size);
    const QString text = movaldo::storage::localText(
        QByteArray::fromStdString(data.ConsumeRandomLengthString(4096)));
    const MidiMapRead read = midiMapOfText(text);
    std::set<MidiControl> seen;
    for (const auto& [servo, control] : read.map.controls()) {
        check(servo.first >= 0 && servo.first < 8 && servo.second >= 0 && servo.second < 8);
        check(control.channel >= 0 && control.channel < kChannels);
        check(control.controller >= 0 && control.controller < kControllers);
        check(seen.insert(control).second);
        check(parseMidiValue(midiValue(control)) == control);
        check(read.map.servo(control) == servo);
    }
    for (const QString& fault : read.faults)
        check(!fault.isEmpty() && !fault.contains(u'\n') && !fault.contains(u'\r'));

    // Every value lands within the servo's limits.
    movaldo::common::ServoTable servos;
    const int low = data.ConsumeIntegralInRange(4, 255);
    const int high = data.ConsumeIntegralInRange(low, 255);
    servos.setProfile(0, 0, {QString(), low, high});
    MidiRouter router;
    MidiMap one;
    one.set(0, 0, MidiControl{0, 0});
    const int value = data.ConsumeIntegral<int>();
    const MidiAction moved = router.route(one, servos, {0, 0, value});
    const auto* move = std::get_if<MidiMove>(&moved);
    check(move && move->position >= low && move->position <= high);

    const int card = data.ConsumeIntegralInRange(0, 7);
    const int servo = data.ConsumeIntegralInRange(0, 7);
    std::optional<MidiControl> control;
    if (data.ConsumeBool())
        control = MidiControl{data.ConsumeIntegralInRange(0, kChannels - 1),
                              data.ConsumeIntegralInRange(0, kControllers - 1)};
    const std::optional<QString> out = withMidiControl(text, card, servo, control);
    if (!out)
        return 0;
    const MidiMapRead after =
        midiMapOfText(movaldo::storage::localText(movaldo::storage::localBytes(*out)));
    check(after.map.control(card, servo) == control);
    const auto former = control ? read.map.servo(*control) : std::nullopt;
    for (int c = 0; c < 8; ++c) {
        for (int s = 0; s < 8; ++s) {
            if ((c == card && s == servo) || former == std::pair{c, s})
                continue;
            // Another servo keeps its control, unless the write made an earlier refused line
            // count (a line below the removed one) — never one it did not have in the text.
            const auto was = read.map.control(c, s);
            const auto now = after.map.control(c, s);
            check(!was || now == was);
        }
    }
    return 0;
}
