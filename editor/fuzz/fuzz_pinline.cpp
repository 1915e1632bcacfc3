// SPDX-License-Identifier: GPL-3.0-or-later
// Pin lines on any text: a statement read gives back the line it came from, a fault is only
// on a pin keyword's line, and the plan of several lines keeps every pin one way.
#include "editor/pinline.h"

#include <cstdint>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <QString>
#include <vector>

using namespace movaldo::editor;

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// The line a statement is written as.
QString written(const PinLine& pin)
{
    static const QStringView keywords[] = {kWaitKeyword, kIfKeyword, kOutputKeyword, kPulseKeyword};
    QString text =
        keywords[int(pin.kind)].toString() + QStringLiteral(" GP%1 %2").arg(pin.pin).arg(pin.level);
    if (pin.kind == PinKind::If)
        text += QStringLiteral(" GOTO ") + pin.label;
    if (pin.kind == PinKind::Pulse)
        text += QStringLiteral(" %1").arg(pin.ms);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    FuzzedDataProvider data(bytes, size);
    std::vector<QString> lines;
    while (data.remaining_bytes() > 0 && lines.size() < 16) {
        const std::string text = data.ConsumeRandomLengthString(80);
        lines.push_back(QString::fromUtf8(text.data(), qsizetype(text.size())));
    }
    for (const QString& line : lines) {
        const PinReading reading = readPinLine(line);
        check(!(reading.pin && reading.fault));
        if (!reading.isPin) {
            check(!reading.pin && !reading.fault);
            continue;
        }
        check(reading.pin || reading.fault);
        if (!reading.pin)
            continue;
        const PinLine& pin = *reading.pin;
        check(readsPin(pin.kind) ? canRead(pin.pin) : canDrive(pin.pin));
        check(pin.level == 0 || pin.level == 1);
        check(pin.kind != PinKind::Pulse || (pin.ms >= 1 && pin.ms <= kPulseMaxMs));
        // Leading zeros aside, the line is the statement written out.
        if (pin.kind != PinKind::Pulse)
            check(written(pin) == line);
    }
    const PinPlan plan = planPins(lines, data.ConsumeBool());
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const PinLine* pin = plan.line(qsizetype(k));
        if (!pin)
            continue;
        const PinDirection d = plan.direction[std::size_t(pin->pin)];
        check(d != PinDirection::Unused || crystalPin(pin->pin));
    }
    for (int p = 0; p < kPinCount; ++p)
        check(plan.restLevel[std::size_t(p)] == 0 || plan.isOutput(p));
    return 0;
}
