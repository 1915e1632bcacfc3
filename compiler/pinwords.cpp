// SPDX-License-Identifier: GPL-3.0-or-later
// The pin statements' words and the pins' power-up words, with the cycle counts that the
// chip timeline takes for them.
#include "compiler/pinwords.h"

#include "compiler/picinstructions.h"

namespace movaldo::compiler {

namespace {

using editor::PinKind;

constexpr int bitOf(int file, int bit)
{
    return (file & 0x7F) | bit << 7;
}

// The inner wait of ATTENDRE's pass (3 cycles a turn) and of IMPULSION's millisecond (4).
constexpr int kWaitPadTurns = 31;
constexpr int kPulsePadTurns = 247;
static_assert(3 + 3 * kWaitPadTurns - 1 + 2 + 1 + 2 == kWaitPassCycles);
static_assert(2 + 4 * kPulsePadTurns - 1 + 2 + 4 + 5 == kPulseMsCycles);
static_assert(kWaitPasses <= 255);

} // namespace

std::vector<std::uint16_t> pinStatementWords(const editor::PinLine& pin, int address)
{
    const int gpioBit = bitOf(kGpioRegister, pin.pin);
    // A BTFSS or BTFSC that skips the next word when the pin reads the level, or when it does
    // not.
    const auto skipWhen = [&](bool reads) {
        return encode((pin.level == 1) == reads ? kBtfss : kBtfsc, gpioBit);
    };
    const auto drive = [&](int level) { return encode(level ? kBsf : kBcf, gpioBit); };
    switch (pin.kind) {
    case PinKind::Output:
        return {drive(pin.level)};
    case PinKind::If:
        return {skipWhen(false), 0, encode(kNop, 0)};
    case PinKind::Wait: {
        const int restart = address;
        const int pass = address + 2;
        const int pad = address + 5;
        return {encode(kMovlw, kWaitPasses),
                encode(kMovwf, kPinCountLow),
                encode(kMovlw, kWaitPadTurns),
                encode(kMovwf, kPinPad),
                encode(kNop, 0),
                encode(kDecfsz, kPinPad | kToFile),
                encode(kGoto, pad),
                skipWhen(true),
                encode(kGoto, restart),
                encode(kDecfsz, kPinCountLow | kToFile),
                encode(kGoto, pass)};
    }
    case PinKind::Pulse: {
        const int ms = address + 5;
        const int pad = address + 7;
        return {encode(kMovlw, pin.ms & 0xFF), encode(kMovwf, kPinCountLow),
                encode(kMovlw, pin.ms >> 8), encode(kMovwf, kPinCountHigh), drive(pin.level),
                encode(kMovlw, kPulsePadTurns), encode(kMovwf, kPinPad), encode(kNop, 0),
                encode(kDecfsz, kPinPad | kToFile), encode(kGoto, pad), encode(kGoto, address + 11),
                // 16 bits down by one, 4 cycles whether the low byte wraps or not.
                encode(kMovf, kPinCountLow | kToFile),
                encode(kBtfsc, bitOf(kStatusRegister, kStatusZero)),
                encode(kDecf, kPinCountHigh | kToFile), encode(kDecf, kPinCountLow | kToFile),
                encode(kMovf, kPinCountLow), encode(kIorwf, kPinCountHigh),
                encode(kBtfss, bitOf(kStatusRegister, kStatusZero)), encode(kGoto, ms),
                drive(1 - pin.level)};
    }
    }
    return {};
}

std::vector<std::uint16_t>
pinPowerUpWords(const std::array<editor::PinDirection, editor::kPinCount>& direction,
                const std::array<int, editor::kPinCount>& restLevel)
{
    int pullUps = 0;
    bool used = false;
    std::vector<int> outputs;
    for (int pin = 1; pin < editor::kPinCount; ++pin) {
        const editor::PinDirection d = direction[std::size_t(pin)];
        used = used || d != editor::PinDirection::Unused;
        if (d == editor::PinDirection::Input && pin != 3)
            pullUps |= 1 << pin;
        if (d == editor::PinDirection::Output)
            outputs.push_back(pin);
    }
    if (!used)
        return {};
    // Digital pins first: an analog pin reads 0, and every BSF or BCF on GPIO (the frame
    // routine's too) writes back what the pins read.
    std::vector<std::uint16_t> words = {encode(kBsf, bitOf(kStatusRegister, kStatusBank1)),
                                        encode(kClrf, kAnselRegister & 0x7F)};
    if (pullUps != 0) {
        words.insert(words.end(), {encode(kMovlw, pullUps), encode(kMovwf, kWpuRegister & 0x7F),
                                   encode(kBcf, bitOf(kOptionRegister, kOptionPullUpsOff))});
    }
    words.insert(words.end(), {encode(kBcf, bitOf(kStatusRegister, kStatusBank1)),
                               encode(kMovlw, 7), encode(kMovwf, kCmconRegister)});
    if (!outputs.empty()) {
        // TRISIO through FSR, so that each pin drives right after its latch is set: a BSF or
        // BCF on GPIO would write an input's reading into a latch not yet set.
        words.insert(words.end(), {encode(kMovlw, kTrisioRegister), encode(kMovwf, kFsrRegister)});
        for (const int pin : outputs) {
            words.push_back(
                encode(restLevel[std::size_t(pin)] ? kBsf : kBcf, bitOf(kGpioRegister, pin)));
            words.push_back(encode(kBcf, bitOf(kIndfRegister, pin)));
        }
    }
    return words;
}

std::int64_t pinStatementCycles(const editor::PinLine& pin)
{
    switch (pin.kind) {
    case PinKind::Output:
        return kOutputCycles;
    case PinKind::If:
        return kIfCycles;
    case PinKind::Pulse:
        return kPulseLeadCycles + std::int64_t(kPulseMsCycles) * pin.ms + 1;
    case PinKind::Wait:
        break;
    }
    return 0;
}

} // namespace movaldo::compiler
