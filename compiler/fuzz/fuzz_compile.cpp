// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzz target: any program text and any choices through GenerateCode and BuildHexImage. The
// image is always well-formed Intel HEX with right counts and checksums, keeps its fixed
// records, and no code record reaches the calibration word at 0x3FF.
#include "compiler/chainroutine.h"
#include "compiler/codegenerator.h"
#include "compiler/crc.h"
#include "compiler/firmware.h"
#include "compiler/heximage.h"
#include "compiler/ramproutine.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <QString>
#include <QStringList>

namespace {

using namespace movaldo::compiler;

[[noreturn]] void fail(const char* what, const QString& detail)
{
    std::fprintf(stderr, "invariant broken: %s: %s\n", what, qPrintable(detail));
    std::abort();
}

int hexValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

struct Record {
    int count = 0;
    int address = 0;
    int type = 0;
};

// One Intel HEX record, upper-case digits, its count and checksum right.
Record checkRecord(const QString& line)
{
    if (line.size() < 11 || line[0] != u':' || line.size() % 2 != 1)
        fail("record shape", line);
    std::vector<int> bytes;
    for (qsizetype i = 1; i < line.size(); i += 2) {
        const int high = hexValue(line[i]);
        const int low = hexValue(line[i + 1]);
        if (high < 0 || low < 0)
            fail("hex digit", line);
        bytes.push_back(high * 16 + low);
    }
    Record record{bytes[0], bytes[1] * 256 + bytes[2], bytes[3]};
    if (int(bytes.size()) != record.count + 5)
        fail("byte count", line);
    int sum = 0;
    for (const int b : bytes)
        sum += b;
    if (sum % 256 != 0)
        fail("checksum", line);
    return record;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    HexChoices choices;
    choices.quartz = data[0] & 1;
    choices.protect = data[0] & 2;
    choices.sortieInversee = !(data[0] & 4);
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    // A program file is one byte per character; typed text may hold any character.
    const QString text = (data[0] & 8) ? QString::fromUtf8(bytes, qsizetype(size - 1))
                                       : QString::fromLatin1(bytes, qsizetype(size - 1));

    const GeneratedCode code = GenerateCode(text);
    int previousLine = 0;
    for (const Diagnostic& d : code.diagnostics) {
        if (d.line < 2 || d.line < previousLine || d.message.isEmpty() || d.boxText.isEmpty())
            fail("diagnostic line order", d.message);
        previousLine = d.line;
    }

    const QString image = BuildHexImage(code.records, choices);
    if (!image.endsWith(QStringLiteral("\r\n")))
        fail("last line end", image.right(20));
    QStringList lines = image.split(QStringLiteral("\r\n"));
    lines.removeLast();
    for (const QString& line : lines) {
        if (line.contains(u'\r') || line.contains(u'\n'))
            fail("lone CR or LF", line);
    }
    if (lines.size() < 26)
        fail("too few lines", image);
    for (int i = 0; i < 24; ++i) {
        const std::string_view row =
            i == kSwitchedRowIndex ? row12(choices.sortieInversee) : kFirmwareRows[std::size_t(i)];
        if (lines[i] != QLatin1StringView(row.data(), qsizetype(row.size())))
            fail("firmware row", lines[i]);
    }
    const std::string_view config = configRecord(choices.quartz, choices.protect);
    if (lines[lines.size() - 2] != QLatin1StringView(config.data(), qsizetype(config.size())) ||
        lines.last() != QLatin1StringView(kEndRecord.data(), qsizetype(kEndRecord.size())))
        fail("closing records", lines.mid(lines.size() - 2).join(u' '));

    // The code records: data, 1 to 8 whole words each, one after the other from 0x0200,
    // all of them below the calibration word.
    int next = 2 * kCodeStartWord;
    int words = 0;
    qsizetype firstCode = 24;
    qsizetype endCode = lines.size() - 2;
    if (code.ramps) {
        // The ramp routine's records around the code: its first half right below 0x0200, its
        // second half right below the calibration word, as assembled.
        const RampRoutine& routine = rampRoutine();
        const auto routineRecords = [&](qsizetype from, int address,
                                        const std::vector<std::uint16_t>& w) {
            for (std::size_t i = 0; i < w.size(); i += 8) {
                const Record record = checkRecord(lines[from + qsizetype(i / 8)]);
                if (record.type != 0 || record.address != 2 * (address + int(i)))
                    fail("ramp routine record", lines[from + qsizetype(i / 8)]);
            }
            return qsizetype((w.size() + 7) / 8);
        };
        firstCode += routineRecords(24, kRampHeadStart, routine.head);
        const qsizetype tailRecords = qsizetype((routine.tail.size() + 7) / 8);
        endCode -= tailRecords;
        routineRecords(endCode, routine.tailStart, routine.tail);
        int limit = routine.tailStart;
        if (!code.chains.empty()) {
            // The chain routine's records right before those.
            const ChainRoutine& chain = chainRoutine();
            endCode -= qsizetype((chain.words.size() + 7) / 8);
            routineRecords(endCode, chain.start, chain.words);
            limit = chain.start;
        }
        if (code.codeLimitWord != limit)
            fail("code limit with the ramp routine", QString::number(code.codeLimitWord));
    }
    for (qsizetype i = firstCode; i < endCode; ++i) {
        const Record record = checkRecord(lines[i]);
        if (record.type != 0 || record.count < 2 || record.count > 16 || record.count % 2 != 0)
            fail("code record", lines[i]);
        if (record.address != next)
            fail("code address", lines[i]);
        next += record.count;
        words += record.count / 2;
        if (next > 2 * code.codeLimitWord)
            fail("code reaches the calibration word or the ramp routine", lines[i]);
    }
    for (const QString& line : lines)
        checkRecord(line);
    if (words > code.wordsNeeded)
        fail("more words than needed", QString::number(words));
    if (code.diagnostics.empty() && words != code.wordsNeeded)
        fail("words lost without a report", QString::number(words));

    // The routines alone, on any line of the text.
    for (const QString& line : text.split(u'\n')) {
        const QString finished = FinishRecord(line);
        const qsizetype expected =
            line.size() >= 3 ? line.size() + 2 : std::min<qsizetype>(line.size(), 1) + 4;
        if (finished.size() != expected)
            fail("FinishRecord length", line);
        HexToInt(line);
    }
    return 0;
}
